#include "platform/remote/RemoteConfigService.h"

#include <future>
#include <limits>
#include <mutex>
#include <utility>

#include "platform/app/ServiceSettings.h"
#include "platform/clock/Clock.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/remote/Http.h"

namespace Platform {

namespace {

using Json::Value;
using Values = std::map<std::string, std::string>;

std::int64_t NowMs() { return Clock::Get().UtcNow().time_since_epoch().count(); }

// A JSON object whose every value is a text; anything else is refused.
std::optional<Values> ParseValues(const Value& object) {
  if (!object.is_object()) return std::nullopt;
  Values values;
  for (const auto& [key, value] : object.items()) {
    if (!value.is_string()) return std::nullopt;
    values[key] = value.get<std::string>();
  }
  return values;
}

// Null for text that is not JSON.
Value ParseOrNull(std::string_view text) {
  try {
    return Json::Parse(text);
  } catch (const Json::JsonError&) {
    return nullptr;
  }
}

std::optional<Values> ParseText(std::string_view text) { return ParseValues(ParseOrNull(text)); }

// Whether a fetch at `fetchTimeMs` is younger than `expiry` at `nowMs`. The stored time is whatever the
// file says, so the age is taken without overflow; a time after now (a clock set back) is not fresh.
bool IsFresh(std::int64_t fetchTimeMs, std::int64_t nowMs, std::chrono::seconds expiry) {
  if (fetchTimeMs > nowMs || expiry.count() <= 0) return false;
  // nowMs >= fetchTimeMs, so the difference is exact in unsigned arithmetic.
  const std::uint64_t age = static_cast<std::uint64_t>(nowMs) - static_cast<std::uint64_t>(fetchTimeMs);
  const std::uint64_t seconds = static_cast<std::uint64_t>(expiry.count());
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  const std::uint64_t limit = seconds > kMax / 1000 ? kMax : seconds * 1000;
  return age < limit;
}

// The time stays 0 when the file carries none, as in the active file.
struct Stored {
  Values values;
  std::int64_t fetchTimeMs = 0;
};

std::optional<Stored> ReadStored(const std::filesystem::path& file) {
  auto text = ReadFileBounded(file, 2 * RemoteConfigService::kMaxResponseBytes + 1024);
  if (!text) return std::nullopt;
  const Value root = ParseOrNull(*text);
  std::optional<Values> values;
  if (root.is_object() && root.contains("values")) values = ParseValues(root.at("values"));
  auto time = root.is_object() ? root.find("fetchTime") : root.end();
  // A missing time is accepted, but one that is not an integer rejects the whole file, as do
  // values that are missing or not all texts. An empty values object is valid.
  if (!values || (time != root.end() && !time->is_number_integer())) {
    Log::Warning("Remote config: ignoring unreadable file {}", file.string());
    return std::nullopt;
  }
  Stored stored{std::move(*values), 0};
  if (time != root.end()) stored.fetchTimeMs = time->get<std::int64_t>();
  return stored;
}

// Activate passes no time, because the age of the active values is not used; only a fetched set
// can expire.
bool WriteStored(const std::filesystem::path& file, const Values& values, std::optional<std::int64_t> time) {
  Value root = Value::object();
  if (time) root["fetchTime"] = *time;
  root["values"] = values;
  return AtomicWrite(file, root.dump());
}

}  // namespace

std::string_view ToString(FetchStatus status) {
  switch (status) {
    case FetchStatus::NoFetchYet:
      return "NoFetchYet";
    case FetchStatus::Pending:
      return "Pending";
    case FetchStatus::Success:
      return "Success";
    case FetchStatus::Failure:
      return "Failure";
  }
  return "Unknown";
}

struct RemoteConfigService::Impl {
  Options options;
  mutable std::mutex mutex;
  Values defaults;
  Values active;
  ValueCheck check;
  std::optional<Stored> fetched;
  FetchStatus status = FetchStatus::NoFetchYet;
  // Cleared by the destructor and read in delivered work without the mutex, so the poster must run
  // its work on the thread that destroys the service.
  bool alive = true;  // main thread only
  const std::shared_ptr<Http::Cancellation> cancellation = std::make_shared<Http::Cancellation>();

