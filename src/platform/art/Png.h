#pragma once

#include <filesystem>

#include "platform/math/PixelImage.h"

namespace Platform::Art {

// Writes the image as PNG (with the engine's writer), creating the folder and replacing the file
// atomically; false (with a logged message naming the file) on failure.
bool SavePng(const PixelImage& image, const std::filesystem::path& file);

}  // namespace Platform::Art
