#include <unistd.h>

#include <filesystem>
#include <string>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "ui/PopupConfig.h"

struct NeverThrown {};

// Both popup files take the same input, so that either file's seeds reach either reader.
TESSEL_FUZZ_TARGET(NeverThrown, {
  namespace Popups = Tessel::InGamePopups;
  static const std::filesystem::path file = "/tmp/tessel-fuzz-popups-" + std::to_string(::getpid()) + ".json";
  Platform::WriteWhole(file, text);
  try {
    (void)Popups::LoadShopPages(file);
  } catch (const Popups::PopupConfigError&) {
  }
  try {
    (void)Popups::LoadTexts(file);
  } catch (const Popups::PopupConfigError&) {
  }
})
