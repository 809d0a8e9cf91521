#include <unistd.h>

#include <string>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigError.h"
#include "rules/SimActions.h"

// The actions reader takes a file, as `tessel sim --actions` gives it one.
TESSEL_FUZZ_TARGET(Platform::Json::ConfigError, {
  static const std::string file = "/tmp/tessel-fuzz-actions-" + std::to_string(::getpid()) + ".json";
  Platform::WriteWhole(file, text);
  (void)Tessel::ReadSimActions(file);
})