  // The stored fetch when it is younger than `expiry`.
  std::optional<Stored> Cached(std::chrono::seconds expiry) const {
    std::lock_guard lock(mutex);
    if (!fetched || !IsFresh(fetched->fetchTimeMs, NowMs(), expiry)) return std::nullopt;
    return fetched;
  }

  // Wherever the answer arrives: keeps good values in the folder. Leaves the state alone.
  std::optional<Stored> Read(const Http::Response& response) const {
    // May run on a pool thread without the mutex: it uses only the options, which stay unchanged
    // after construction.
    if (!response.Ok()) {
      Log::Warning("Remote config: fetch failed: {}", response.error);
      return std::nullopt;
    }
    auto values = ParseText(response.body);
    if (!values) {
      Log::Warning("Remote config: fetch failed: the answer is not a JSON object of texts");
      return std::nullopt;
    }
    Stored stored{std::move(*values), NowMs()};
    // A failed write does not fail the fetch; the values are still returned and used in memory.
    if (CreateFolders(options.folder))
      WriteStored(options.folder / kFetchedFile, stored.values, stored.fetchTimeMs);
    return stored;
  }

  // Asks the server; `then` gets the answer. Without a poster the call waits for it and `then` runs
  // inside it, which needs the answer to come from another thread (the desktop's pool).
  void Ask(std::function<void(Http::Response)> then) {
    Http::Request request;
    request.url = options.url;
    request.maxBytes = kMaxResponseBytes;
    request.timeout = options.timeout;
    request.cancellation = cancellation;
    if (options.post) {
      Http::Send(std::move(request), std::move(then));
      return;
    }
    // Shared because std::function needs a copyable callable and a promise cannot be copied.
    auto answer = std::make_shared<std::promise<Http::Response>>();
    auto arrived = answer->get_future();
    Http::Send(std::move(request),
               [answer](Http::Response response) { answer->set_value(std::move(response)); });
    then(arrived.get());
  }

  // A failure changes only the status: values fetched earlier stay, so Cached and Activate can
  // still use them.
  void Apply(std::optional<Stored> outcome) {
    std::lock_guard lock(mutex);
    status = outcome ? FetchStatus::Success : FetchStatus::Failure;
    if (outcome) fetched = std::move(outcome);
  }

