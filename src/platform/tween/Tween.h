#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "platform/math/Vector.h"
#include "platform/tween/Ease.h"

namespace Platform::Tweening {

enum class LoopType { Restart, Yoyo };

class Tween;
class Sequence;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

// A timeline that changes something over time. Stand-alone tweens play as soon as they are made;
// sequences wait for Play(). Time comes from Tweens::Update, driven by the frame loop.
class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  Tween& SetEase(Ease ease);
  // loops: number of plays, -1 for endless.
  Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
  // The end value is an offset from the value found when the tween starts.
  Tween& SetRelative(bool relative = true);
  Tween& SetDelay(float seconds);
  // What Tweens::Kill(target) matches.
  Tween& SetTarget(const void* target);
  // When the guarded object is gone the tween is killed quietly instead of touching it.
  Tween& SetLifeGuard(std::weak_ptr<const void> guard);
  Tween& SetTimeScale(float scale);
  Tween& OnComplete(std::function<void()> callback);
  Tween& OnKill(std::function<void()> callback);

  void Play();
  void Pause();
  // Stops it for good; with complete, jumps to the end first (running the completion callback).
  void Kill(bool complete = false);
  // Jumps to the end (an endless tween ends its current loop), runs the completion, then kills.
  void Complete();

  bool IsActive() const { return _active; }
  bool IsPlaying() const { return _active && _playing; }
  bool IsComplete() const { return _complete; }
  bool IsNested() const { return _parent != nullptr; }
  // One loop, or all loops (infinity when endless); the delay is not included.
  float Duration(bool includeLoops = true) const;
  float Elapsed() const { return static_cast<float>(_loop) * _duration + _position; }
  int CompletedLoops() const { return _loop; }
  const void* Target() const { return _target; }
  float TimeScale() const { return _timeScale; }
  Ease GetEase() const { return _ease; }
  bool IsRelative() const { return _relative; }
  int Loops() const { return _loops; }

 protected:
  explicit Tween(float duration, bool autoPlay);
  // Called once, the first time the tween renders: capture start values here.
  virtual void OnStart() {}
  // Shows loop-local time `to` coming from `from`. `fromIncluded` is set when `from` is the start
  // of a loop; `fire` is clear while rewinding (callbacks stay silent then).
  virtual void Render(float from, float to, bool fromIncluded, bool fire) = 0;
  bool GuardExpired() const;
  // Kills without touching the target; the kill callback still runs.
  void KillQuietly();

  float _duration;
  Ease _ease = kDefaultEase;
  bool _relative = false;

 private:
  friend class Sequence;
  friend class Tweens;
  void Step(float dt);
  void AdvanceBy(float dt);
  void SeekTotal(float t);
  float Eff(float position) const;
  void Finish();
  void Deactivate();

  int _loops = 1;
  LoopType _loopType = LoopType::Restart;
  float _delay = 0;
  float _delayLeft = 0;
  float _timeScale = 1;
  const void* _target = nullptr;
  std::weak_ptr<const void> _guard;
  bool _guarded = false;
  std::function<void()> _onComplete;
  std::function<void()> _onKill;

  int _loop = 0;
  float _position = 0;
  bool _fresh = true;
  bool _started = false;
  bool _finished = false;
  bool _forceEnd = false;
  bool _active = true;
  bool _playing;
  bool _complete = false;
  Sequence* _parent = nullptr;
};

template <typename T>
struct ValueOps {
  static T Lerp(const T& a, const T& b, float u) { return a + (b - a) * u; }
  static T Add(const T& a, const T& b) { return a + b; }
};
template <>
struct ValueOps<int> {
  static int Lerp(int a, int b, float u) {
    return static_cast<int>(std::lround(a + (b - a) * static_cast<double>(u)));
  }
  static int Add(int a, int b) { return a + b; }
};
template <>
struct ValueOps<Color> {
  static Color Lerp(const Color& a, const Color& b, float u) {
    return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
  }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
};

// A tween of one value through a getter and a setter.
template <typename T>
class ValueTween final : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  ValueTween(Getter get, Setter set, T end, float duration)
      : Tween(duration, true), _get(std::move(get)), _set(std::move(set)), _end(end) {}

  T StartValue() const { return _start; }
  // The value reached at the end (after relative offsets are resolved, once started).
  T EndValue() const { return _to; }

 protected:
  void OnStart() override {
    _start = _get();
    _to = _relative ? ValueOps<T>::Add(_start, _end) : _end;
  }
  void Render(float, float to, bool, bool) override {
    if (GuardExpired()) {
      KillQuietly();
      return;
    }
    float u = _duration > 0 ? Evaluate(_ease, to / _duration) : 1.f;
    _set(ValueOps<T>::Lerp(_start, _to, u));
  }

 private:
  Getter _get;
  Setter _set;
  T _end;
  T _start{};
  T _to{};
};

// Tweens and callbacks laid out on one timeline.
class Sequence final : public Tween {
 public:
  Sequence() : Tween(0, false) {}

  // At the current end of the sequence.
  Sequence& Append(TweenPtr tween);
  // At the start of the tween added last.
  Sequence& Join(TweenPtr tween);
  Sequence& Insert(float at, TweenPtr tween);
  Sequence& AppendInterval(float seconds);
  // Moves everything later by `seconds`.
  Sequence& PrependInterval(float seconds);
  Sequence& AppendCallback(std::function<void()> callback);
  Sequence& InsertCallback(float at, std::function<void()> callback);

 protected:
  void Render(float from, float to, bool fromIncluded, bool fire) override;

 private:
  struct Item {
    float start;
    TweenPtr tween;
    std::function<void()> callback;
  };
  void Add(float at, TweenPtr tween, std::function<void()> callback);
  void CheckOpen() const;

  std::vector<Item> _items;
  float _lastStart = 0;
};

// The running tweens. Main thread only.
class Tweens {
 public:
  // Advances every playing stand-alone tween by dt seconds (already scaled by the frame).
  static void Update(float dt);
  // Kills the stand-alone tweens with that target; returns how many.
  static int Kill(const void* target, bool complete = false);
  static int Complete(const void* target);
  static void KillAll(bool complete = false);
  static bool IsTweening(const void* target);
  // Stand-alone tweens still alive (playing or paused).
  static std::size_t ActiveCount();

  template <typename T>
  static std::shared_ptr<ValueTween<T>> To(std::function<T()> get, std::function<void(T)> set, T end,
                                           float duration) {
    auto t = std::make_shared<ValueTween<T>>(std::move(get), std::move(set), end, duration);
    Register(t);
    return t;
  }
  static SequencePtr NewSequence();

 private:
  friend class Sequence;
  static void Register(TweenPtr tween);
};

}  // namespace Platform::Tweening
