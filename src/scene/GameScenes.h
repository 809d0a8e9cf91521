#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "menus/SpinItems.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Engine.h"
#include "platform/random/RandomStreams.h"
#include "rules/LevelConfig.h"
#include "scene/MainGameController.h"
#include "scene/MainGameSharedData.h"
#include "scene/VisualHelper.h"
#include "ui/InGamePopups.h"

namespace Tessel::GameScenes {

inline constexpr const char* kMainGame = "MainGame";
inline constexpr const char* kMainMenu = "MainMenu";

// What the scenes are built from: tuning, generated art and the combo table.
struct SceneAssets {
  std::shared_ptr<LevelConfig> levelConfig;
  std::shared_ptr<const Platform::Art::TileRendererConfig> tiles;
  std::shared_ptr<const Platform::Art::UiArt> ui;
  std::vector<ComboTextConfig> comboTextConfigs;
  InGamePopups::PopupConfig popups;
  std::vector<SpinItemConfig> spinItems;
  // Density of the tile images; above 100 when they were drawn for a particular screen.
  float tilePixelsPerUnit = 100;
  // The background resampled to cover that screen pixel for pixel (empty without a screen size).
  Platform::Art::ArtImage screenBackground;
  float backgroundPixelsPerUnit = 100;
  // Set when an art cache was named: writes the art, with the interface shapes and labels kept up
  // to then, when the file lacks any of them; a later run adds those kept since. Any thread may run
  // it, once the first frame no longer needs the processor.
  std::function<void()> storeArt;
};

// Board layout, in world units (tiles are 112 pixels at 100 pixels a unit; a world unit is 100
// canvas units on every screen). The board stands above the powerup bar, which stands above the
// ad banner's strip; on a 9:16 screen the width limits it, on wider screens up to 3:4 the height
// limits it and it is centred across, and on taller screens it is centred in the band between the
// top band and the powerup bar.
struct BoardLayout {
  static constexpr float kOriginalTileSize = 1.12f;
  static constexpr float kPaddingEdge = 0.25f;
  static constexpr float kPaddingEachOther = 0.05f;
  static constexpr float kOffsetY = (kHudBannerHeight + kHudBottomHeight) / 100 + 0.2f;
  static constexpr float kBandTop = kHudTopHeight / 100;
  // Gives the helper these values.
  static void Configure(VisualHelper& helper);
};

// Behind every scene: the sky colour and the background picture (the one resampled to the screen
// when there is one, else the interface art's own).
Platform::Engine::Node* AddBackdrop(Platform::Engine::Engine& engine, const Platform::Art::UiArt* ui,
                                    const Platform::Art::ArtImage& screenBackground, float pixelsPerUnit);

// Reads the level tuning and the art parameters from the configuration folder and draws the art.
// With a screen size, the tiles are drawn at the whole, even number of pixels they take on that
// screen and the background is resampled to it, so that the software renderer copies them
// without scaling. With an art cache file, the art is read from it when it holds exactly this art,
// together with the interface shapes and labels it holds, and otherwise drawn. Throws
// LevelConfigError or Platform::Art::ArtConfigError naming the file and field at fault.
SceneAssets LoadAssets(const std::filesystem::path& configFolder, Platform::Vector2 screenSize = {},
                       const std::filesystem::path& artCache = {});

// Registers "MainGame" and "MainMenu"; `first` runs before the rest of each scene is built. The
// presentation, the spin wheel and the random gift draw from their streams of `streams`.
void Register(Platform::Engine::Engine& engine, SceneAssets assets, const Platform::RandomStreams& streams,
              Platform::Engine::Engine::SceneBuilder first = {});

// The game scene's pieces, for tests and tools: found in the active scene after it was built.
MainGameController* FindController(Platform::Engine::Scene& scene);

}  // namespace Tessel::GameScenes
