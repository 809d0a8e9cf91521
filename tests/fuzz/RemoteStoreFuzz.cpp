#include <unistd.h>

#include <filesystem>
#include <string>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "platform/remote/RemoteConfigService.h"

struct NeverThrown {};

// The stored remote values, read at start; an answer's body goes through the same reader.
TESSEL_FUZZ_TARGET(NeverThrown, {
  static const std::filesystem::path folder = "/tmp/tessel-fuzz-remote-" + std::to_string(::getpid());
  static const bool made = Platform::CreateFolders(folder);
  (void)made;
  Platform::WriteWhole(folder / Platform::RemoteConfigService::kFetchedFile, text);
  Platform::WriteWhole(folder / Platform::RemoteConfigService::kActiveFile, text);
  Platform::RemoteConfigService::Options options;
  options.folder = folder;
  Platform::RemoteConfigService service(options);
  (void)service.GetValue("a");
})
