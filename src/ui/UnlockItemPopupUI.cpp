/*
 * Presents one powerup with its picture and explanation. Show stores the type and callback for
 * Hide, which records the unlock and saves it before telling the caller; without a player record
 * the callback still runs.
 */
#include "ui/UnlockItemPopupUI.h"

#include "ui/UiCommon.h"

namespace Tessel {

UnlockItemPopupUI::UnlockItemPopupUI(Parts parts)
    : BasePopupUI(parts.imgCover, parts.transformPanel), _p(std::move(parts)) {
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { Hide(); });
}

void UnlockItemPopupUI::Show(PowerupType type, std::function<void()> onClosed) {
  _type = type;
  _onClosed = std::move(onClosed);
  // The group of an earlier Show may still be on, so all go off first. Of duplicate types the
  // first entry wins.
  for (const auto& data : _p.datas)
    if (data.infoGroup) data.infoGroup->SetActive(false);
  for (const auto& data : _p.datas) {
    if (data.type != type) continue;
    if (_p.imgPowerup) _p.imgPowerup->sprite = data.sprite;
    if (data.infoGroup) data.infoGroup->SetActive(true);
    break;
  }
  BasePopupUI::Show();
}

void UnlockItemPopupUI::Hide() {
  // A second press during the closing animation would start the tutorial twice.
  if (!IsOpen()) return;
  BasePopupUI::Hide();
  if (UserData* user = UiCommon::PlayerRecordOrNull()) {
    user->powerupUnlocked[_type] = true;
    if (user->unlockPopupOwed == _type) user->unlockPopupOwed = PowerupType::None;
    user->Save(true);
  }
  // Taken out before the call, so the callback can call Show again and store a new one.
  if (auto onClosed = std::move(_onClosed)) onClosed();
}

}  // namespace Tessel
