#pragma once

#include <filesystem>

#include "platform/art/UiArt.h"

namespace Platform::Art {

// Every image as <dir>/<name>.png, plus "contact_sheet.png" (every tile of every theme) and
// "ui_sheet.png" (every interface image). Returns the number of files that could not be written.
int ExportImages(const GeneratedArt& art, const std::filesystem::path& dir);

// The interface images side by side on a checker, for review.
PixelImage UiSheet(const UiArt& ui);

}  // namespace Platform::Art
