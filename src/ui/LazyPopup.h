#pragma once

#include <functional>
#include <utility>

#include "platform/engine/Node.h"

namespace Tessel {

// A popup that is laid out the first time something asks for it and then kept: a scene starts
// without the pictures and nodes of popups that may never open. Used as the popup's pointer:
// `popup->Show()` and `T* p = popup` build it; `if (popup)` tells only whether the scene has one.
template <typename T>
class LazyPopup {
 public:
  using Builder = std::function<T*(Platform::Engine::Node* slot)>;

  LazyPopup() = default;
  // A popup built already (or none).
  LazyPopup(T* popup) : _popup(popup) {}  // NOLINT(google-explicit-constructor): stands in for T*
  LazyPopup& operator=(T* popup) {
    _popup = popup;
    _build = nullptr;
    _slot = nullptr;
    return *this;
  }

  // `build` lays the popup out under `slot` when it is first asked for. The slot is made now, so
  // that the popup draws in its place among its siblings however late it is built.
  void Defer(Platform::Engine::Node* slot, Builder build) {
    _popup = nullptr;
    _slot = slot;
    _build = std::move(build);
  }

  // The popup, built now if it was not yet; nullptr when the scene has none.
  T* Get() const {
    if (!_popup && _build) _popup = std::exchange(_build, nullptr)(_slot);
    return _popup;
  }
  // The popup if something has asked for it already: looking whether it is open builds nothing.
  T* IfBuilt() const { return _popup; }

  T* operator->() const { return Get(); }
  operator T*() const { return Get(); }  // NOLINT(google-explicit-constructor)
  explicit operator bool() const { return _popup || _build; }

 private:
  mutable Builder _build;
  mutable T* _popup = nullptr;
  Platform::Engine::Node* _slot = nullptr;
};

}  // namespace Tessel
