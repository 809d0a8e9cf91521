#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/math/Vector.h"

namespace Platform::Engine {

class Node;
class Scene;

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine Trs(Vector2 t, float degrees, Vector2 s);
  Affine operator*(const Affine& o) const;
  Vector2 Apply(Vector2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  Affine Inverse() const;
  float RotationDegrees() const;
  Vector2 Scale() const;
};

// Layout of an interface node inside its parent's rectangle, in reference-canvas units (y up).
struct RectTransform {
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};
  Vector2 anchoredPosition{};
  Vector2 sizeDelta{100, 100};
};

// Behaviour attached to a node. Hooks run on the main thread from the frame loop.
class Component {
 public:
  virtual ~Component() = default;
  Node* GetNode() const { return _node; }
  bool Enabled() const { return _enabled; }
  void SetEnabled(bool enabled) { _enabled = enabled; }

  // Once, before the first update it takes part in.
  virtual void Start() {}
  virtual void Update(float /*dt*/) {}
  virtual void LateUpdate(float /*dt*/) {}
  // When the node is destroyed (or its scene is left); unbind handlers here.
  virtual void OnDestroy() {}

 private:
  friend class Node;
  friend class Scene;
  Node* _node = nullptr;
  bool _enabled = true;
  bool _started = false;
};

// A scene object: name, active flag, transform, children and components.
class Node : public std::enable_shared_from_this<Node> {
 public:
  Node(std::string name, Scene* scene);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& Name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  Scene* GetScene() const { return _scene; }

  bool ActiveSelf() const { return _active; }
  bool ActiveInHierarchy() const;
  void SetActive(bool active) { _active = active; }

  Node* Parent() const { return _parent; }
  // nullptr puts it at the root of its scene. Keeps its local transform.
  void SetParent(Node* parent);
  std::size_t ChildCount() const { return _children.size(); }
  Node* Child(std::size_t index) const { return _children.at(index).get(); }
  // A direct child by name, or a path "a/b/c"; nullptr when missing.
  Node* Find(const std::string& path) const;
  // Children are drawn and hit in order; the last one is on top.
  void SetAsLastSibling();
  void SetSiblingIndex(std::size_t index);
  std::size_t SiblingIndex() const;

  // Local transform (rotation in degrees, counter-clockwise about the view axis).
  Vector3 LocalPosition() const { return _localPosition; }
  void SetLocalPosition(Vector3 p) { _localPosition = p; }
  Vector3 LocalScale() const { return _localScale; }
  void SetLocalScale(Vector3 s) { _localScale = s; }
  float LocalRotation() const { return _localRotation; }
  void SetLocalRotation(float degrees) { _localRotation = degrees; }

  // World space (camera units) for world nodes; interface nodes map through their canvas.
  Vector3 Position() const;
  void SetPosition(Vector3 p);
  float Rotation() const;
  Vector2 LossyScale() const;
  // Local frame -> world (or, under a canvas, -> canvas units).
  Affine WorldMatrix() const;
  Affine LocalMatrix() const;

  // Interface layout; a node has one once it sits under a canvas or asks for it.
  bool IsRect() const { return _rect != nullptr; }
  RectTransform& Rect();
  const RectTransform* RectOrNull() const { return _rect.get(); }
  Vector2 AnchoredPosition() { return Rect().anchoredPosition; }
  void SetAnchoredPosition(Vector2 p) { Rect().anchoredPosition = p; }
  // Sets the whole layout in one go.
  void Place(Vector2 anchorMin, Vector2 anchorMax, Vector2 pivot, Vector2 anchoredPosition,
             Vector2 sizeDelta);
  Vector2 Size() const;  // the rectangle's size in canvas units
  void SetSize(Vector2 size);
  // The node's rectangle in its own frame (origin at the pivot): min and max corners.
  void LocalRect(Vector2& min, Vector2& max) const;

  template <typename T, typename... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    T* raw = c.get();
    AttachComponent(std::move(c));
    return raw;
  }
  template <typename T>
  T* GetComponent() const {
    for (const auto& c : _components)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <typename T>
  T* GetComponentInParent() const {
    for (const Node* n = this; n; n = n->_parent)
      if (auto* t = n->GetComponent<T>()) return t;
    return nullptr;
  }
  const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

  // Marks this node and its subtree for destruction at the end of the frame; it stops at once
  // taking part in updates, drawing and touches.
  void Destroy();
  bool IsDestroyed() const { return _destroyed; }
  // Runs when the node is really destroyed, after its components' OnDestroy.
  void AddDestroyHook(std::function<void()> hook) { _destroyHooks.push_back(std::move(hook)); }

  // Depth-first, parents before children; stops descending into inactive nodes when asked.
  void Visit(const std::function<void(Node&)>& f, bool activeOnly);

 private:
  friend class Scene;
  void AttachComponent(std::unique_ptr<Component> c);
  void RunDestroyHooks();
  std::shared_ptr<Node> DetachChild(Node* child);

  std::string _name;
  Scene* _scene;
  Node* _parent = nullptr;
  bool _active = true;
  bool _destroyed = false;
  Vector3 _localPosition{};
  Vector3 _localScale{1, 1, 1};
  float _localRotation = 0;
  std::unique_ptr<RectTransform> _rect;
  std::vector<std::shared_ptr<Node>> _children;
  std::vector<std::unique_ptr<Component>> _components;
  std::vector<std::function<void()>> _destroyHooks;
};

// A tree of nodes under one hidden root.
class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& Name() const { return _name; }
  Node& Root() { return *_root; }
  // A new active node at the scene root, or under `parent` (which must belong to a scene).
  Node* CreateNode(std::string name, Node* parent = nullptr);
  // The first root-level node with that name (or path "a/b").
  Node* Find(const std::string& path) const { return _root->Find(path); }

  // Starts components that have not started and updates the active ones.
  void Update(float dt);
  void LateUpdate(float dt);
  // Frees nodes marked destroyed, running their destroy hooks.
  void CollectDestroyed();
  // Destroys every node now (leaving a scene).
  void DestroyAll();

 private:
  friend class Node;
  std::string _name;
  std::shared_ptr<Node> _root;
};

}  // namespace Platform::Engine
