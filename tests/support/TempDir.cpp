/*
 * Gives tests a scratch folder of their own, whole-file reading and writing, and the paths of the
 * source tree and the game binary. The folder lasts as long as its TempDir object. Failures in the
 * helpers surface as exceptions, while those during cleanup are swallowed. Both path lookups try
 * an environment variable first and fall back to a value compiled in.
 */
#include "support/TempDir.h"

#include "platform/fs/BackgroundWriter.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace TestSupport {

TempDir::TempDir() {
  // The process id keeps parallel test processes apart, the counter keeps folders within one
  // process apart, and the random part avoids a folder left behind by an earlier process with the
  // same id.
  static std::atomic<int> counter{0};
  std::random_device rd;
  auto name = "tessel-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
              std::to_string(rd());
  _path = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(_path);
}

TempDir::~TempDir() {
  // The overloads taking an error_code report failures without throwing, which matters inside a
  // destructor.
  std::error_code ec;
  // Read-only folders made by a test must not keep it from cleaning up.
  for (auto it = std::filesystem::recursive_directory_iterator(_path, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
  std::filesystem::permissions(_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                               ec);
  std::filesystem::remove_all(_path, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
  Platform::BackgroundWriter::Shared().Flush();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
  // A bare file name has no parent, so there is no folder to make.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TESSEL_SOURCE_DIR");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(TESSEL_SOURCE_DIR);
}

std::filesystem::path GameBinary() {
  const char* bin = std::getenv("TESSEL_BINARY");
  return bin ? std::filesystem::path(bin) : std::filesystem::path(TESSEL_BINARY_PATH);
}

}  // namespace TestSupport
