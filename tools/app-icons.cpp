// Writes the game's icons for its web page: `app-icons CONFIG_DIR OUT_DIR`, from the art settings in
// CONFIG_DIR. The web build runs it under node, so that it needs no native build of the game.
#include <cstdio>
#include <exception>

#include "platform/art/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: app-icons CONFIG_DIR OUT_DIR\n");
    return 2;
  }
  try {
    const std::filesystem::path config = argv[1];
    const int failed =
        Platform::Art::ExportAppIcons(Platform::Art::LoadTileArtParams(config / "tile_themes.json"),
                                      Platform::Art::LoadUiArtParams(config / "ui_art.json"), argv[2]);
    return failed == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "app-icons: %s\n", e.what());
    return 1;
  }
}
