#include "scene/AnimationController.h"

#include <algorithm>

#include "core/Runner.h"

namespace GameCore {

AnimationController::~AnimationController() {
  for (auto& [key, handle] : _routines) Runner::StopRoutine(handle);
}

void AnimationController::Enqueue(SequencePtr seq, int dataVersion, bool blocking, bool skippable) {
  EnqueueWhen(nullptr, std::move(seq), dataVersion, blocking, skippable);
}

void AnimationController::EnqueueWhen(std::function<bool()> ready, SequencePtr seq, int dataVersion,
                                      bool blocking, bool skippable) {
  const int key = _async ? dataVersion : 0;
  if (blocking) Block();
  if (auto it = _sequences.find(key); it != _sequences.end()) {
    it->second->push_back({std::move(seq), blocking, skippable, std::move(ready)});
    return;
  }
  std::unique_ptr<Queue> queue;
  if (!_sequencesPool.empty()) {
    queue = std::move(_sequencesPool.front());
    _sequencesPool.pop_front();
  } else {
    queue = std::make_unique<Queue>();
  }
  queue->push_back({std::move(seq), blocking, skippable, std::move(ready)});
  _sequences[key] = std::move(queue);
  _routines[key] = Runner::StartRoutine(ExecuteAction(key));
}

Routine AnimationController::ExecuteAction(int version) {
  for (;;) {
    auto it = _sequences.find(version);
    if (it == _sequences.end()) co_return;
    Queue& queue = *it->second;
    if (queue.empty()) {
      _sequencesPool.push_back(std::move(it->second));
      _sequences.erase(it);
      _routines.erase(version);
      co_return;
    }
    Entry entry = std::move(queue.front());
    queue.pop_front();
    if (entry.ready && !entry.ready()) {
      // Kept at the head while it waits, where CompleteAll finds it.
      const SequencePtr held = entry.seq;
      queue.push_front({held, entry.blocking, entry.skippable, nullptr});
      const auto waiting = [this, version, held] {
        auto at = _sequences.find(version);
        return at != _sequences.end() && !at->second->empty() && at->second->front().seq == held;
      };
      const std::function<bool()> ready = std::move(entry.ready);
      co_await WaitUntil([&ready, &waiting] { return !waiting() || ready(); });
      if (!waiting()) continue;
      _sequences.find(version)->second->pop_front();
    }
    const SequencePtr& seq = entry.seq;
    if (seq) {
      seq->SetTimeScale(_timeScale);
      _currentSequences.push_back(seq);
      if (entry.skippable) {
        _skippableSequences.push_back(seq);
        if (_skippableSequences.size() == 1 && _onSkippableChanged) _onSkippableChanged(true);
      }
      seq->Play();
      co_await WaitForCompletion(seq);
      std::erase(_currentSequences, seq);
      if (std::erase(_skippableSequences, seq) > 0 && _skippableSequences.empty() && _onSkippableChanged)
        _onSkippableChanged(false);
    }
    if (entry.blocking && std::erase(_unblockedEarly, entry.seq) == 0) Unblock();
  }
}

// The listener hears only the steps from 0 to 1 and back: two overlapping blocking entries give
// one true and one false.
void AnimationController::Block() {
  if (++_blocking == 1 && _onBlockingChanged) _onBlockingChanged(true);
}

void AnimationController::Unblock() {
  if (--_blocking == 0 && _onBlockingChanged) _onBlockingChanged(false);
}

void AnimationController::CompleteAll() {
  // Completion callbacks may enqueue more: work on snapshots, and let newcomers wait their turn.
  auto current = _currentSequences;
  for (auto& seq : current)
    if (seq) seq->Complete();
  _currentSequences.clear();
  const bool skipping = !_skippableSequences.empty();
  _skippableSequences.clear();
  if (skipping && _onSkippableChanged) _onSkippableChanged(false);
  for (auto& [key, queue] : _sequences) {
    Queue waiting;
    waiting.swap(*queue);
    for (auto& [seq, blocking, skippable, ready] : waiting) {
      if (seq) seq->Complete();
      if (blocking) Unblock();
    }
  }
}

bool AnimationController::CompleteSkippable() {
  if (_skippableSequences.empty()) return false;
  // Completion callbacks may enqueue more, which then waits its turn as usual.
  auto playing = std::move(_skippableSequences);
  _skippableSequences.clear();
  if (_onSkippableChanged) _onSkippableChanged(false);
  for (auto& seq : playing) {
    // Skippable sequences always block; the routine that played it will not unblock again.
    _unblockedEarly.push_back(seq);
    Unblock();
    seq->Complete();
  }
  return true;
}

bool AnimationController::IsPlaying() const { return !_sequences.empty(); }

bool AnimationController::IsPlayingAndNotUndoing() const {
  return std::any_of(_sequences.begin(), _sequences.end(), [](const auto& kv) { return kv.first > 0; });
}

void AnimationController::SetTimeScale(float timeScale) { _timeScale = timeScale; }

}  // namespace GameCore
