/*
 * Keeps the process-wide frame clock and drives the hosts and routines that depend on it. A frame
 * is one Begin, which advances the clock, then Run for Update, LateUpdate and EndOfFrame. Hosts
 * join the list in their constructor and leave it in their destructor, and both may happen while a
 * phase walks the list.
 */
#include "core/Frame.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

namespace GameCore {

namespace {

struct FrameState {
  std::uint64_t frameCount = 0;
  std::uint64_t endOfFrameCount = 0;
  double time = 0;
  double unscaledTime = 0;
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  float timeScale = 1;
  // Only stored and reported: Begin and Run don't read it, so the clock advances whenever Begin is
  // called.
  bool paused = false;

  std::vector<RoutineHost*> hosts;  // a destroyed host leaves nullptr until the next compaction
  int iteratingHosts = 0;
};

// Never destroyed: hosts owned by statics may outlive main.
FrameState& State() {
  static FrameState* state = new FrameState;
  return *state;
}

void CompactHosts() {
  FrameState& s = State();
  // Erasing would shift the entries under a running walk, so it waits; InvokeHosts compacts again
  // when its walk ends.
  if (s.iteratingHosts > 0) return;
  std::erase(s.hosts, nullptr);
}

void InvokeHosts(Callback<> RoutineHost::*callback, std::exception_ptr& firstFailure) {
  FrameState& s = State();
  // A counter, not a flag, because a callback may start a nested walk, for example through
  // SetPaused.
  ++s.iteratingHosts;
  // Uses an index and rereads the size because a callback may create a host, and the append can
  // invalidate iterators. The new host is reached in this same walk.
  for (std::size_t i = 0; i < s.hosts.size(); ++i) {
    RoutineHost* host = s.hosts[i];
    if (host == nullptr) continue;
    try {
      (host->*callback).Invoke();
    } catch (...) {
      RoutineDetail::NoteFailure(firstFailure, std::current_exception());
    }
  }
  --s.iteratingHosts;
  CompactHosts();
}

}  // namespace

void Frame::Begin(float unscaledDeltaTime) {
  if (!std::isfinite(unscaledDeltaTime) || unscaledDeltaTime < 0)
    throw std::logic_error("Frame delta time must be a finite number of at least 0");
  FrameState& s = State();
  ++s.frameCount;
  s.unscaledDeltaTime = unscaledDeltaTime;
  // With a scale of 2, a 0.5 s frame adds 1 s to time and 0.5 s to unscaledTime. A later scale
  // change shows from the next Begin.
  s.deltaTime = unscaledDeltaTime * s.timeScale;
  s.unscaledTime += unscaledDeltaTime;
  s.time += s.deltaTime;
}

void Frame::Run(FramePhase phase) {
  std::exception_ptr firstFailure;
  switch (phase) {
    case FramePhase::Update:
      InvokeHosts(&RoutineHost::OnUpdate, firstFailure);
      RoutineDetail::ResumeUpdate(firstFailure);
      break;
    case FramePhase::LateUpdate:
      InvokeHosts(&RoutineHost::OnLateUpdate, firstFailure);
      break;
    case FramePhase::EndOfFrame:
      // Raised before anything resumes, so code run in this phase reads a count that includes it.
      ++State().endOfFrameCount;
      RoutineDetail::ResumeEndOfFrame(false, firstFailure);
      RoutineDetail::ResumeEndOfFrame(true, firstFailure);
      break;
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

void Frame::SetPaused(bool paused) {
  // Set first, so IsPaused gives the new value inside the callbacks. Repeating a value runs them
  // again.
  State().paused = paused;
  std::exception_ptr firstFailure;
  InvokeHosts(paused ? &RoutineHost::OnAppPause : &RoutineHost::OnAppResume, firstFailure);
  if (firstFailure) std::rethrow_exception(firstFailure);
}

bool Frame::IsPaused() { return State().paused; }

void Frame::Step(float dt) {
  Begin(dt);
  std::exception_ptr firstFailure;
  for (FramePhase phase : {FramePhase::Update, FramePhase::LateUpdate, FramePhase::EndOfFrame}) {
    try {
      Run(phase);
    } catch (...) {
      RoutineDetail::NoteFailure(firstFailure, std::current_exception());
    }
  }
  if (firstFailure) std::rethrow_exception(firstFailure);
}

float Frame::DeltaTime() { return State().deltaTime; }
float Frame::UnscaledDeltaTime() { return State().unscaledDeltaTime; }
double Frame::Time() { return State().time; }
double Frame::UnscaledTime() { return State().unscaledTime; }
std::uint64_t Frame::FrameCount() { return State().frameCount; }
std::uint64_t Frame::EndOfFrameCount() { return State().endOfFrameCount; }
float Frame::TimeScale() { return State().timeScale; }

void Frame::SetTimeScale(float scale) {
  if (!std::isfinite(scale) || scale < 0)
    throw std::logic_error("Time scale must be a finite number of at least 0");
  State().timeScale = scale;
}

void Frame::ResetForTests() {
  // The host list is left alone, so live hosts stay registered.
  FrameState& s = State();
  s.frameCount = 0;
  s.endOfFrameCount = 0;
  s.time = 0;
  s.unscaledTime = 0;
  s.deltaTime = 0;
  s.unscaledDeltaTime = 0;
  s.timeScale = 1;
  s.paused = false;
}

RoutineHost::RoutineHost(std::string objectName) : _objectName(std::move(objectName)) {
  CompactHosts();
  State().hosts.push_back(this);
}

RoutineHost::~RoutineHost() {
  FrameState& s = State();
  // Blanking keeps indexes steady: if B of A, B, C is destroyed during A's callback, C is still
  // found at index 2.
  std::replace(s.hosts.begin(), s.hosts.end(), this, static_cast<RoutineHost*>(nullptr));
  CompactHosts();
}

}  // namespace GameCore
