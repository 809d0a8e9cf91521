#include "scene/MainGameSharedData.h"

#include "core/Locator.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"

namespace Tessel {

MainGameSharedData::MainGameSharedData(std::shared_ptr<Platform::IRandom> presentationRandom)
    : animController(std::make_shared<GameCore::AnimationController>()),
      _presentationRandom(std::move(presentationRandom)) {
  // One owner of the lock: from the turn's first blocking animation until its last has played.
  animController->SetOnBlockingChanged([this](bool blocking) { lockTouch = blocking; });
}

// Null for a missing tile or an id without a view: with 100 views, ids 0 to 99 are found and 100
// is not.
TileRenderer* MainGameSharedData::ViewOf(const TileRef& tile) const {
  if (!tile || tile->id < 0 || static_cast<std::size_t>(tile->id) >= tileRenderers.size()) return nullptr;
  return tileRenderers[static_cast<std::size_t>(tile->id)];
}

Tessel::MainGameData* MainGameSharedData::MainGameData() const {
  return dynamic_cast<Tessel::MainGameData*>(_gameData.get());
}

const Platform::Art::TileThemeConfig& MainGameSharedData::CurrentTileRendererConfig() const {
  std::string themeId;
  if (auto system = GameCore::Locator<IDataSystem>::Instance())
    if (auto* user = system->Get<UserData>(); user && user->currentTileThemeId)
      themeId = *user->currentTileThemeId;
  return tileRendererConfig->CurrentConfig(themeId);
}

const Platform::Art::ArtImage* MainGameSharedData::GetComboText(int totalTile) const {
  for (const auto& row : comboTextConfigs) {
    if (totalTile < row.min || totalTile > row.max) continue;
    if (row.sprites.empty()) return nullptr;
    return &row.sprites[static_cast<std::size_t>(
        _presentationRandom->Range(0, static_cast<int>(row.sprites.size())))];
  }
  return nullptr;
}

std::string MainGameSharedData::ComboWords(int totalTile) const {
  for (const auto& row : comboTextConfigs)
    if (totalTile >= row.min && totalTile <= row.max) return row.text;
  return {};
}

// The sprite index is 0 unless the match maps this type to another. A typeId outside the theme's
// list makes at() throw.
const Platform::Art::ArtImage& MainGameSharedData::TileSprite(int typeId) const {
  const auto& config = CurrentTileRendererConfig().spriteConfigs.at(static_cast<std::size_t>(typeId));
  int index = 0;
  if (auto* data = MainGameData()) {
    auto it = data->sprIndice.find(typeId);
    if (it != data->sprIndice.end()) index = it->second;
  }
  return config.GetSprite(index);
}

const Platform::Art::ArtImage& MainGameSharedData::TileSelectedSprite(int typeId) const {
  return CurrentTileRendererConfig().spriteConfigs.at(static_cast<std::size_t>(typeId)).selectedSpr;
}

}  // namespace Tessel