  // Must be called without the mutex held: with no poster the work runs right here, and Apply
  // locks that mutex, which is not recursive.
  void Deliver(std::function<void()> work) {
    if (options.post)
      options.post(std::move(work));
    else
      work();
  }
};

RemoteConfigService::Options RemoteConfigService::OptionsFrom(const ServiceSettings& settings,
                                                              PostToMainThread post) {
  Options options;
  options.url = settings.remoteConfigUrl;
  options.folder = DataFolder::Get() / "RemoteConfig";
  options.post = std::move(post);
  options.timeout = std::chrono::seconds(settings.requestTimeoutSeconds);
  return options;
}

RemoteConfigService::RemoteConfigService(Options options) : _impl(std::make_shared<Impl>()) {
  _impl->options = std::move(options);
  if (auto active = ReadStored(_impl->options.folder / kActiveFile))
    _impl->active = std::move(active->values);
  _impl->fetched = ReadStored(_impl->options.folder / kFetchedFile);
}

RemoteConfigService::~RemoteConfigService() {
  // Work already posted still runs, but it sees this flag and returns without calling its
  // completion.
  _impl->alive = false;
  // Quitting must not wait on a slow server: the fetch in flight and those queued end at once.
  _impl->cancellation->Cancel();
}

void RemoteConfigService::SetDefaults(std::map<std::string, std::string> defaults) {
  std::lock_guard lock(_impl->mutex);
  _impl->defaults = std::move(defaults);
}

namespace {

// One map for the whole process, shared by every service. Unlike the service's own state it has no
// lock, so changes must not overlap with reads on another thread.
std::map<std::string, std::string>& Overrides() {
  static std::map<std::string, std::string> overrides;
  return overrides;
}

}  // namespace

void RemoteOverrides::Set(const std::string& key, std::string value) { Overrides()[key] = std::move(value); }

void RemoteOverrides::Clear() { Overrides().clear(); }

std::optional<std::string> RemoteOverrides::Find(const std::string& key) {
  auto it = Overrides().find(key);
  if (it == Overrides().end()) return std::nullopt;
  return it->second;
}

// Refers to the live map, so later Set and Clear calls show through it.
const std::map<std::string, std::string>& RemoteOverrides::All() { return Overrides(); }

std::string RemoteConfigService::GetValue(const std::string& key) const {
  // Presence decides, not content: an override set to an empty text still hides the active value.
  // A key found nowhere also gives an empty text, so callers cannot tell the two apart.
  if (auto value = RemoteOverrides::Find(key)) return *value;
  std::lock_guard lock(_impl->mutex);
  if (auto it = _impl->active.find(key); it != _impl->active.end()) return it->second;
  if (auto it = _impl->defaults.find(key); it != _impl->defaults.end()) return it->second;
  return {};
}

FetchStatus RemoteConfigService::LastFetchStatus() const {
  std::lock_guard lock(_impl->mutex);
  return _impl->status;
}

void RemoteConfigService::Fetch(std::chrono::seconds cacheExpiry,
                                std::function<void(FetchStatus)> completion) {
  {
    std::lock_guard lock(_impl->mutex);
    _impl->status = FetchStatus::Pending;
  }
  // The callbacks capture this pointer rather than the service, which may be gone when the answer
  // comes.
  auto impl = _impl;
  auto finish = [impl, completion = std::move(completion)](std::optional<Stored> outcome) mutable {
    impl->Deliver([impl, completion = std::move(completion), outcome = std::move(outcome)]() mutable {
      if (!impl->alive) return;
      impl->Apply(std::move(outcome));
      // Apply has released the mutex by now, so the completion may call GetValue or Activate.
      if (completion) completion(impl->status);
    });
  };
  // Checked before the cache, so without an address even a fresh stored fetch ends in Failure.
  if (impl->options.url.empty()) {
    Log::Warning("Remote config: fetch failed: no address configured");
    finish(std::nullopt);
    return;
  }
  // Reported as Success with its old fetch time kept, so reusing a stored fetch does not extend
  // its life.
  if (auto cached = impl->Cached(cacheExpiry)) {
    finish(std::move(cached));
    return;
  }
  // Parsing and saving happen where the answer arrives; only the change of state goes through the
  // poster.
  impl->Ask(
      [impl, finish = std::move(finish)](Http::Response response) mutable { finish(impl->Read(response)); });
}

void RemoteConfigService::SetValueCheck(ValueCheck check) {
  std::lock_guard lock(_impl->mutex);
  _impl->check = std::move(check);
}

namespace {

// Every fault the check finds in `values`, as one phrase; empty when there is none.
std::string Faults(const Values& values, const RemoteConfigService::ValueCheck& check) {
  std::string faults;
  if (!check) return faults;
  for (const auto& [key, text] : values)
    if (auto fault = check(key, text)) faults += (faults.empty() ? "" : "; ") + key + ": " + *fault;
  return faults;
}

}  // namespace

void RemoteConfigService::Activate(std::function<void(bool)> completion) {
  bool changed = false;
  {
    std::lock_guard lock(_impl->mutex);
    if (_impl->fetched && _impl->fetched->values != _impl->active) {
      if (const std::string faults = Faults(_impl->fetched->values, _impl->check); !faults.empty()) {
        Log::Warning("Remote config: the answer is refused, the values in force stay: {}", faults);
      } else {
        _impl->active = _impl->fetched->values;
        changed = true;
        if (CreateFolders(_impl->options.folder))
          WriteStored(_impl->options.folder / kActiveFile, _impl->active, std::nullopt);
      }
    }
  }
  auto impl = _impl;
  impl->Deliver([impl, changed, completion = std::move(completion)] {
    if (impl->alive && completion) completion(changed);
  });
}

}  // namespace Platform
