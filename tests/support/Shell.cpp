/*
 * Runs a command through std::system and returns its exit code with the captured output.
 */
#include "support/Shell.h"

#include <sys/wait.h>

#include <cstdlib>

#include "support/TempDir.h"

namespace TestSupport {

RunResult RunShell(const std::string& command, const std::filesystem::path& outputFile) {
  // The quotes let the path contain spaces.
  const std::string line = command + " > '" + outputFile.string() + "' 2>&1";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outputFile)};
}

}  // namespace TestSupport
