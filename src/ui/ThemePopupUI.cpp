#include "ui/ThemePopupUI.h"

#include "core/SignalHub.h"
#include "ui/PresentationSignals.h"
#include "ui/ThemeCellUI.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;

ThemePopupUI::ThemePopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel, kThemeCoverAlpha), _p(std::move(parts)) {
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { Close(); });
  if (!_p.config || !_p.scrollRect || !_p.scrollRect->content || !_p.cellTemplate) return;
  const UserData* user = UiCommon::PlayerRecordOrNull();
  Eng::Node* content = _p.scrollRect->content;
  // A new player's record names no theme: the tiles show the first one.
  const bool named = user && user->currentTileThemeId && !user->currentTileThemeId->empty();
  float y = 0;
  bool first = true;
  for (const auto& theme : _p.config->themeConfigs) {
    const bool selected = named ? *user->currentTileThemeId == theme.id : first;
    first = false;
    ThemeCellUI* cell = _p.cellTemplate(content);
    if (!cell) continue;
    cell->Setup(theme);
    if (cell->button) cell->button->onClick.AddListener([this, cell] { OnClick(cell); });
    Eng::Node* node = cell->GetNode();
    // A column from the top of the content.
    node->SetAnchoredPosition({0, -y});
    y += node->Size().y + kCellGap;
    node->SetActive(true);
    cell->SetSelected(selected);
    _cellUIs.push_back(cell);
  }
  content->SetSize({content->Size().x, y});
}

void ThemePopupUI::OnClick(ThemeCellUI* cell) {
  if (!cell || !cell->ThemeConfig()) return;
  // Without a player record the choice is not stored, but the mark still moves and the signal
  // still fires.
  if (UserData* user = UiCommon::PlayerRecordOrNull()) {
    user->currentTileThemeId = cell->ThemeConfig()->id;
    user->Save(true);
  }
  for (ThemeCellUI* c : _cellUIs) c->SetSelected(false);
  cell->SetSelected(true);
  GameCore::SignalHub::Fire(UpdateThemeSignal{});
}

}  // namespace Tessel
