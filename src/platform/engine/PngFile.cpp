// PNG files of RGBA pictures: screenshots, exported art, and what the tests read back.

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb_image.h>

#include <cstring>
#include <string>

#include "platform/engine/Components.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform::Engine {

namespace {
// Far above any picture the game makes; a bigger file is not one of ours.
constexpr std::uintmax_t kMostBytes = 256u << 20;
}  // namespace

bool SavePng(const PixelImage& image, const std::string& path) {
  if (image.Empty()) {
    Log::Error("Can not write an empty image to {}", path);
    return false;
  }
  // Encoded in memory and written by us, so that a failed write (a full disk) is reported as one.
  std::string png;
  const auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<std::size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4)) {
    Log::Error("Can not write {}: the picture could not be encoded", path);
    return false;
  }
  return WriteWhole(path, png);
}

PixelImage LoadPng(const std::string& path) {
  const auto read = ReadFileWithin(path, kMostBytes);
  if (!read.bytes) {
    Log::Error("Can not read {}: {}", path, read.description);
    return {};
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(read.bytes->data()),
                            static_cast<int>(read.bytes->size()), &width, &height, &channels, 4);
  if (!pixels) {
    Log::Error("Can not read {}: {}", path, stbi_failure_reason());
    return {};
  }
  PixelImage img(width, height);
  std::memcpy(img.rgba.data(), pixels, img.rgba.size());
  stbi_image_free(pixels);
  return img;
}

}  // namespace Platform::Engine
