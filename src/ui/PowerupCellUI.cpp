/*
 * Switches a powerup cell between its looks and can raise its canvas above the others while it is
 * selected.
 */
#include "ui/PowerupCellUI.h"

#include "ui/UiCommon.h"

namespace Tessel {

namespace {
void SetShown(Platform::Engine::Component* c, bool shown) {
  if (c && c->GetNode()) c->GetNode()->SetActive(shown);
}
}  // namespace

void PowerupCellUI::SetQuantity(bool isUnlocked, int quantity) {
  const bool inStock = isUnlocked && quantity > 0;
  // Depends on the lock alone: an unlocked cell with quantity 0 shows the add mark and can still
  // be pressed, while with 3 it shows the number.
  if (_p.button) _p.button->interactable = isUnlocked;
  SetShown(_p.imgIcon, isUnlocked);
  SetShown(_p.imgLock, !isUnlocked);
  SetShown(_p.imgAdd, isUnlocked && !inStock);
  for (auto* t : _p.textQuantities) {
    if (!t) continue;
    t->SetText(std::to_string(quantity));
    SetShown(t, inStock);
  }
}

void PowerupCellUI::SetSelected(bool selected) {
  if (!_p.canvas) return;
  _p.canvas->overrideSorting = selected;
  _p.canvas->sortingOrder = selected ? 1 : 0;
}

}  // namespace Tessel
