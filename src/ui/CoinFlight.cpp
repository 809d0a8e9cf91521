#include "ui/CoinFlight.h"

#include "platform/tween/Shortcuts.h"

namespace Tessel::CoinFlight {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

Eng::Node* CopyImage(const Eng::Image* source, Eng::Node* parent, Platform::Vector3 at) {
  Eng::Node* copy = parent->GetScene()->CreateNode(source->GetNode()->Name() + "Copy", parent);
  auto& r = copy->Rect();
  r.anchorMin = r.anchorMax = r.pivot = {0.5f, 0.5f};
  r.sizeDelta = source->GetNode()->Size();
  auto* image = copy->AddComponent<Eng::Image>();
  image->sprite = source->sprite;
  image->color = source->color;
  image->raycastTarget = false;
  copy->SetPosition(at);
  copy->SetLocalRotation(0);
  return copy;
}

void Fly(Eng::Node* copy, Platform::Vector3 moveBy, float seconds, float swingSeconds,
         std::function<void()> onArrive) {
  // The flight and the swing add up: each tween drives its own offset from the start.
  struct Offsets {
    Platform::Vector3 start, flight, swing;
  };
  auto o = std::make_shared<Offsets>(Offsets{copy->Position(), {}, {}});
  const std::weak_ptr<const void> guard = copy->weak_from_this();
  auto place = [copy, o] { copy->SetPosition(o->start + o->flight + o->swing); };
  auto flight = Tw::Tweens::To<Platform::Vector3>([o] { return o->flight; },
                                                  [o, place](Platform::Vector3 v) {
                                                    o->flight = v;
                                                    place();
                                                  },
                                                  moveBy, seconds);
  flight->SetTarget(copy).SetLifeGuard(guard).OnComplete([copy, onArrive = std::move(onArrive)] {
    if (onArrive) onArrive();
    copy->Destroy();
  });
  if (swingSeconds <= 0) return;
  auto swing = Tw::Tweens::To<Platform::Vector3>([o] { return o->swing; },
                                                 [o, place](Platform::Vector3 v) {
                                                   o->swing = v;
                                                   place();
                                                 },
                                                 Platform::Vector3{-1.25f, 0, 0}, swingSeconds);
  swing->SetTarget(copy).SetLifeGuard(guard).SetLoops(2, Tw::LoopType::Yoyo);
}

}  // namespace Tessel::CoinFlight
