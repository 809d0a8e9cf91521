#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hub/IControllerData.h"
#include "platform/art/TileArt.h"
#include "platform/engine/Node.h"
#include "platform/random/Random.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"
#include "rules/PowerupType.h"
#include "scene/AnimationController.h"
#include "scene/TileRenderer.h"
#include "scene/VisualHelper.h"
#include "ui/TextScoreUI.h"
#include "ui/UIController.h"

namespace Tessel {

// One row of the combo caption table: groups of min to max tiles (both included) show one of the
// images, with the row's words written across it.
struct ComboTextConfig {
  int min = 0;
  int max = 0;
  std::vector<Platform::Art::ArtImage> sprites;
  std::string text;
};

// The game scene's shared data, handed by the hub to every event handler.
class MainGameSharedData final : public GameCore::IControllerData {
 public:
  // Makes a node under `parent` (the root of the active scene when null) and returns its component.
  using TileRendererTemplate =
      std::function<TileRenderer*(Platform::Engine::Node* parent, const std::string& name)>;
  using NodeTemplate = std::function<Platform::Engine::Node*(Platform::Engine::Node* parent)>;
  using TextScoreTemplate = std::function<TextScoreUI*(Platform::Vector3 position)>;

  // `presentationRandom` serves what the screen alone draws: falls, captions, particles.
  explicit MainGameSharedData(std::shared_ptr<Platform::IRandom> presentationRandom);
  MainGameSharedData(const MainGameSharedData&) = delete;
  MainGameSharedData& operator=(const MainGameSharedData&) = delete;

  std::shared_ptr<GameCore::IGameData> GameData() const override { return _gameData; }
  void SetGameData(std::shared_ptr<GameCore::IGameData> data) override { _gameData = std::move(data); }
  void Initialize(GameCore::IDataSource*) override {}

  std::vector<TileRenderer*> tileRenderers;
  std::vector<ComboTextConfig> comboTextConfigs;
  VisualHelper* visualHelper = nullptr;
  UIController* uiController = nullptr;
  std::shared_ptr<LevelConfig> levelConfig;
  std::shared_ptr<const Platform::Art::TileRendererConfig> tileRendererConfig;
  TileRendererTemplate tileRendererPrefab;
  std::shared_ptr<GameCore::AnimationController> animController;
  NodeTemplate rocketPrefab;
  NodeTemplate bombPrefab;
  TextScoreTemplate textScoreSmallPrefab;
  TextScoreTemplate textScoreLargePrefab;
  PowerupType selectingPowerup = PowerupType::None;
  bool lockTouch = false;
  bool isInTutorial = false;
  // While the saved match is brought back: its board is shown without the whole stage intro.
  bool resumingMatch = false;
  // The day of the daily board played here; none in a normal match.
  std::optional<std::int64_t> dailyDay;
  // The running score count while it runs; the score handler owns it, the stage-clear badge may
  // hurry it on.
  std::weak_ptr<Platform::Tweening::Tween> scoreCount;
  std::vector<TileRenderer*> selectingTileRenderers;

  // The view that draws the tile (view n draws the tile with id n); null for no tile or an id
  // without a view.
  TileRenderer* ViewOf(const TileRef& tile) const;
  // The game data as the match; null while unset.
  Tessel::MainGameData* MainGameData() const;
  // The player's theme (the first theme when the record names none that exists).
  const Platform::Art::TileThemeConfig& CurrentTileRendererConfig() const;
  // The presentation's own stream; never the rules'.
  const std::shared_ptr<Platform::IRandom>& PresentationRandom() const { return _presentationRandom; }
  // One image of the first row covering totalTile, chosen at random; null when no row covers it.
  const Platform::Art::ArtImage* GetComboText(int totalTile) const;
  // The words of the first row covering totalTile; empty when no row covers it.
  std::string ComboWords(int totalTile) const;

  // The colour's image for this match and its overlay; the images every board view shows.
  const Platform::Art::ArtImage& TileSprite(int typeId) const;
  const Platform::Art::ArtImage& TileSelectedSprite(int typeId) const;

 private:
  std::shared_ptr<GameCore::IGameData> _gameData;
  std::shared_ptr<Platform::IRandom> _presentationRandom;
};

}  // namespace Tessel
