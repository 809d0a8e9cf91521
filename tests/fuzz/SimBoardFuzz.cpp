#include <unistd.h>

#include <string>

#include "Fuzz.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigError.h"
#include "rules/BoardFile.h"

// The board reader takes a file, as `tessel sim --board` gives it one.
TESSEL_FUZZ_TARGET(Platform::Json::ConfigError, {
  static const std::string file = "/tmp/tessel-fuzz-board-" + std::to_string(::getpid()) + ".json";
  Platform::WriteWhole(file, text);
  (void)Tessel::ReadBoardFile(file);
})
