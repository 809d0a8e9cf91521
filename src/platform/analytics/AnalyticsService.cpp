#include "platform/analytics/AnalyticsService.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "platform/app/ServiceSettings.h"
#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/remote/Http.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

// Events per POST, so one request stays small even after a long outage.
constexpr std::size_t kMaxPerRequest = 500;
// Lines of the queue file (events and acknowledgements) before it is rewritten with what is queued.
constexpr std::size_t kMaxPendingLines = 2 * AnalyticsService::kMaxQueued;
// The queue file is read up to this size; its bound of lines keeps it far below.
constexpr std::uintmax_t kMaxPendingBytes = 64 * kDefaultReadLimit;

std::string Rotated(int index) { return fmt::format("events.{}.jsonl", index); }

// An acknowledgement line: the first `count` events of the queue file have been delivered.
std::string AckLine(std::uint64_t count) { return fmt::format(R"({{"ack":{}}})", count); }

// What a line of the queue file holds.
struct PendingLine {
  enum Kind { Event, Ack, Unreadable } kind = Unreadable;
  std::uint64_t acked = 0;
};

PendingLine Classify(const std::string& line) {
  try {
    const Json::Value value = Json::Parse(line);
    if (value.is_object() && value.size() == 1 && value.contains("ack") && value["ack"].is_number_unsigned())
      return {PendingLine::Ack, value["ack"].get<std::uint64_t>()};
    if (value.is_object() && value.contains("name") && value["name"].is_string()) return {PendingLine::Event};
  } catch (const Json::JsonError&) {
  }
  return {};
}

// An event line; its keys in the order the event files have always had.
std::string EventLine(std::string_view name, Json::Value params) {
  const Json::Value event = {{"name", name},
                             {"params", std::move(params)},
                             {"time", Clock::Get().UtcNow().time_since_epoch().count()}};
  return Json::Dump(event);
}

}  // namespace

struct AnalyticsService::Impl {
  Options options;
  mutable std::mutex mutex;  // the queue and the files
  // Each event with its sequence number, so a finished upload removes exactly what it sent.
  std::deque<std::pair<std::uint64_t, std::string>> queue;
  std::uint64_t nextSequence = 0;
  // Events logged since the last upload attempt; a new attempt waits for a full batch.
  std::size_t sinceAttempt = 0;
  bool overflowWarned = false;
  // A chain of batches is on its way: one batch at a time, each answer sending the next.
  bool uploading = false;
  std::condition_variable uploadsDone;
  // Ends the uploads in flight at a quit; the events stay queued.
  const std::shared_ptr<Http::Cancellation> cancellation = std::make_shared<Http::Cancellation>();

  // The queue file holds every queued event until the server has it, so a kill loses none: events
  // are appended, and so are acknowledgements of the first n of its events. It is rewritten with the
  // queue alone (compacted) at start, at a clean quit, when the queue empties and past
  // kMaxPendingLines. The sequence number of its first event:
  std::uint64_t pendingBase = 0;
  std::size_t pendingLines = 0;
  // A line that could not be appended: the file no longer counts events as the queue does, so it
  // is rewritten before anything else goes into it.
  bool pendingStale = false;
  bool pendingWarned = false;
  bool eventFileWarned = false;

  fs::path PendingFile() const { return options.folder / kPendingFile; }

  void Append(const std::string& line) {
    std::lock_guard lock(mutex);
    WriteLine(line);
    if (options.uploadUrl.empty()) return;
    queue.emplace_back(nextSequence++, line);
    ++sinceAttempt;
    if (queue.size() > kMaxQueued) {
      queue.pop_front();
      if (!overflowWarned) {
        Log::Warning("Analytics: upload queue full; dropping the oldest events");
        overflowWarned = true;
      }
    }
    AddPending(line);
  }

  // The caller holds `mutex`.
  void WriteLine(const std::string& line) {
    if (!CreateFolders(options.folder)) return;
    const fs::path file = options.folder / kEventFile;
    const auto size = RegularFileSize(file);
    if (size && *size > 0 && *size + line.size() + 1 > options.fileMaxBytes) Rotate();
    std::string why;
    if (AppendToFile(file, line + "\n", why)) {
      eventFileWarned = false;
    } else if (!eventFileWarned) {
      Log::Warning("Analytics: {} is not written, the events go on without it: {}", file.string(), why);
      eventFileWarned = true;
    }
  }

