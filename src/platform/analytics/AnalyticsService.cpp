#include "platform/analytics/AnalyticsService.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fstream>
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

std::string Rotated(int index) { return fmt::format("events.{}.jsonl", index); }

bool IsJson(const std::string& line) {
  try {
    Json::Parse(line);
    return true;
  } catch (const Json::JsonError&) {
    return false;
  }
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
  mutable std::mutex mutex;  // the queue and the file
  // Each event with its sequence number, so a finished upload removes exactly what it sent.
  std::deque<std::pair<std::uint64_t, std::string>> queue;
  std::uint64_t nextSequence = 0;
  // Events logged since the last upload attempt; a new attempt waits for a full batch.
  std::size_t sinceAttempt = 0;
  bool overflowWarned = false;
  // A chain of batches is on its way: one batch at a time, each answer sending the next.
  bool uploading = false;
  std::condition_variable uploadsDone;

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
  }

  // The caller holds `mutex`.
  void WriteLine(const std::string& line) {
    if (!CreateFolders(options.folder)) return;
    fs::path file = options.folder / kEventFile;
    std::error_code ec;
    auto size = fs::file_size(file, ec);
    if (!ec && size + line.size() + 1 > options.fileMaxBytes && size > 0) Rotate();
    std::ofstream out(file, std::ios::app | std::ios::binary);
    out << line << '\n';
    if (!out) Log::Warning("Analytics: cannot write {}", file.string());
  }

  void Rotate() {
    std::error_code ec;
    fs::remove(options.folder / Rotated(options.fileCount), ec);
    for (int i = options.fileCount - 1; i >= 1; --i)
      fs::rename(options.folder / Rotated(i), options.folder / Rotated(i + 1), ec);
    fs::rename(options.folder / kEventFile, options.folder / Rotated(1), ec);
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
  fs::path pending = _impl->options.folder / kPendingFile;
  if (auto text = ReadFileBounded(pending, 64 * kDefaultReadLimit)) {
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      if (IsJson(line)) _impl->queue.emplace_back(_impl->nextSequence++, line);
    }
    while (_impl->queue.size() > kMaxQueued) _impl->queue.pop_front();
    _impl->sinceAttempt = _impl->queue.size();
    DeleteFile(pending);
  }
}

AnalyticsService::~AnalyticsService() {
  _impl->WaitForUploads();
  std::lock_guard lock(_impl->mutex);
  if (_impl->queue.empty() || !CreateFolders(_impl->options.folder)) return;
  std::string text;
  for (const auto& [sequence, line] : _impl->queue) text += line + "\n";
  AtomicWrite(_impl->options.folder / kPendingFile, text);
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
