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
#include "scene/MainGameSharedData.h"
#include "ui/InGamePopups.h"

namespace Tessel::GameScenes {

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
  // Set when an art cache was named: writes the art, with the interface shapes and labels kept up
  // to then, when the file lacks any of them; a later run adds those kept since. Any thread may run
  // it, once the first frame no longer needs the processor.
  std::function<void()> storeArt;
};

// Reads the level tuning and the art parameters from the configuration folder and draws the art.
// With a screen size, the tiles are drawn at the whole, even number of pixels they take on that
// screen, so that the software renderer copies them without scaling. With an art cache file, the art is read
// from it when it holds exactly this art, together with the interface shapes and labels it holds, and
// otherwise drawn. Throws LevelConfigError or Platform::Art::ArtConfigError naming the file and field at
// fault.
SceneAssets LoadAssets(const std::filesystem::path& configFolder, Platform::Vector2 screenSize = {},
                       const std::filesystem::path& artCache = {});

// Registers the scenes kMainGame and kMainMenu; `first` runs before the rest of each scene is built. The
// presentation, the spin wheel and the random gift draw from their streams of `streams`.
void Register(Platform::Engine::Engine& engine, SceneAssets assets, const Platform::RandomStreams& streams,
              Platform::Engine::Engine::SceneBuilder first = {});

}  // namespace Tessel::GameScenes
