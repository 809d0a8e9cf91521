#include "platform/art/ArtExport.h"

#include <algorithm>
#include <vector>

#include "platform/art/Png.h"
#include "platform/threads/ThreadPool.h"

namespace Platform::Art {

PixelImage UiSheet(const UiArt& ui) {
  const int width = 1200, pad = 12;
  // Shelf packing, row by row.
  int x = pad, y = pad, rowH = 0;
  std::vector<std::pair<int, int>> at;
  for (const auto& img : ui.images) {
    int w = std::min(img.Width(), width - 2 * pad);
    // An image that would cross the right margin starts a new row below the tallest one so far.
    // With images 300 wide, x runs 12, 324, 636, 948; the fourth would need 1260, so it wraps.
    if (x + w + pad > width) x = pad, y += rowH + pad, rowH = 0;
    at.push_back({x, y});
    x += w + pad;
    rowH = std::max(rowH, img.Height());
  }
  PixelImage sheet(width, y + rowH + pad);
  for (int yy = 0; yy < sheet.height; ++yy)
    for (int xx = 0; xx < sheet.width; ++xx) {
      auto* p = sheet.At(xx, yy);
      std::uint8_t v = ((xx / 16 + yy / 16) % 2) ? 200 : 230;
      p[0] = p[1] = p[2] = v, p[3] = 255;
    }
  for (std::size_t i = 0; i < ui.images.size(); ++i)
    DrawOver(sheet, *ui.images[i].pixels, at[i].first, at[i].second);
  return sheet;
}

int ExportImages(const GeneratedArt& art, const std::filesystem::path& dir) {
  std::vector<const ArtImage*> all;
  for (const auto& theme : art.tiles.themeConfigs)
    for (const auto& color : theme.spriteConfigs) {
      for (const auto& s : color.sprs) all.push_back(&s);
      all.push_back(&color.selectedSpr);
    }
  for (const auto& p : art.tiles.explosionParticle.images) all.push_back(&p);
  for (const auto& img : art.ui.images) all.push_back(&img);
  // PNG compression dominates; files are independent, so they are written side by side.
  std::vector<Task<bool>> writes;
  for (const ArtImage* img : all)
    if (!img->Empty())
      writes.push_back(Async([img, &dir] { return SavePng(*img->pixels, dir / (img->name + ".png")); }));
  writes.push_back(Async([&] { return SavePng(ContactSheet(art.tiles), dir / "contact_sheet.png"); }));
  writes.push_back(Async([&] { return SavePng(UiSheet(art.ui), dir / "ui_sheet.png"); }));
  int failed = 0;
  for (auto& w : writes) failed += !w.Get();
  return failed;
}

}  // namespace Platform::Art
