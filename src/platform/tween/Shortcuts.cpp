/*
 * Builds ready-made tweens that read and write one property of a scene node or of a component on
 * it. The public functions supply a getter and a setter, and the two templates wrap them so that a
 * weak reference to the node is locked before either runs. Component tweens go through the node
 * version, taking their lifetime from the node but their kill target from the component. The tween
 * is returned so that the caller can go on configuring it or put it in a sequence.
 */
#include "platform/tween/Shortcuts.h"

namespace Platform::Tweening {

namespace {

// Getters and setters hold the node weakly, so a tween never touches a destroyed node.
template <typename T, typename Get, typename Set>
std::shared_ptr<ValueTween<T>> NodeTween(Node* node, const void* target, T to, float duration, Get get,
                                         Set set) {
  // The node must already be owned by a shared_ptr; otherwise this reference is empty, the getter
  // yields T{} and the setter does nothing.
  std::weak_ptr<Node> weak = node->weak_from_this();
  auto tween = Tweens::To<T>(
      [weak, get]() -> T {
        // The locked pointer keeps the node alive for the whole call, even if the last outside
        // owner lets go meanwhile.
        auto n = weak.lock();
        return n ? get(*n) : T{};
      },
      [weak, set](T v) {
        if (auto n = weak.lock()) set(*n, v);
      },
      to, duration);
  // Target and life guard are separate: the target is only an address that Tweens::Kill compares,
  // while the guard tells whether the node still exists.
  tween->SetTarget(target);
  tween->SetLifeGuard(std::weak_ptr<const void>(weak));
  return tween;
}

// The raw component pointer is used only inside the lambdas that NodeTween calls after locking the
// node, so the component has to live as long as its node while the tween runs. Because the target
// is the component, Tweens::Kill on the node does not match this tween; pass the component
// instead.
template <typename T, typename C, typename Get, typename Set>
std::shared_ptr<ValueTween<T>> ComponentTween(C* c, T to, float duration, Get get, Set set) {
  return NodeTween<T>(
      c->GetNode(), c, to, duration, [c, get](Node&) { return get(*c); },
      [c, set](Node&, T v) { set(*c, v); });
}

}  // namespace

// Works on Position(), where LocalMove works on LocalPosition(); the two aim at different places
// when `to` is the same but the parent is not at the origin.
std::shared_ptr<ValueTween<Vector3>> Move(Node* node, Vector3 to, float duration) {
  return NodeTween<Vector3>(
      node, node, to, duration, [](Node& n) { return n.Position(); },
      [](Node& n, Vector3 v) { n.SetPosition(v); });
}

std::shared_ptr<ValueTween<Vector3>> LocalMove(Node* node, Vector3 to, float duration) {
  return NodeTween<Vector3>(
      node, node, to, duration, [](Node& n) { return n.LocalPosition(); },
      [](Node& n, Vector3 v) { n.SetLocalPosition(v); });
}

std::shared_ptr<ValueTween<float>> MoveX(Node* node, float to, float duration) {
  return NodeTween<float>(
      node, node, to, duration, [](Node& n) { return n.Position().x; },
      [](Node& n, float v) {
        // The position is read again on each write so that only x changes: (1, 2, 3) with v = 5
        // becomes (5, 2, 3). That lets MoveX and MoveY run on one node together without undoing
        // each other.
        auto p = n.Position();
        n.SetPosition({v, p.y, p.z});
      });
}

std::shared_ptr<ValueTween<float>> MoveY(Node* node, float to, float duration) {
  return NodeTween<float>(
      node, node, to, duration, [](Node& n) { return n.Position().y; },
      [](Node& n, float v) {
        auto p = n.Position();
        n.SetPosition({p.x, v, p.z});
      });
}

std::shared_ptr<ValueTween<float>> LocalMoveY(Node* node, float to, float duration) {
  return NodeTween<float>(
      node, node, to, duration, [](Node& n) { return n.LocalPosition().y; },
      [](Node& n, float v) {
        auto p = n.LocalPosition();
        n.SetLocalPosition({p.x, v, p.z});
      });
}

std::shared_ptr<ValueTween<Vector3>> Scale(Node* node, Vector3 to, float duration) {
  return NodeTween<Vector3>(
      node, node, to, duration, [](Node& n) { return n.LocalScale(); },
      [](Node& n, Vector3 v) { n.SetLocalScale(v); });
}

// Gives the same goal to all three axes, so the result is still a Vector3 tween and a node with
// uneven scale is driven on each axis from its own value.
std::shared_ptr<ValueTween<Vector3>> Scale(Node* node, float to, float duration) {
  return Scale(node, Vector3{to, to, to}, duration);
}

// The angle is tweened as a plain number and nothing here picks the shorter way round: from 350 to
// 10 is a change of -340 degrees, not +20.
std::shared_ptr<ValueTween<float>> Rotate(Node* node, float degrees, float duration) {
  return NodeTween<float>(
      node, node, degrees, duration, [](Node& n) { return n.LocalRotation(); },
      [](Node& n, float v) { n.SetLocalRotation(v); });
}

std::shared_ptr<ValueTween<Vector2>> AnchorPos(Node* node, Vector2 to, float duration) {
  return NodeTween<Vector2>(
      node, node, to, duration, [](Node& n) { return n.AnchoredPosition(); },
      [](Node& n, Vector2 v) { n.SetAnchoredPosition(v); });
}

// The setter takes the current x afresh, so this can be combined with AnchorPosX on the same node.
std::shared_ptr<ValueTween<float>> AnchorPosY(Node* node, float to, float duration) {
  return NodeTween<float>(
      node, node, to, duration, [](Node& n) { return n.AnchoredPosition().y; },
      [](Node& n, float v) {
        n.SetAnchoredPosition({n.AnchoredPosition().x, v});
      });
}

std::shared_ptr<ValueTween<float>> AnchorPosX(Node* node, float to, float duration) {
  return NodeTween<float>(
      node, node, to, duration, [](Node& n) { return n.AnchoredPosition().x; },
      [](Node& n, float v) {
        n.SetAnchoredPosition({v, n.AnchoredPosition().y});
      });
}

// Writes only the alpha channel and leaves red, green and blue to other code. ColorTo writes alpha
// too, so when both run on one sprite the later write in a frame wins.
std::shared_ptr<ValueTween<float>> Fade(Engine::SpriteRenderer* sprite, float alpha, float duration) {
  return ComponentTween<float>(
      sprite, alpha, duration, [](Engine::SpriteRenderer& s) { return s.color.a; },
      [](Engine::SpriteRenderer& s, float v) { s.color.a = v; });
}

std::shared_ptr<ValueTween<float>> Fade(Engine::Graphic* graphic, float alpha, float duration) {
  return ComponentTween<float>(
      graphic, alpha, duration, [](Engine::Graphic& g) { return g.color.a; },
      [](Engine::Graphic& g, float v) { g.color.a = v; });
}

std::shared_ptr<ValueTween<float>> Fade(Engine::CanvasGroup* group, float alpha, float duration) {
  return ComponentTween<float>(
      group, alpha, duration, [](Engine::CanvasGroup& g) { return g.alpha; },
      [](Engine::CanvasGroup& g, float v) { g.alpha = v; });
}

std::shared_ptr<ValueTween<Color>> ColorTo(Engine::SpriteRenderer* sprite, Color to, float duration) {
  return ComponentTween<Color>(
      sprite, to, duration, [](Engine::SpriteRenderer& s) { return s.color; },
      [](Engine::SpriteRenderer& s, Color v) { s.color = v; });
}

std::shared_ptr<ValueTween<Color>> ColorTo(Engine::Graphic* graphic, Color to, float duration) {
  return ComponentTween<Color>(
      graphic, to, duration, [](Engine::Graphic& g) { return g.color; },
      [](Engine::Graphic& g, Color v) { g.color = v; });
}

// Goes through Value() and SetValue(), so `to` is in the slider's own units and whatever SetValue
// does on a change happens at each step.
std::shared_ptr<ValueTween<float>> FillTo(Engine::Slider* slider, float to, float duration) {
  return ComponentTween<float>(
      slider, to, duration, [](Engine::Slider& s) { return s.Value(); },
      [](Engine::Slider& s, float v) { s.SetValue(v); });
}

// The running number lives in a shared int used by both lambdas, since the label holds only
// formatted text that could not be read back reliably. An empty `format` is replaced before its
// first use.
std::shared_ptr<ValueTween<int>> Count(Engine::Text* label, int from, int to, float duration,
                                       std::function<std::string(int)> format) {
  if (!format) format = [](int n) { return std::to_string(n); };
  auto value = std::make_shared<int>(from);
  // Shows the start value at once, so the label does not keep its old text while a delay runs or
  // before the first step.
  label->SetText(format(from));
  return ComponentTween<int>(
      label, to, duration, [value](Engine::Text&) { return *value; },
      [value, format](Engine::Text& t, int v) {
        *value = v;
        t.SetText(format(v));
      });
}

}  // namespace Platform::Tweening