  void Rotate() {
    std::error_code ec;
    fs::remove(options.folder / Rotated(options.fileCount), ec);
    for (int i = options.fileCount - 1; i >= 1; --i)
      fs::rename(options.folder / Rotated(i), options.folder / Rotated(i + 1), ec);
    fs::rename(options.folder / kEventFile, options.folder / Rotated(1), ec);
  }

  // The caller holds `mutex`; the event is queued already.
  void AddPending(const std::string& line) {
    if (pendingStale || pendingLines >= kMaxPendingLines) {
      CompactPending();
      return;
    }
    AppendPending(line);
  }

  // The caller holds `mutex`: the events up to sequence `last` are delivered.
  void Acknowledge(std::uint64_t last) {
    if (queue.empty()) {
      CompactPending();
      return;
    }
    if (pendingStale || last < pendingBase) return;
    AppendPending(AckLine(last - pendingBase + 1));
  }

  // The caller holds `mutex`.
  void AppendPending(const std::string& line) {
    if (!CreateFolders(options.folder)) {
      NotePendingFailure("its folder cannot be made");
      return;
    }
    std::string why;
    if (!AppendToFile(PendingFile(), line + "\n", why)) {
      NotePendingFailure(why);
      return;
    }
    ++pendingLines;
  }

  // The caller holds `mutex`. Rewrites the queue file with the queue alone, or removes it when the
  // queue is empty.
  void CompactPending() {
    pendingBase = queue.empty() ? nextSequence : queue.front().first;
    if (queue.empty()) {
      pendingLines = 0;
      pendingStale = !DeleteFile(PendingFile());
      return;
    }
    if (!CreateFolders(options.folder)) {
      NotePendingFailure("its folder cannot be made");
      return;
    }
    std::string text;
    for (const auto& [sequence, line] : queue) text += line + "\n";
    // No fsync: a kill leaves the page cache to the system; only the rename must be whole.
    if (!AtomicWrite(PendingFile(), text, false)) {
      pendingStale = true;
      return;
    }
    pendingLines = queue.size();
    pendingStale = false;
    pendingWarned = false;
  }

  void NotePendingFailure(const std::string& why) {
    pendingStale = true;
    if (pendingWarned) return;
    Log::Warning("Analytics: {} cannot keep the queued events: {}", PendingFile().string(), why);
    pendingWarned = true;
  }

