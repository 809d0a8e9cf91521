#include "ui/UiCommon.h"

#include "core/Locator.h"
#include "persistence/IDataSystem.h"
#include "platform/tween/Shortcuts.h"
#include "ui/ArtSprites.h"

namespace Tessel::UiCommon {

UserData* PlayerRecordOrNull() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<UserData>() : nullptr;
}

Wallet* WalletOrNull() { return GameCore::Locator<Wallet>::Instance().get(); }

Platform::Engine::SpritePtr SpriteOf(const Platform::Art::ArtImage& image) { return ArtSprites::Get(image); }

void SetTexts(const std::vector<Platform::Engine::Text*>& labels, const std::string& text) {
  for (auto* label : labels)
    if (label) label->SetText(text);
}

void FlashNotice(Platform::Engine::Node* notice, Platform::Engine::Text* label, const std::string& text,
                 float seconds) {
  namespace Tw = Platform::Tweening;
  if (!notice) return;
  if (label) label->SetText(text);
  notice->SetActive(true);
  // An earlier flash may still be waiting to hide this node; left running, it would cut the new
  // message short.
  Tw::Tweens::Kill(notice);
  notice->SetLocalScale({0.6f, 0.6f, 1});
  auto seq = Tw::Tweens::NewSequence();
  seq->Append(Tw::Scale(notice, 1.f, 0.2f)->SetEase(Tw::Ease::OutBack).shared_from_this());
  seq->AppendInterval(seconds);
  seq->AppendCallback([notice] { notice->SetActive(false); });
  // The guard is weak, so a waiting notice doesn't keep its node alive.
  seq->SetTarget(notice).SetLifeGuard(std::weak_ptr<const void>(notice->weak_from_this()));
  seq->Play();
}

void Bounce(Platform::Engine::Node* node, float peak, float up, float down) {
  namespace Tw = Platform::Tweening;
  Tw::Tweens::Kill(node);
  node->SetLocalScale({1, 1, 1});
  auto bounce = Tw::Tweens::NewSequence();
  bounce->Append(Tw::Scale(node, peak, up)).Append(Tw::Scale(node, 1.f, down));
  bounce->SetTarget(node).SetLifeGuard(node->weak_from_this());
  bounce->Play();
}

}  // namespace Tessel::UiCommon
