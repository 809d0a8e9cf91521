#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

struct ServiceSettings;

// Analytics events: each one is appended as a JSON line {"time": UTC ms, "name": ..., "params": {...}}
// to a size-rotated file, and, when an upload address is set, queued and posted in batches as a JSON
// array. A batch that fails stays queued and goes with the next one; past kMaxQueued the oldest
// queued events are dropped (one warning per overflow). One batch is on its way at a time.
//
// The queue lives in kPendingFile as well as in memory, from the moment an event is logged until the
// server has acknowledged it, so a kill or a crash loses none: the next instance queues them again.
// The file only grows (events, and lines acknowledging the first n of them) until it is rewritten
// with the queue alone: at start, at a clean quit, when the queue empties, and past twice
// kMaxQueued lines. Queued lines that cannot be read are dropped with one warning counting them.
//
// The calls that wait for the server (Flush, LogEvent without uploadInBackground) need its answer
// to come from another thread: they are for the desktop. The destructor waits for nobody: it ends
// the upload in flight, whose events stay queued. A page's service lives as long as the page and
// only starts uploads.
class AnalyticsService {
 public:
  static constexpr std::size_t kMaxQueued = 10000;
  static constexpr const char* kEventFile = "events.jsonl";
  static constexpr const char* kPendingFile = "pending.jsonl";

  struct Options {
    std::filesystem::path folder;
    // Empty: events go to the file only.
    std::string uploadUrl;
    std::size_t batchSize = 20;
    std::uintmax_t fileMaxBytes = 1024 * 1024;
    // Rotated files kept beside the current one: events.1.jsonl is the newest.
    int fileCount = 3;
    std::chrono::seconds timeout{10};
    // LogEvent starts an upload and goes on; false: it waits for the answer (tools, tests).
    bool uploadInBackground = true;
  };
  // The settings' address, batch and file limits; the folder "Analytics" in the data folder.
  static Options OptionsFrom(const ServiceSettings& settings);

  explicit AnalyticsService(Options options);
  // Ends an upload in flight at once, then keeps what is still queued.
  ~AnalyticsService();
  AnalyticsService(const AnalyticsService&) = delete;
  AnalyticsService& operator=(const AnalyticsService&) = delete;

  // Any thread.
  void LogEvent(std::string_view name);
  void LogEvent(std::string_view name, std::string_view parameter, std::int64_t value);

  // Tries to upload everything queued now; waits for it. True when nothing is left queued.
  bool Flush();
  std::size_t QueuedCount() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> _impl;
};

}  // namespace Platform
