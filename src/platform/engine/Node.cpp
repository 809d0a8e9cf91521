/*
 * Holds the tree of nodes, works out where each one lies and runs their components. A parent owns
 * its children through shared pointers, while a child points back with a raw one; the scene root
 * is the node without a parent. World placement is not stored but multiplied up from the local
 * values on each call. Destroy only marks a node: it stops being active at once, but stays in the
 * tree until CollectDestroyed or DestroyAll takes it out and runs its hooks.
 */
#include "platform/engine/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "platform/engine/Space.h"
#include "platform/log/Log.h"

namespace Platform::Engine {

namespace {
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;
}

// Scales first, then turns, then moves. With t (5,0), 90 degrees and scale (2,1), the point (1,0)
// becomes (2,0), then (0,2), then (5,2).
Affine Affine::Trs(Vector2 t, float degrees, Vector2 s) {
  float r = degrees * kDegToRad;
  float cs = std::cos(r), sn = std::sin(r);
  return {cs * s.x, sn * s.x, -sn * s.y, cs * s.y, t.x, t.y};
}

// The right-hand transform is applied first, so a parent's matrix stands on the left of its
// child's.
Affine Affine::operator*(const Affine& o) const {
  return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
          b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

Affine Affine::Inverse() const {
  float det = a * d - b * c;
  // A matrix flattened by a zero scale has no inverse; this result keeps infinities out and sends
  // every point to (-tx, -ty).
  if (std::abs(det) < 1e-12f) return {0, 0, 0, 0, -tx, -ty};
  float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
  return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

float Affine::RotationDegrees() const { return std::atan2(b, a) / kDegToRad; }

// The x scale is a length and so never negative; mirroring shows in the sign of y. A node scaled
// (-1,1) therefore reads as a half turn with scale (1,-1).
Vector2 Affine::Scale() const {
  float sx = std::sqrt(a * a + b * b);
  float det = a * d - b * c;
  float sy = sx > 0 ? det / sx : std::sqrt(c * c + d * d);
  return {sx, sy};
}

Node::Node(std::string name, Scene* scene) : _name(std::move(name)), _scene(scene) {}

Node::~Node() = default;

bool Node::ActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->_parent)
    if (!n->_active || n->_destroyed) return false;
  return true;
}

// The caller has to keep the returned pointer for as long as it needs the node, as it may be the
// last owner. Null means the node is not a child of this one.
std::shared_ptr<Node> Node::DetachChild(Node* child) {
  auto it = std::find_if(_children.begin(), _children.end(), [&](auto& c) { return c.get() == child; });
  if (it == _children.end()) return nullptr;
  auto keep = *it;
  _children.erase(it);
  child->_parent = nullptr;
  return keep;
}

void Node::SetParent(Node* parent) {
  if (!_parent) throw std::logic_error("The scene root can not be moved");
  if (!parent) parent = &_scene->Root();
  // Both checks come before any change, so a throw leaves the tree as it was.
  for (Node* p = parent; p; p = p->_parent)
    if (p == this) throw std::logic_error("A node can not be its own ancestor");
  if (parent == _parent) return;
  auto self = _parent->DetachChild(this);
  parent->_children.push_back(self);
  _parent = parent;
  // Local values are kept, so the node's place in the world follows the new parent. The subtree
  // gets the new scene too, inactive nodes included.
  _scene = parent->_scene;
  Visit([s = _scene](Node& n) { n._scene = s; }, false);
}

Node* Node::Find(const std::string& path) const {
  auto slash = path.find('/');
  std::string head = path.substr(0, slash);
  for (const auto& c : _children) {
    if (c->_name != head || c->_destroyed) continue;
    if (slash == std::string::npos) return c.get();
    // A dead end does not stop the search: with two children named "Panel", "Panel/Title" is found
    // even if only the second has a "Title".
    if (Node* found = c->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

void Node::SetAsLastSibling() {
  if (_parent) SetSiblingIndex(_parent->_children.size() - 1);
}

void Node::SetSiblingIndex(std::size_t index) {
  if (!_parent) return;
  Node* parent = _parent;
  auto self = parent->DetachChild(this);
  // The index counts in the list without this node: moving A of A, B, C to 1 gives B, A, C. Too
  // large an index means the end.
  index = std::min(index, parent->_children.size());
  parent->_children.insert(parent->_children.begin() + static_cast<std::ptrdiff_t>(index), self);
  // DetachChild cleared the link.
  _parent = parent;
}

std::size_t Node::SiblingIndex() const {
  if (!_parent) return 0;
  const auto& s = _parent->_children;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i].get() == this) return i;
  return 0;
}

// The first call turns the node into an interface node: from then on its place comes from the
// anchors and anchoredPosition, and _localPosition no longer counts.
RectTransform& Node::Rect() {
  if (!_rect) _rect = std::make_unique<RectTransform>();
  return *_rect;
}

void Node::Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
                 Vector2 sizeDelta) {
  auto& r = Rect();
  r.anchorMin = anchorMin;
  r.anchorMax = anchorMax;
  r.pivot = pivot;
  r.anchoredPosition = anchoredPosition;
  r.sizeDelta = sizeDelta;
}

Vector2 Node::Size() const {
  if (!_rect) return {};
  Vector2 parentSize{};
  if (_parent && _parent->_rect) parentSize = _parent->Size();
  // The anchors span a share of the parent and sizeDelta is added: in a parent 800 wide, anchors
  // 0.25 to 0.75 with a delta of 20 give 420. A parent without a rect counts as size zero.
  return {(_rect->anchorMax.x - _rect->anchorMin.x) * parentSize.x + _rect->sizeDelta.x,
          (_rect->anchorMax.y - _rect->anchorMin.y) * parentSize.y + _rect->sizeDelta.y};
}

void Node::SetSize(Vector2 size) {
  auto& r = Rect();
  Vector2 parentSize{};
  if (_parent && _parent->_rect) parentSize = _parent->Size();
  // Solves Size for the delta: to be 300 wide where the anchors already span 400, it becomes -100.
  // If the parent is resized later, a stretched node changes with it.
  r.sizeDelta = {size.x - (r.anchorMax.x - r.anchorMin.x) * parentSize.x,
                 size.y - (r.anchorMax.y - r.anchorMin.y) * parentSize.y};
}

void Node::LocalRect(Vector2& min, Vector2& max) const {
  Vector2 size = Size();
  Vector2 pivot = _rect ? _rect->pivot : Vector2{0.5f, 0.5f};
  // The pivot is the local origin: a width of 200 with pivot 0.25 runs from -50 to 150.
  min = {-pivot.x * size.x, -pivot.y * size.y};
  max = {(1 - pivot.x) * size.x, (1 - pivot.y) * size.y};
}

Affine Node::LocalMatrix() const {
  Vector2 t{_localPosition.x, _localPosition.y};
  if (_rect) {
    t = _rect->anchoredPosition;
    if (_parent && _parent->_rect) {
      Vector2 pmin, pmax;
      _parent->LocalRect(pmin, pmax);
      Vector2 psize = pmax - pmin;
      // The reference point lies between the two anchors, as far along as the pivot: anchors 0 and
      // 1 with pivot 0.5 give the middle of the parent, and anchoredPosition is counted from
      // there.
      float ax = _rect->anchorMin.x + (_rect->anchorMax.x - _rect->anchorMin.x) * _rect->pivot.x;
      float ay = _rect->anchorMin.y + (_rect->anchorMax.y - _rect->anchorMin.y) * _rect->pivot.y;
      t = t + Vector2{pmin.x + ax * psize.x, pmin.y + ay * psize.y};
    }
  }
  return Affine::Trs(t, _localRotation, {_localScale.x, _localScale.y});
}

Affine Node::WorldMatrix() const {
  Affine m = LocalMatrix();
  // Stops below the scene root, whose own transform does not count. For interface nodes the result
  // is in canvas units, which Position converts.
  for (const Node* p = _parent; p && p->_parent; p = p->_parent) m = p->LocalMatrix() * m;
  return m;
}

Vector3 Node::Position() const {
  Vector2 p = WorldMatrix().Apply({0, 0});
  if (_rect) p = Space::CanvasToWorld(p);
  // Depth simply adds up through the parents, without their scale; an interface node is at depth
  // 0.
  return {p.x, p.y, _rect ? 0.f : _localPosition.z + (_parent ? _parent->Position().z : 0.f)};
}

void Node::SetPosition(Vector3 p) {
  Vector2 target{p.x, p.y};
  if (_rect) target = Space::WorldToCanvas(target);
  Affine parent;
  if (_parent && _parent->_parent) parent = _parent->WorldMatrix();
  Vector2 local = parent.Inverse().Apply(target);
  if (_rect) {
    // The local origin already includes the anchor offset, so only the difference is added: with
    // an offset of 400 and anchoredPosition 10, moving from 410 to 450 gives 50. The given z is
    // not used here.
    Vector2 current = LocalMatrix().Apply({0, 0});
    _rect->anchoredPosition = _rect->anchoredPosition + (local - current);
  } else {
    float parentZ = _parent && _parent->_parent ? _parent->Position().z : 0.f;
    _localPosition = {local.x, local.y, p.z - parentZ};
  }
}

float Node::Rotation() const { return WorldMatrix().RotationDegrees(); }

Vector2 Node::LossyScale() const { return WorldMatrix().Scale(); }

void Node::AttachComponent(std::unique_ptr<Component> c) {
  c->_node = this;
  _components.push_back(std::move(c));
}

// Pointers to the node stay valid until it is collected, which Step does at the end of the frame.
void Node::Destroy() {
  if (!_parent) throw std::logic_error("The scene root can not be destroyed");
  _destroyed = true;
}

void Node::RunDestroyHooks() {
  for (auto& c : _children) c->RunDestroyHooks();
  for (auto& c : _components) c->OnDestroy();
  // Moved out first, so a hook that registers another does not disturb this loop.
  auto hooks = std::move(_destroyHooks);
  for (auto& h : hooks) h();
}

void Node::Visit(const std::function<void(Node&)>& f, bool activeOnly) {
  if (activeOnly && (!_active || _destroyed)) return;
  f(*this);
  // Index loop: f may add children.
  for (std::size_t i = 0; i < _children.size(); ++i) {
    // Holds the child during its visit, even if f takes it out of the tree.
    auto keep = _children[i];
    keep->Visit(f, activeOnly);
  }
}

Scene::Scene(std::string name) : _name(std::move(name)), _root(std::make_shared<Node>("", this)) {}

Scene::~Scene() { DestroyAll(); }

Node* Scene::CreateNode(std::string name, Node* parent) {
  if (!parent) parent = _root.get();
  auto node = std::make_shared<Node>(std::move(name), parent->_scene);
  node->_parent = parent;
  // A child of an interface node becomes one too, so that it is placed by anchors.
  if (parent->_rect) node->Rect();
  parent->_children.push_back(node);
  return node.get();
}

namespace {
using ComponentList = std::vector<std::pair<std::weak_ptr<Node>, Component*>>;

// The enabled components of the active tree, gathered before any runs (a component may change the
// tree). The list's storage is kept from frame to frame; a nested call takes a fresh one.
template <typename F>
void ForEachComponent(Node& root, F f) {
  thread_local ComponentList spare;
  ComponentList list = std::move(spare);
  list.clear();
  root.Visit(
      [&](Node& n) {
        for (auto& c : n.Components())
          if (c->Enabled()) list.emplace_back(n.weak_from_this(), c.get());
      },
      true);
  // The component pointer is valid only while its node lives, so f has to lock the weak pointer
  // before touching it. Components added during the pass wait for the next one.
  for (auto& [weak, c] : list) f(weak, c);
  list.clear();
  spare = std::move(list);
}
}  // namespace

void Scene::Update(float dt) {
  ForEachComponent(*_root, [dt](const std::weak_ptr<Node>& weak, Component* c) {
    auto node = weak.lock();
    if (!node || !node->ActiveInHierarchy()) return;
    if (!c->_started) {
      // Set before the call, so a Start that throws is not tried again.
      c->_started = true;
      try {
        c->Start();
      } catch (const std::exception& e) {
        Log::Error("Start of '{}' failed: {}", node->Name(), e.what());
      }
    }
    // Start may have switched off or destroyed its own node.
    if (!node->ActiveInHierarchy()) return;
    try {
      c->Update(dt);
    } catch (const std::exception& e) {
      // One failing object must not stop the others or the frame.
      Log::Error("Update of '{}' failed: {}", node->Name(), e.what());
    }
  });
}

void Scene::LateUpdate(float dt) {
  ForEachComponent(*_root, [dt](const std::weak_ptr<Node>& weak, Component* c) {
    auto node = weak.lock();
    // A component created during this frame's Update has not started yet, so it gets no late
    // update before its first Update.
    if (!node || !node->ActiveInHierarchy() || !c->_started) return;
    try {
      c->LateUpdate(dt);
    } catch (const std::exception& e) {
      Log::Error("Late update of '{}' failed: {}", node->Name(), e.what());
    }
  });
}

void Scene::CollectDestroyed() {
  // Hooks may destroy more nodes; repeat until nothing is left to free.
  for (int pass = 0; pass < 16; ++pass) {
    // Keeps the removed nodes alive until the walk is over, so that their hooks can change the
    // tree freely. Nodes still marked after 16 passes wait for the next call, so hooks that go on
    // destroying can not hang the frame.
    std::vector<std::shared_ptr<Node>> doomed;
    _root->Visit(
        [&](Node& n) {
          for (auto it = n._children.begin(); it != n._children.end();) {
            if ((*it)->_destroyed) {
              doomed.push_back(*it);
              (*it)->_parent = nullptr;
              it = n._children.erase(it);
            } else {
              ++it;
            }
          }
        },
        false);
    if (doomed.empty()) return;
    for (auto& d : doomed) d->RunDestroyHooks();
  }
}

void Scene::DestroyAll() {
  // The children are taken out first, so a hook that searches from the root does not find
  // half-destroyed siblings.
  auto children = std::move(_root->_children);
  _root->_children.clear();
  for (auto& c : children) {
    c->_destroyed = true;
    c->RunDestroyHooks();
    c->_parent = nullptr;
  }
  children.clear();
  // Hooks may have added nodes under the root; those already marked destroyed are freed here.
  CollectDestroyed();
}

}  // namespace Platform::Engine