  // Reads the queue a previous run left: its events less the acknowledged ones, the newest
  // kMaxQueued of them. Then rewrites it, so that sequence numbers start afresh.
  void LoadPending() {
    auto read = ReadFileWithin(PendingFile(), kMaxPendingBytes);
    if (!read.bytes) {
      if (read.failure != ReadFailure::Missing)
        Log::Warning("Analytics: the queued events are lost: {}", read.description);
      return;
    }
    std::vector<std::string> events;
    std::size_t unreadable = 0;
    std::uint64_t acked = 0;
    std::istringstream lines(*read.bytes);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      const PendingLine kind = Classify(line);
      if (kind.kind == PendingLine::Ack) {
        acked = std::max(acked, kind.acked);
        continue;
      }
      // An unreadable line held an event when it was written: it counts in the acknowledgements.
      events.push_back(kind.kind == PendingLine::Event ? std::move(line) : std::string());
    }
    for (std::size_t i = static_cast<std::size_t>(std::min<std::uint64_t>(acked, events.size()));
         i < events.size(); ++i) {
      if (events[i].empty()) {
        ++unreadable;
        continue;
      }
      queue.emplace_back(nextSequence++, std::move(events[i]));
    }
    if (unreadable > 0)
      Log::Warning("Analytics: {} unreadable queued events in {} are dropped", unreadable,
                   PendingFile().string());
    while (queue.size() > kMaxQueued) queue.pop_front();
    sinceAttempt = queue.size();
    CompactPending();
  }

  // Starts posting what is queued unless a chain is on its way already. The chain goes on until the
  // queue is empty or a batch fails, which stays queued for the next attempt.
  void StartUpload(const std::shared_ptr<Impl>& self) {
    {
      std::lock_guard lock(mutex);
      if (uploading) return;
      uploading = true;
    }
    SendNext(self);
  }

  void SendNext(const std::shared_ptr<Impl>& self) {
    Http::Request request;
    request.method = "POST";
    request.url = options.uploadUrl;
    request.timeout = options.timeout;
    request.cancellation = cancellation;
    std::uint64_t last = 0;
    {
      std::lock_guard lock(mutex);
      if (queue.empty()) {
        EndUploads();
        return;
      }
      const std::size_t n = std::min(queue.size(), kMaxPerRequest);
      request.body = "[";
      for (std::size_t i = 0; i < n; ++i) request.body += (i ? "," : "") + queue[i].second;
      request.body += "]";
      last = queue[n - 1].first;
    }
    Http::Send(std::move(request), [self, last](const Http::Response& response) {
      if (!response.Ok()) {
        Log::Warning("Analytics: upload failed, kept for the next batch: {}", response.error);
        std::lock_guard lock(self->mutex);
        self->EndUploads();
        return;
      }
      {
        std::lock_guard lock(self->mutex);
        // An overflow meanwhile may already have dropped some of them.
        while (!self->queue.empty() && self->queue.front().first <= last) self->queue.pop_front();
        self->overflowWarned = false;
        self->Acknowledge(last);
      }
      self->SendNext(self);
    });
  }

  // The caller holds `mutex`.
  void EndUploads() {
    uploading = false;
    uploadsDone.notify_all();
  }

  // Needs the answers to come from another thread: the desktop's pool.
  void WaitForUploads() {
    std::unique_lock lock(mutex);
    uploadsDone.wait(lock, [this] { return !uploading; });
  }

  void MaybeUpload(const std::shared_ptr<Impl>& self) {
    {
      std::lock_guard lock(mutex);
      if (options.uploadUrl.empty() || sinceAttempt < options.batchSize || uploading) return;
      sinceAttempt = 0;
    }
    StartUpload(self);
    if (!options.uploadInBackground) WaitForUploads();
  }
};

AnalyticsService::Options AnalyticsService::OptionsFrom(const ServiceSettings& settings) {
  Options options;
  options.folder = DataFolder::Get() / "Analytics";
  options.uploadUrl = settings.analyticsUploadUrl;
  options.batchSize = static_cast<std::size_t>(settings.analyticsBatchSize);
  options.fileMaxBytes = static_cast<std::uintmax_t>(settings.analyticsFileMaxBytes);
  options.fileCount = settings.analyticsFileCount;
  options.timeout = std::chrono::seconds(settings.requestTimeoutSeconds);
  return options;
}

AnalyticsService::AnalyticsService(Options options) : _impl(std::make_shared<Impl>()) {
  if (options.batchSize == 0) options.batchSize = 1;
  if (options.fileCount < 1) options.fileCount = 1;
  _impl->options = std::move(options);
  std::lock_guard lock(_impl->mutex);
  _impl->LoadPending();
}

AnalyticsService::~AnalyticsService() {
  // Quitting must not wait on a slow server: the upload in flight ends at once and stays queued.
  _impl->cancellation->Cancel();
  _impl->WaitForUploads();
  std::lock_guard lock(_impl->mutex);
  _impl->CompactPending();
}

void AnalyticsService::LogEvent(std::string_view name) {
  _impl->Append(EventLine(name, Json::Value::object()));
  _impl->MaybeUpload(_impl);
}

void AnalyticsService::LogEvent(std::string_view name, std::string_view parameter, std::int64_t value) {
  Json::Value params = Json::Value::object();
  params[std::string(parameter)] = value;
  _impl->Append(EventLine(name, std::move(params)));
  _impl->MaybeUpload(_impl);
}

bool AnalyticsService::Flush() {
  _impl->WaitForUploads();
  if (_impl->options.uploadUrl.empty()) return true;
  _impl->StartUpload(_impl);
  _impl->WaitForUploads();
  std::lock_guard lock(_impl->mutex);
  return _impl->queue.empty();
}

std::size_t AnalyticsService::QueuedCount() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->queue.size();
}

}  // namespace Platform
