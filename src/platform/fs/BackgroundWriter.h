#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Platform {

// Owns the saves of the running game, so that no frame waits on the disk: the caller hands over the
// finished bytes and goes on, one thread writes them in order, each file through AtomicWrite. A newer
// snapshot of a file takes the place of one still queued (it moves to the back, so the files still
// change in the order they were last handed over).
class BackgroundWriter {
 public:
  struct Job {
    std::filesystem::path path;
    std::string bytes;
    bool fsync = true;
    bool remove = false;
    // Files that reach the disk together through a journal at `path` (see Group).
    std::vector<Job> together;
  };
  // Does one job; true when it succeeded. Tests stand in for the disk with one of their own.
  using Perform = std::function<bool(const Job&)>;
  // The job on disk: an atomic write (making the folder first), or the removal of the file.
  static bool OnDisk(const Job& job);

  explicit BackgroundWriter(Perform perform = OnDisk);
  // Writes everything still queued, then stops.
  ~BackgroundWriter();
  BackgroundWriter(const BackgroundWriter&) = delete;
  BackgroundWriter& operator=(const BackgroundWriter&) = delete;

  // Any thread; returns at once.
  void Write(const std::filesystem::path& path, std::string bytes, bool fsync = true);
  // Removes the file once everything handed over before it is written.
  void Delete(const std::filesystem::path& path);
  // Waits until everything handed over so far is done. False when any write or removal since the
  // last flush failed (each failure is also logged, naming the file).
  bool Flush();

  // The process-wide writer, started on first use.
  static BackgroundWriter& Shared();

  // What this thread hands over while a group is open reaches the disk together: after a crash at
  // any instant, all of it or none (through a journal the next start finishes). For a payment and
  // what it buys. Groups nest; the outermost one hands everything over when it closes.
  class Group {
   public:
    explicit Group(BackgroundWriter& writer);
    ~Group();
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

   private:
    BackgroundWriter& _writer;
  };

 private:
  void Queue(Job job);
  // Collects the job when this thread has a group open.
  bool Grouped(Job& job);
  void Loop();

  std::mutex _mutex;
  Perform _perform;
  std::condition_variable _wake;
  std::condition_variable _done;
  std::deque<Job> _queue;
  bool _busy = false;
  bool _stopping = false;
  std::size_t _failures = 0;
  std::thread::id _groupThread;
  int _groupDepth = 0;
  std::vector<Job> _grouped;
  std::thread _thread;
};

}  // namespace Platform
