#include "platform/fs/BackgroundWriter.h"

#include <algorithm>
#include <utility>

#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/WebStorage.h"
#endif

namespace Platform {

bool BackgroundWriter::OnDisk(const Job& job) {
  if (job.remove) return DeleteFile(job.path);
  // A folder that cannot be made fails the write, which warns once per file however often it fails.
  (void)CreateFolders(job.path.parent_path());
  return AtomicWrite(job.path, job.bytes, job.fsync);
}

#ifdef __EMSCRIPTEN__
// A browser page has no thread for it: each job is done when it is handed over, in memory, and the
// data folder is then copied to the browser's storage.
BackgroundWriter::BackgroundWriter(Perform perform) : _perform(std::move(perform)) {}

BackgroundWriter::~BackgroundWriter() = default;

void BackgroundWriter::Queue(Job job) {
  _queue.push_back(std::move(job));
  if (_busy) return;  // a job's own logging or failure handing over more: done in this loop
  _busy = true;
  while (!_queue.empty()) {
    Job next = std::move(_queue.front());
    _queue.pop_front();
    bool ok = false;
    try {
      ok = _perform(next);
    } catch (const std::exception& error) {
      Log::Warning("File {} was not written: {}", next.path.string(), error.what());
    }
    if (!ok) ++_failures;
  }
  _busy = false;
  Web::SyncDataFolder();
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
  Queue({path, std::move(bytes), fsync, false});
}

void BackgroundWriter::Delete(const std::filesystem::path& path) { Queue({path, {}, false, true}); }

#ifndef __EMSCRIPTEN__
void BackgroundWriter::Queue(Job job) {
  {
    std::lock_guard lock(_mutex);
    std::erase_if(_queue, [&](const Job& queued) { return queued.path == job.path; });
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
