#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Callback.h"
#include "persistence/UserData.h"
#include "platform/engine/Components.h"
#include "ui/BasePopupUI.h"

namespace Tessel {

// One stored match: its level and score, and either continue (the match being played) or restart
// from its stage for coins.
class RecordItemUI final : public Platform::Engine::Component {
 public:
  struct Parts {
    Platform::Engine::Image* imgLevelBG = nullptr;
    std::vector<Platform::Engine::Text*> textLevels, textScores, textPrices;
    Platform::Engine::Button* buttonPrice = nullptr;
    Platform::Engine::Button* buttonContinue = nullptr;
  };

  explicit RecordItemUI(Parts parts);

  // Coins to restart from the record's 0-based stage: twice the level shown.
  static int Price(const MatchRecord& record) { return 2 * (record.stage + 1); }

  GameCore::Callback<const MatchRecord&> OnPlayPressed;

  // None: the row shows nothing.
  void SetItem(const std::optional<MatchRecord>& record);
  void OnPlay();

  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
  std::optional<MatchRecord> _record;
};

// The player's best matches, highest score first, one row each.
class RecordPopupUI final : public BasePopupUI {
 public:
  using SceneLoader = std::function<void(const std::string& scene)>;

  RecordPopupUI(Platform::Engine::Image* imgCover, Platform::Engine::Node* transformPanel,
                std::vector<RecordItemUI*> itemUIs, SceneLoader loadScene,
                Platform::Engine::Button* buttonClose = nullptr);

  void Show() override;

  const std::vector<RecordItemUI*>& Items() const { return _itemUIs; }

 private:
  void OnContinueMatch(const MatchRecord& record);

  std::vector<RecordItemUI*> _itemUIs;
  SceneLoader _loadScene;
  bool _leaving = false;
};

}  // namespace Tessel
