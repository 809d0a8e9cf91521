#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/Routine.h"
#include "platform/tween/Tween.h"

namespace GameCore {

// Plays tween sequences strictly one after another per key, so that the animations of one turn
// never overlap. Sequences must come from Tweens::NewSequence() and must not be playing yet: the
// queue decides when each one plays. Main thread only; the routines run on the Runner.
class AnimationController {
 public:
  using SequencePtr = Platform::Tweening::SequencePtr;
  struct Entry {
    SequencePtr seq;
    bool blocking = false;
    bool skippable = false;
    // Until it holds, the sequence waits at the head of its queue.
    std::function<bool()> ready;
  };
  using Queue = std::deque<Entry>;

  AnimationController() = default;
  // Stops the routines it started: they refer to this object.
  ~AnimationController();
  AnimationController(const AnimationController&) = delete;
  AnimationController& operator=(const AnimationController&) = delete;

  // Appends to the key's queue; an idle key starts playing `seq` before this returns. A blocking
  // sequence holds the queue blocked from this call until it has finished. A skippable one may be
  // jumped to its end by CompleteSkippable() while it plays.
  void Enqueue(SequencePtr seq, int dataVersion, bool blocking = false, bool skippable = false);
  // As Enqueue; when its turn comes the sequence waits, holding the queue, until `ready()` holds.
  void EnqueueWhen(std::function<bool()> ready, SequencePtr seq, int dataVersion, bool blocking = false,
                   bool skippable = false);
  // Jumps every playing and waiting sequence to its end, in queue order, and empties the queues.
  void CompleteAll();
  // Jumps the playing sequences that were enqueued as skippable to their end; false when none plays.
  // They stop blocking at once, so IsBlocking() then tells whether anything else still holds the board.
  bool CompleteSkippable();
  // True while a sequence that a tap may skip plays.
  bool IsSkippablePlaying() const { return !_skippableSequences.empty(); }
  // Told when IsSkippablePlaying() changes.
  void SetOnSkippableChanged(std::function<void(bool)> listener) {
    _onSkippableChanged = std::move(listener);
  }
  bool IsPlaying() const;
  // True while a key above 0 is playing (keys 0 and below count as undoing).
  bool IsPlayingAndNotUndoing() const;
  // For sequences that start afterwards.
  void SetTimeScale(float timeScale);
  // True while any blocking sequence waits or plays: the gaps between queued sequences included.
  bool IsBlocking() const { return _blocking > 0; }
  // Told when IsBlocking() changes.
  void SetOnBlockingChanged(std::function<void(bool)> listener) { _onBlockingChanged = std::move(listener); }

  bool Async() const { return _async; }
  void SetAsync(bool async) { _async = async; }

  // For tests and diagnostics.
  std::size_t PoolSize() const { return _sequencesPool.size(); }
  const std::vector<SequencePtr>& CurrentSequences() const { return _currentSequences; }

 private:
  Routine ExecuteAction(int version);
  void Block();
  void Unblock();

  std::map<int, std::unique_ptr<Queue>> _sequences;
  std::deque<std::unique_ptr<Queue>> _sequencesPool;
  std::vector<SequencePtr> _currentSequences;
  std::vector<SequencePtr> _skippableSequences;
  // Skipped sequences that no longer block, though their routine has not moved on yet.
  std::vector<SequencePtr> _unblockedEarly;
  float _timeScale = 1;
  bool _async = false;
  std::map<int, RoutineHandle> _routines;
  int _blocking = 0;
  std::function<void(bool)> _onBlockingChanged;
  std::function<void(bool)> _onSkippableChanged;
};

}  // namespace GameCore
