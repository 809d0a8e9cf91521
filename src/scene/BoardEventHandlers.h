#pragma once

#include "hub/EventHandler.h"
#include "rules/GameEvents.h"
#include "scene/MainGameSharedData.h"
#include "scene/SceneEvents.h"

// What the player sees of the board events: hops, bursts, falls, slides, redraws and new boards.
namespace Tessel {

template <typename E>
using BoardEventHandler = GameCore::EventHandler<E, MainGameSharedData>;

class TapOnTileEventHandler final : public BoardEventHandler<TapOnTileEvent> {
 protected:
  void Handle(const TapOnTileEvent& event) override;
};

class DestroyTilesEventHandler final : public BoardEventHandler<DestroyTilesEvent> {
 public:
  // Nearest to the main tile first (Manhattan distance); equal distances keep their order.
  static std::vector<TileRef> BurstOrder(const std::vector<TileRef>& tiles, const Tile& mainTile);
  // How much stronger the last tile's burst is: 1 for a pair, up to 3 from 20 tiles on.
  static float LastBurstPunch(int tiles);
  // Groups this large shake the camera with their last burst, by a few pixels.
  static constexpr int kShakeFromTiles = 10;
  static constexpr float kShakeAmplitude = 0.06f;
  static constexpr float kShakeSeconds = 0.3f;
  // The pause after each tile's burst (shorter under quick play).
  static constexpr float kBurstStep = 0.1f;
  // The caption of a large group, played at once: the image with the words across it.
  static void ShowCombo(MainGameSharedData& data, const Platform::Art::ArtImage& image,
                        const std::string& words);

 protected:
  void Handle(const DestroyTilesEvent& event) override;
};

class MoveTilesEventHandler final : public BoardEventHandler<MoveTilesEvent> {
 protected:
  void Handle(const MoveTilesEvent& event) override;
};

class UpdateBoardEventHandler final : public BoardEventHandler<UpdateBoardEvent> {
 protected:
  void Handle(const UpdateBoardEvent& event) override;
};

class NewGameEventHandler final : public BoardEventHandler<NewGameEvent> {
 protected:
  void Handle(const NewGameEvent& event) override;
};

class UpdateCoinEventHandler final : public BoardEventHandler<UpdateCoinEvent> {
 protected:
  void Handle(const UpdateCoinEvent& event) override;
};

class UpdateMatchRecordEventHandler final : public BoardEventHandler<UpdateMatchRecordEvent> {
 protected:
  void Handle(const UpdateMatchRecordEvent& event) override;
};

}  // namespace Tessel
