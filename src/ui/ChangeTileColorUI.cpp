/*
 * Places a colour chooser above or below a tile, scales it in and hands the index of the picked
 * colour to a callback. Show and ShowTutorial store the callback and set which buttons can be
 * pressed, then share Open for placement and animation. A press arrives in OnSelected, which
 * reports the index and calls Hide. Open sets _choosing, and the first press or Hide clears it, so
 * one opening reports at most one colour.
 */
#include "ui/ChangeTileColorUI.h"

#include "platform/tween/Shortcuts.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

namespace {
constexpr float kBelowGap = 0.7f;  // room for the upward pointer between the tile and the row
constexpr float kAboveGap = 0.3f;
constexpr float kHandTravel = 0.5f;

void SetShown(Eng::Component* c, bool shown) {
  if (c && c->GetNode()) c->GetNode()->SetActive(shown);
}
}  // namespace

ChangeTileColorUI::ChangeTileColorUI(Parts parts) : _p(std::move(parts)) {
  for (int i = 0; i < kColors; ++i)
    if (auto* b = _p.buttons[static_cast<std::size_t>(i)])
      b->onClick.AddListener([this, i] { OnSelected(i); });
}

bool ChangeTileColorUI::IsShowing() const { return _p.rt && _p.rt->ActiveSelf(); }

void ChangeTileColorUI::Open(Platform::Vector3 position, bool isUp, std::function<void()> onShown) {
  Eng::Node* rt = _p.rt;
  if (!rt) return;
  // Placed at full scale: a chooser caught half-way through hiding would skew the placement, and
  // the hide's end would deactivate it again.
  Tw::Tweens::Kill(rt);
  _choosing = true;
  rt->SetLocalScale({1, 1, 1});
  rt->SetActive(true);
  // The pivot is the edge that faces the tile. For a tile at y 2, isUp puts the row's top edge at
  // 1.3, otherwise its bottom edge is at 2.3. The row's x is 0 either way, and only the pointer
  // follows the tile sideways.
  rt->Rect().pivot = isUp ? Platform::Vector2{0.5f, 1} : Platform::Vector2{0.5f, 0};
  rt->SetPosition({0, isUp ? position.y - kBelowGap : position.y + kAboveGap, 0});
  SetShown(_p.imgChangeUp, isUp);
  SetShown(_p.imgChange, !isUp);
  if (Eng::Image* pointer = isUp ? _p.imgChangeUp : _p.imgChange) {
    Eng::Node* n = pointer->GetNode();
    // Keeps the pointer's world height, so this has to come after the row is placed.
    n->SetPosition({position.x, n->Position().y, 0});
  }
  rt->SetLocalScale({0, 0, 0});
  auto tween = Tw::Scale(rt, 1.f, kDuration);
  if (onShown) tween->OnComplete(std::move(onShown));
}

void ChangeTileColorUI::Show(Platform::Vector3 position, int typeId, bool isUp,
                             std::function<void(int)> onSelected) {
  _onSelected = std::move(onSelected);
  // The tile's own colour cannot be picked; a typeId outside 0 to 4 leaves all five enabled.
  for (int i = 0; i < kColors; ++i)
    if (auto* b = _p.buttons[static_cast<std::size_t>(i)]) b->interactable = i != typeId;
  Open(position, isUp, nullptr);
  RefreshImages();
}

void ChangeTileColorUI::RefreshImages() {
  if (_p.config && !_p.config->themeConfigs.empty()) {
    const UserData* user = UiCommon::PlayerRecordOrNull();
    const auto& theme = _p.config->CurrentConfig(user ? user->currentTileThemeId.value_or("") : "");
    for (int i = 0; i < kColors; ++i) {
      auto* img = _p.images[static_cast<std::size_t>(i)];
      // A theme with fewer than five colours leaves the remaining images unchanged.
      if (!img || static_cast<std::size_t>(i) >= theme.spriteConfigs.size()) continue;
      const auto& sprs = theme.spriteConfigs[static_cast<std::size_t>(i)].sprs;
      if (!sprs.empty()) img->sprite = UiCommon::SpriteOf(sprs[0]);
    }
  }
}

void ChangeTileColorUI::ShowTutorial(Platform::Vector3 position, int allowTypeId, bool isUp,
                                     std::function<void(int)> onSelected) {
  _onSelected = std::move(onSelected);
  for (int i = 0; i < kColors; ++i)
    if (auto* b = _p.buttons[static_cast<std::size_t>(i)]) b->interactable = i == allowTypeId;
  Eng::Image* hand = _p.imgHand;
  // An index outside the row gives no button, and the hand then keeps its x.
  Eng::Button* allowed =
      allowTypeId >= 0 && allowTypeId < kColors ? _p.buttons[static_cast<std::size_t>(allowTypeId)] : nullptr;
  Open(position, isUp, [hand, allowed] {
    if (!hand) return;
    Eng::Node* h = hand->GetNode();
    h->SetActive(true);
    if (allowed) h->SetPosition({allowed->GetNode()->Position().x, h->Position().y, 0});
    Tw::Tweens::Complete(h);
    auto loop = Tw::Tweens::NewSequence();
    loop->Append(Tw::MoveY(h, -kHandTravel, 0.5f)->SetRelative().shared_from_this());
    loop->Append(Tw::MoveY(h, kHandTravel, 0.5f)->SetRelative().shared_from_this());
    // The loop has no end of its own, so its life guard is a weak reference to the hand's node.
    loop->SetTarget(h).SetLoops(-1).SetLifeGuard(std::weak_ptr<const void>(h->weak_from_this()));
    loop->Play();
  });
}

void ChangeTileColorUI::Hide() {
  _choosing = false;
  SetShown(_p.imgHand, false);
  Eng::Node* rt = _p.rt;
  if (!rt) return;
  Tw::Tweens::Kill(rt);
  Tw::Scale(rt, 0.f, kDuration)->OnComplete([rt] { rt->SetActive(false); });
}

void ChangeTileColorUI::OnSelected(int typeId) {
  if (!_choosing) return;
  // Cleared before the callback, so a press that arrives while it runs is ignored.
  _choosing = false;
  if (_onSelected) _onSelected(typeId);
  Hide();
}

}  // namespace Tessel
