/*
 * Runs tweens and sequences from a shared list that Tweens::Update steps once per call. Step
 * applies time scale and delay, AdvanceBy carries the time across loop ends, and Render applies
 * each stretch; a sequence's Render passes its stretch on to its children through SeekTotal. A
 * tween placed in a sequence gets a parent, leaves the shared list and is driven by that parent
 * alone. Sequences have to be put together before their first advance. Callbacks may kill tweens
 * or create new ones at nearly any point, which is why activity is checked again after them and
 * pointers are copied.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log/Log.h"

namespace Platform::Tweening {

namespace {
// A step landing this close to the end counts as reaching it, so rounding does not leave a tiny
// remainder for another frame.
constexpr float kEpsilon = 1e-6f;

// The list shares ownership, so a tween keeps running when its creator drops the handle.
std::vector<TweenPtr>& Running() {
  static std::vector<TweenPtr> running;
  return running;
}
}  // namespace

Tween::Tween(float duration, bool autoPlay) : _duration(std::max(0.f, duration)), _playing(autoPlay) {}

Tween& Tween::SetEase(Ease ease) {
  _ease = ease;
  return *this;
}

// Any negative count means endless and is stored as -1; 0 is raised to 1, so the tween plays once.
Tween& Tween::SetLoops(int loops, LoopType type) {
  _loops = loops < 0 ? -1 : std::max(1, loops);
  _loopType = type;
  return *this;
}

Tween& Tween::SetRelative(bool relative) {
  _relative = relative;
  return *this;
}

// Starts the wait over, even if part of an earlier delay has already passed.
Tween& Tween::SetDelay(float seconds) {
  _delay = std::max(0.f, seconds);
  _delayLeft = _delay;
  return *this;
}

Tween& Tween::SetTarget(const void* target) {
  _target = target;
  return *this;
}

// The flag is needed because a weak_ptr that was never set also reports itself as expired.
Tween& Tween::SetLifeGuard(std::weak_ptr<const void> guard) {
  _guard = std::move(guard);
  _guarded = true;
  return *this;
}

// Zero freezes the tween. Only Step applies the scale, so it has no effect on a tween driven by a
// sequence.
Tween& Tween::SetTimeScale(float scale) {
  _timeScale = std::max(0.f, scale);
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
  _onComplete = std::move(callback);
  return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
  _onKill = std::move(callback);
  return *this;
}

// A killed tween cannot be revived, and a child of a sequence takes its time from the parent.
void Tween::Play() {
  if (_active && !_parent) _playing = true;
}

void Tween::Pause() { _playing = false; }

// Covers loops only on request, and leaves out delay and time scale.
float Tween::Duration(bool includeLoops) const {
  if (!includeLoops) return _duration;
  if (_loops < 0) return std::numeric_limits<float>::infinity();
  return _duration * static_cast<float>(_loops);
}

bool Tween::GuardExpired() const { return _guarded && _guard.expired(); }

// Skips OnComplete, but OnKill still runs through Deactivate.
void Tween::KillQuietly() { Deactivate(); }

// The state is cleared and the callback moved out before it is called, so a kill from inside the
// callback returns at once and OnKill fires only once.
void Tween::Deactivate() {
  if (!_active) return;
  _active = false;
  _playing = false;
  auto callback = std::move(_onKill);
  if (callback) callback();
}

// OnComplete runs before OnKill. `keep` holds the tween alive if a callback drops the last other
// reference, and moving the callback out stops a Complete() made inside it from calling it again.
void Tween::Finish() {
  _complete = true;
  auto keep = shared_from_this();
  if (_onComplete) {
    auto callback = std::move(_onComplete);
    callback();
  }
  Deactivate();
}

// Mirrors odd yoyo loops: with duration 2, position 0.5 in loop 1 is rendered as 1.5.
float Tween::Eff(float position) const {
  return (_loopType == LoopType::Yoyo && (_loop % 2) == 1) ? _duration - position : position;
}

// Spends dt loop by loop. With duration 1, three loops and dt 2.5, it renders 0 to 1 twice and
// then 0 to 0.5 in the last loop. OnStart waits for the first advance, hence until any delay is
// over. At the last loop it only sets _finished; the caller does the reporting.
void Tween::AdvanceBy(float dt) {
  if (!_started) {
    _started = true;
    OnStart();
  }
  while (_active && !_finished) {
    float target = _position + dt;
    bool ends = _forceEnd || target >= _duration - kEpsilon;
    float to = ends ? _duration : target;
    Render(Eff(_position), Eff(to), _fresh, true);
    _fresh = false;
    _position = to;
    if (!ends || !_active) return;
    dt = std::max(0.f, target - _duration);
    if (_loops >= 0 && _loop + 1 >= _loops) {
      _finished = true;
      return;
    }
    ++_loop;
    _position = 0;
    _fresh = true;
    // Puts a sequence's children back to their start without firing callbacks. A yoyo loop needs
    // no such jump, as it begins where the last one ended.
    if (_loopType == LoopType::Restart) Render(_duration, 0, false, false);
    // A zero-length endless tween would spin forever: one loop per step is enough.
    if (_duration <= 0 || (dt <= 0 && !_forceEnd)) return;
  }
}

// Moves to a total time counted over all loops; used by a parent sequence.
void Tween::SeekTotal(float t) {
  float current = Elapsed();
  if (t >= current) {
    bool wasFinished = _finished;
    AdvanceBy(t - current);
    // The callback is kept, not moved out, and the child stays active, because a looping parent
    // may rewind it and finish it again.
    if (_finished && !wasFinished && _onComplete) _onComplete();
    return;
  }
  // Backwards (a parent rewinding): render down to the target without callbacks.
  _finished = false;
  int targetLoop = _duration > 0 ? static_cast<int>(t / _duration) : 0;
  // Keeps the very end in the last loop: with duration 1 and three loops, t = 3 is loop 2 at
  // position 1, not loop 3 at 0.
  if (_loops > 0) targetLoop = std::min(targetLoop, _loops - 1);
  float targetPos = t - static_cast<float>(targetLoop) * _duration;
  while (_loop > targetLoop && _active) {
    Render(Eff(_position), Eff(0), false, false);
    --_loop;
    _position = _duration;
  }
  if (_active) Render(Eff(_position), Eff(targetPos), false, false);
  _position = targetPos;
  _fresh = _position <= 0;
}

void Tween::Step(float dt) {
  if (!_active || !_playing) return;
  dt *= _timeScale;
  if (_delayLeft > 0) {
    _delayLeft -= dt;
    if (_delayLeft > 0) return;
    // Time beyond the delay goes into the tween: 0.3 left and dt 0.5 leave 0.2 to advance.
    dt = -_delayLeft;
    _delayLeft = 0;
  }
  AdvanceBy(dt);
  if (_active && _finished) Finish();
}

void Tween::Kill(bool complete) {
  if (!_active) return;
  if (complete) {
    Complete();
    return;
  }
  Deactivate();
}

// Runs through the remaining loops to the end, even when paused or still delayed, since it
// bypasses Step.
void Tween::Complete() {
  if (!_active) return;
  auto keep = shared_from_this();
  // An endless tween has no last loop, so the current one is made the last.
  if (_loops < 0) _loops = _loop + 1;
  _delayLeft = 0;
  _forceEnd = true;
  AdvanceBy(0);
  _forceEnd = false;
  if (_active) Finish();
}

// Render holds references into _items while callbacks run, so the list must not change after the
// start.
void Sequence::CheckOpen() const {
  if (_started) throw std::logic_error("A sequence can not change once it has started");
}

// The checks come before any change, so a refused tween is left as it was. The child's delay is
// folded into its start: one with delay 0.5 and length 1, appended to a 2-second sequence, starts
// at 2.5 and extends it to 3.5. The length is read here, so loops must be set beforehand.
void Sequence::Add(float at, TweenPtr tween, std::function<void()> callback) {
  CheckOpen();
  float length = 0;
  if (tween) {
    if (tween.get() == this) throw std::logic_error("A sequence can not contain itself");
    if (tween->_parent) throw std::logic_error("The tween is already in a sequence");
    if (tween->_loops < 0) throw std::logic_error("An endless tween can not be in a sequence");
    if (tween->_started) throw std::logic_error("A tween that has started can not join a sequence");
    tween->_parent = this;
    tween->_playing = false;
    at += tween->_delay;
    tween->_delay = tween->_delayLeft = 0;
    length = tween->Duration(true);
    _lastStart = at;
  }
  at = std::max(0.f, at);
  // Items stay sorted by start; those with equal starts keep the order in which they were added.
  auto pos = std::upper_bound(_items.begin(), _items.end(), at,
                              [](float a, const Item& item) { return a < item.start; });
  _items.insert(pos, Item{at, std::move(tween), std::move(callback)});
  _duration = std::max(_duration, at + length);
}

Sequence& Sequence::Append(TweenPtr tween) {
  Add(_duration, std::move(tween), nullptr);
  return *this;
}

Sequence& Sequence::Join(TweenPtr tween) {
  Add(_lastStart, std::move(tween), nullptr);
  return *this;
}

Sequence& Sequence::Insert(float at, TweenPtr tween) {
  Add(at, std::move(tween), nullptr);
  return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
  CheckOpen();
  _duration += std::max(0.f, seconds);
  return *this;
}

// Shifting each start by the same amount keeps the order, and moving _lastStart too keeps a later
// Join aligned.
Sequence& Sequence::PrependInterval(float seconds) {
  CheckOpen();
  seconds = std::max(0.f, seconds);
  for (auto& item : _items) item.start += seconds;
  _lastStart += seconds;
  _duration += seconds;
  return *this;
}

// Leaves _lastStart alone, so a following Join still lines up with the last tween.
Sequence& Sequence::AppendCallback(std::function<void()> callback) {
  Add(_duration, nullptr, std::move(callback));
  return *this;
}

Sequence& Sequence::InsertCallback(float at, std::function<void()> callback) {
  Add(at, nullptr, std::move(callback));
  return *this;
}

void Sequence::Render(float from, float to, bool fromIncluded, bool fire) {
  if (GuardExpired()) {
    KillQuietly();
    return;
  }
  auto keep = shared_from_this();
  bool forward = to >= from;
  float lo = std::min(from, to), hi = std::max(from, to);
  auto visit = [&](Item& item) {
    if (item.callback) {
      if (!fire) return;
      float t = item.start;
      // The starting edge counts only when fromIncluded is set, so adjoining steps do not fire a
      // callback twice: one at 1.0 fires in 0.9 to 1.0, but not again in 1.0 to 1.1.
      bool crossed = forward ? ((from < t || (fromIncluded && t == from)) && t <= to)
                             : (to <= t && (t < from || (fromIncluded && t == from)));
      if (crossed) item.callback();
      return;
    }
    Tween& child = *item.tween;
    if (!child._active) return;
    float length = child.Duration(true);
    if (item.start > hi || item.start + length < lo) return;
    // Without this, seeking an unstarted child to 0 would count as a forward move and start it
    // early.
    if (!forward && !child._started) return;
    child.SeekTotal(std::clamp(to - item.start, 0.f, length));
  };
  if (forward) {
    for (std::size_t i = 0; i < _items.size() && _active; ++i) visit(_items[i]);
  } else {
    // Rewinding goes from last to first, so where two children write the same property the earlier
    // one has the final say.
    for (std::size_t i = _items.size(); i-- > 0 && _active;) visit(_items[i]);
  }
}

void Tweens::Register(TweenPtr tween) { Running().push_back(std::move(tween)); }

SequencePtr Tweens::NewSequence() {
  auto s = std::make_shared<Sequence>();
  Register(s);
  return s;
}

void Tweens::Update(float dt) {
  auto& running = Running();
  // Tweens made during this pass start with the next one.
  std::size_t count = running.size();
  // The second bound matters because a callback may call KillAll, which shrinks the list during
  // the pass.
  for (std::size_t i = 0; i < count && i < running.size(); ++i) {
    // A copy, not a reference: a callback may grow the list and move its storage, or remove this
    // entry.
    TweenPtr t = running[i];
    if (t->_parent) continue;
    try {
      t->Step(dt);
    } catch (const std::exception& e) {
      // A throwing setter or callback would fail every frame: drop that tween only.
      Log::Error("A tween failed and was killed: {}", e.what());
      // OnKill is dropped so that it cannot throw again from within this handler.
      t->_onKill = nullptr;
      t->Deactivate();
    }
  }
  // Removal waits until the pass is over so the indexes above stay valid. Children of sequences go
  // too; their sequence still owns them.
  std::erase_if(running, [](const TweenPtr& t) { return !t->_active || t->_parent; });
}

// Works on a copy because callbacks may change the list. Children of sequences are not matched by
// their own target; the sequence has to be killed instead.
int Tweens::Kill(const void* target, bool complete) {
  auto snapshot = Running();
  int n = 0;
  for (auto& t : snapshot) {
    if (t->_active && !t->_parent && t->_target == target) {
      t->Kill(complete);
      ++n;
    }
  }
  return n;
}

int Tweens::Complete(const void* target) { return Kill(target, true); }

// Tweens created by callbacks during the kill are not in the copy and survive.
void Tweens::KillAll(bool complete) {
  auto snapshot = Running();
  for (auto& t : snapshot)
    if (!t->_parent) t->Kill(complete);
  std::erase_if(Running(), [](const TweenPtr& t) { return !t->_active || t->_parent; });
}

// Paused and still delayed tweens count as well, since only _active is checked.
bool Tweens::IsTweening(const void* target) {
  for (auto& t : Running())
    if (t->_active && !t->_parent && t->_target == target) return true;
  return false;
}

// A sequence counts as one, whatever number of tweens it holds.
std::size_t Tweens::ActiveCount() {
  std::size_t n = 0;
  for (auto& t : Running())
    if (t->_active && !t->_parent) ++n;
  return n;
}

}  // namespace Platform::Tweening
