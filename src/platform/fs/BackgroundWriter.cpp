#include "platform/fs/BackgroundWriter.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/fs/FileSystem.h"
#include "platform/fs/Journal.h"
#include "platform/log/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"
#endif

namespace Platform {

namespace {

// The deepest folder holding every one of the paths; empty when they share none.
std::filesystem::path CommonFolder(const std::vector<BackgroundWriter::Job>& jobs) {
  std::filesystem::path common = jobs.front().path.lexically_normal().parent_path();
  for (const auto& job : jobs) {
    const auto folder = job.path.lexically_normal().parent_path();
    std::filesystem::path shared;
    for (auto a = common.begin(), b = folder.begin(); a != common.end() && b != folder.end() && *a == *b;
         ++a, ++b)
      shared /= *a;
    common = shared;
  }
  return common;
}

}  // namespace

bool BackgroundWriter::OnDisk(const Job& job) {
  if (!job.together.empty()) {
    std::vector<Journal::Entry> entries;
    const auto folder = job.path.parent_path();
    for (const Job& part : job.together)
      entries.push_back({part.path.lexically_normal().lexically_relative(folder), part.bytes, part.remove});
    return Journal::Commit(folder, entries);
  }
  return SetFile(job.path, job.bytes, job.remove, job.fsync);
}

#ifdef __EMSCRIPTEN__
// A browser page has no thread for it: each job is done when it is handed over, in memory, and the
// files it wrote are then stored in the browser's storage, so a tab that dies next keeps them.
BackgroundWriter::BackgroundWriter(Perform perform) : _perform(std::move(perform)) {}

BackgroundWriter::~BackgroundWriter() = default;

void BackgroundWriter::Queue(Job job) {
  _queue.push_back(std::move(job));
  if (_busy) return;  // a job's own logging or failure handing over more: done in this loop
  _busy = true;
  std::vector<std::filesystem::path> written;
  while (!_queue.empty()) {
    Job next = std::move(_queue.front());
    _queue.pop_front();
    written.push_back(next.path);
    for (const Job& part : next.together) written.push_back(part.path);
    bool ok = false;
    try {
      ok = _perform(next);
    } catch (const std::exception& error) {
      Log::Warning("File {} was not written: {}", next.path.string(), error.what());
    }
    if (!ok) ++_failures;
  }
  _busy = false;
  Web::StoreFiles(written);
}

bool BackgroundWriter::Flush() {
  bool ok = _failures == 0;
  _failures = 0;
  return ok;
}
#else
BackgroundWriter::BackgroundWriter(Perform perform)
    : _perform(std::move(perform)), _thread([this] { Loop(); }) {}

BackgroundWriter::~BackgroundWriter() {
  {
    std::lock_guard lock(_mutex);
    _stopping = true;
  }
  _wake.notify_all();
  _thread.join();
}
#endif

void BackgroundWriter::Write(const std::filesystem::path& path, std::string bytes, bool fsync) {
  Job job{path, std::move(bytes), fsync, false, {}};
  if (!Grouped(job)) Queue(std::move(job));
}

void BackgroundWriter::Delete(const std::filesystem::path& path) {
  Job job{path, {}, false, true, {}};
  if (!Grouped(job)) Queue(std::move(job));
}

bool BackgroundWriter::Grouped(Job& job) {
  std::lock_guard lock(_mutex);
  if (_groupDepth == 0 || _groupThread != std::this_thread::get_id()) return false;
  std::erase_if(_grouped, [&](const Job& held) { return held.path == job.path; });
  _grouped.push_back(std::move(job));
  return true;
}

BackgroundWriter::Group::Group(BackgroundWriter& writer) : _writer(writer) {
  std::lock_guard lock(_writer._mutex);
  // Another thread's group would take this thread's saves: groups belong to one thread at a time.
  if (_writer._groupDepth > 0 && _writer._groupThread != std::this_thread::get_id())
    throw std::logic_error("A save group is open on another thread");
  _writer._groupThread = std::this_thread::get_id();
  ++_writer._groupDepth;
}

BackgroundWriter::Group::~Group() {
  std::vector<Job> jobs;
  {
    std::lock_guard lock(_writer._mutex);
    if (--_writer._groupDepth > 0) return;
    jobs.swap(_writer._grouped);
  }
  if (jobs.empty()) return;
  if (jobs.size() == 1) {
    _writer.Queue(std::move(jobs.front()));
    return;
  }
  const auto folder = CommonFolder(jobs);
  if (folder.empty()) {
    Log::Warning("Saves in unrelated folders are written one by one");
    for (auto& job : jobs) _writer.Queue(std::move(job));
    return;
  }
  _writer.Queue({folder / Journal::kFileName, {}, true, false, std::move(jobs)});
}

#ifndef __EMSCRIPTEN__
void BackgroundWriter::Queue(Job job) {
  {
    std::lock_guard lock(_mutex);
    // A group is never replaced: a later one need not hold all of its files.
    if (job.together.empty())
      std::erase_if(_queue,
                    [&](const Job& queued) { return queued.together.empty() && queued.path == job.path; });
    _queue.push_back(std::move(job));
  }
  _wake.notify_one();
}

bool BackgroundWriter::Flush() {
  std::unique_lock lock(_mutex);
  _done.wait(lock, [this] { return _queue.empty() && !_busy; });
  bool ok = _failures == 0;
  _failures = 0;
  return ok;
}

void BackgroundWriter::Loop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
    if (_queue.empty()) return;  // stopping, and everything is written
    Job job = std::move(_queue.front());
    _queue.pop_front();
    _busy = true;
    lock.unlock();
    bool ok = false;
    try {
      ok = _perform(job);
    } catch (const std::exception& error) {
      Log::Warning("File {} was not written: {}", job.path.string(), error.what());
    }
    lock.lock();
    _busy = false;
    if (!ok) ++_failures;
    if (_queue.empty()) _done.notify_all();
  }
}
#endif

BackgroundWriter& BackgroundWriter::Shared() {
  static BackgroundWriter writer;
  return writer;
}

}  // namespace Platform
