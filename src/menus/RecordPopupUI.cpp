#include "menus/RecordPopupUI.h"

#include <fmt/format.h>

#include <memory>

#include "menus/MainMenuController.h"
#include "menus/MenuRecords.h"
#include "persistence/MemCache.h"
#include "rules/GameRequests.h"
#include "ui/LosePopupUI.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;

RecordItemUI::RecordItemUI(Parts parts) : _p(std::move(parts)) {
  // Both buttons share one handler, since the record itself says whether it has to be paid for.
  for (Eng::Button* b : {_p.buttonPrice, _p.buttonContinue})
    if (b) b->onClick.AddListener([this] { OnPlay(); });
}

void RecordItemUI::SetItem(const std::optional<MatchRecord>& record) {
  auto show = [](Eng::Component* c, bool shown) {
    if (c) c->GetNode()->SetActive(shown);
  };
  _record = record;
  show(_p.imgLevelBG, record.has_value());
  show(_p.buttonPrice, record && !record->isPlaying);
  show(_p.buttonContinue, record && record->isPlaying);
  for (Eng::Text* t : _p.textScores) show(t, record.has_value());
  for (Eng::Text* t : _p.textLevels) show(t, record.has_value());
  for (Eng::Text* t : _p.textPrices) show(t, record && !record->isPlaying);
  if (!record) return;
  const int price = Price(*record);
  UiCommon::SetTexts(_p.textLevels, fmt::format("STAGE {}", record->stage + 1));
  UiCommon::SetTexts(_p.textScores, LosePopupUI::FormatN0(record->score));
  UiCommon::SetTexts(_p.textPrices, std::to_string(price));
  const Wallet* wallet = UiCommon::WalletOrNull();
  if (_p.buttonPrice) _p.buttonPrice->interactable = wallet && wallet->Coins() >= price;
}

void RecordItemUI::OnPlay() {
  if (_record) OnPlayPressed.Invoke(*_record);
}

RecordPopupUI::RecordPopupUI(Eng::Image* imgCover, Eng::Node* transformPanel,
                             std::vector<RecordItemUI*> itemUIs, SceneLoader loadScene,
                             Eng::Button* buttonClose)
    : BasePopupUI(imgCover, transformPanel), _itemUIs(std::move(itemUIs)), _loadScene(std::move(loadScene)) {
  for (RecordItemUI* item : _itemUIs)
    item->OnPlayPressed.Add([this](const MatchRecord& record) { OnContinueMatch(record); });
  if (buttonClose) buttonClose->onClick.AddListener([this] { Hide(); });
}

void RecordPopupUI::Show() {
  BasePopupUI::Show();
  const UserData* user = UiCommon::PlayerRecordOrNull();
  const std::vector<MatchRecord> records =
      user ? MenuRecords::ShownMatchRecords(*user, MainMenuController::HasSaveFile())
           : std::vector<MatchRecord>{};
  for (std::size_t i = 0; i < _itemUIs.size(); ++i)
    _itemUIs[i]->SetItem(i < records.size() ? std::optional<MatchRecord>(records[i]) : std::nullopt);
}

void RecordPopupUI::OnContinueMatch(const MatchRecord& record) {
  // The scene changes at the end of the frame: a second press meanwhile must not pay again.
  if (_leaving) return;
  if (!record.isPlaying) {
    // The game scene takes the coins in the turn that starts the match, so both are saved together.
    const int price = RecordItemUI::Price(record);
    Wallet* wallet = UiCommon::WalletOrNull();
    if (!wallet || wallet->Coins() < price) return;
    MemCache::Set("custom_game", std::make_shared<CustomGame>(CustomGame{record, price}),
                  MemCache::kInfinity);
  }
  _leaving = true;
  if (_loadScene) _loadScene("MainGame");
}

}  // namespace Tessel
