#pragma once

#include <filesystem>
#include <string>

namespace TestSupport {

struct RunResult {
  int code;  // the exit code; -1 when the command did not exit by itself
  std::string output;
};

// Runs `command` in the shell with its output and errors collected in `outputFile`.
RunResult RunShell(const std::string& command, const std::filesystem::path& outputFile);

}  // namespace TestSupport
