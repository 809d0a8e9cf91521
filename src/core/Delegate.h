#pragma once

#include <functional>
#include <typeindex>
#include <typeinfo>
#include <utility>

namespace GameCore {

// A callable bound to a receiver and a method. Two delegates are equal when they have the
// same receiver and the same method, so a freshly made delegate unbinds an earlier one.
template <typename... Args>
class Delegate {
 public:
  Delegate() = default;

  // Member function: Delegate<int>::From<&Foo::OnValue>(this).
  template <auto Method, typename T>
  static Delegate From(T* receiver) {
    Delegate d;
    d._receiver = receiver;
    d._method = typeid(MethodTag<Method>);
    d._call = [receiver](Args... args) { (receiver->*Method)(std::forward<Args>(args)...); };
    return d;
  }

  // Any callable. Its identity is the receiver given (none by default) and the callable's type,
  // so each lambda expression is its own method.
  template <typename F>
  requires std::is_invocable_v<F&, Args...> &&(!std::is_same_v<std::decay_t<F>, Delegate>)
      Delegate(F&& f, const void* receiver = nullptr)  // NOLINT: implicit by design
      : _receiver(receiver), _method(typeid(std::decay_t<F>)), _call(std::forward<F>(f)) {}

  explicit operator bool() const { return static_cast<bool>(_call); }
  void operator()(Args... args) const { _call(std::forward<Args>(args)...); }
  bool operator==(const Delegate& other) const {
    return _receiver == other._receiver && _method == other._method;
  }
  const void* Receiver() const { return _receiver; }

 private:
  template <auto>
  struct MethodTag {};

  const void* _receiver = nullptr;
  std::type_index _method = typeid(void);
  std::function<void(Args...)> _call;
};

using Action = Delegate<>;

}  // namespace GameCore
