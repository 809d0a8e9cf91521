#include "ui/LosePopupUI.h"

#include <fmt/format.h>

#include <utility>

#include "platform/engine/Engine.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/tween/Shortcuts.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Tw = Platform::Tweening;

namespace {
void SetShown(Platform::Engine::Component* c, bool shown) {
  if (c && c->GetNode()) c->GetNode()->SetActive(shown);
}
}  // namespace

// A part that is null is skipped. The listeners hold `this`, so the buttons must not be pressed
// once the popup is gone.
LosePopupUI::LosePopupUI(Parts parts) : _p(std::move(parts)) {
  if (_p.buttonContinueFree) _p.buttonContinueFree->onClick.AddListener([this] { OnContinueFree(); });
  if (_p.buttonContinuePrice) _p.buttonContinuePrice->onClick.AddListener([this] { OnContinuePrice(); });
  if (_p.buttonClose) _p.buttonClose->onClick.AddListener([this] { OnClose(); });
}

std::string LosePopupUI::FormatN0(long long value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Puts a comma wherever the digits left are a multiple of three: 1234567 gets one with 6 left
    // and one with 3 left, giving 1,234,567. The sign is kept apart so that -100 does not become
    // "-,100".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

void LosePopupUI::Show(int score, int target, int stage, std::function<void()> onContinue,
                       std::function<void()> onDecline) {
  _onContinue = std::move(onContinue);
  _onDecline = std::move(onDecline);
  _closing = false;
  UiCommon::SetTexts(_p.textScores, FormatN0(score));
  UiCommon::SetTexts(_p.textTarget, FormatN0(target));
  const UserData* user = UiCommon::PlayerRecordOrNull();
  const bool freeLeft = user && !user->useFreeContinue;
  const Wallet* wallet = UiCommon::WalletOrNull();
  SetShown(_p.buttonContinueFree, freeLeft);
  SetShown(_p.buttonContinuePrice, !freeLeft);
  if (!freeLeft) {
    price = PriceFor(stage);
    UiCommon::SetTexts(_p.textPrices, fmt::format("Continue {}", price));
    if (_p.buttonContinuePrice) _p.buttonContinuePrice->interactable = wallet && wallet->Coins() >= price;
  }
  Platform::Engine::Node* node = GetNode();
  node->SetActive(true);
  Tw::Tweens::Kill(node);
  node->SetLocalScale({0, 0, 0});
  Tw::Scale(node, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
}

void LosePopupUI::Close(std::function<void()> then) {
  _closing = true;
  Platform::Engine::Node* node = GetNode();
  Tw::Tweens::Kill(node);
  // The node is hidden before `then` runs, and `then` may be empty.
  Tw::Scale(node, 0.f, kDuration)->SetEase(Tw::Ease::InBack).OnComplete([node, then = std::move(then)] {
    node->SetActive(false);
    if (then) then();
  });
}

void LosePopupUI::OnContinueFree() {
  // A second press while closing would continue twice.
  if (_closing) return;
  // The continue used up and the stage it gives reach the disk together.
  Platform::BackgroundWriter::Group together(Platform::BackgroundWriter::Shared());
  if (UserData* user = UiCommon::PlayerRecordOrNull()) {
    user->useFreeContinue = true;
    user->Save(true);
  }
  if (_onContinue) _onContinue();
  Close(nullptr);
}

void LosePopupUI::OnContinuePrice() {
  if (_closing) return;
  // The coins and the stage they buy reach the disk together.
  Platform::BackgroundWriter::Group together(Platform::BackgroundWriter::Shared());
  // The balance may have fallen since the button was enabled: no continue without paying.
  Wallet* wallet = UiCommon::WalletOrNull();
  if (!wallet || !wallet->Spend(price)) return;
  if (_onContinue) _onContinue();
  Close(nullptr);
}

// The node stays active for the 0.5 seconds of closing, so being active is not enough to count as
// open.
bool LosePopupUI::IsOpen() const { return GetNode()->ActiveSelf() && !_closing; }

void LosePopupUI::OnClose() {
  if (_closing) return;
  // At the press, not after the animation: closing the game meanwhile must not bring it back.
  if (auto decline = std::exchange(_onDecline, nullptr)) decline();
  Close([] {
    if (auto* engine = Platform::Engine::Engine::Current()) engine->LoadScene(kMenuScene);
  });
}

}  // namespace Tessel
