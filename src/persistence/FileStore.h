#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Platform {
class BackgroundWriter;
}

namespace Tessel {

// Named files the rules keep (the saved match), so that they never reach the data folder or the
// writer themselves. Reads are bounded; writes are atomic and in the background.
class IFileStore {
 public:
  virtual ~IFileStore() = default;

  virtual bool Exists(const std::string& name) const = 0;
  // The file's text; none when it cannot be read (too big, not a regular file, gone).
  virtual std::optional<std::string> Read(const std::string& name) const = 0;
  virtual void Write(const std::string& name, std::string text) = 0;
  virtual void Delete(const std::string& name) = 0;
  // A file that could not be used is kept once as "<name>.bad", out of the next launch's way.
  virtual void SetAside(const std::string& name, std::string_view reason) = 0;
};

// The files of a folder, written through a background writer.
class FolderFileStore final : public IFileStore {
 public:
  FolderFileStore(std::filesystem::path folder, Platform::BackgroundWriter& writer)
      : _folder(std::move(folder)), _writer(writer) {}

  bool Exists(const std::string& name) const override;
  std::optional<std::string> Read(const std::string& name) const override;
  void Write(const std::string& name, std::string text) override;
  void Delete(const std::string& name) override;
  void SetAside(const std::string& name, std::string_view reason) override;

 private:
  std::filesystem::path _folder;
  Platform::BackgroundWriter& _writer;
};

}  // namespace Tessel
