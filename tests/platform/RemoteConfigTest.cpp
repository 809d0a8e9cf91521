#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/clock/Clock.h"
#include "platform/remote/Http.h"
#include "platform/remote/RemoteConfigService.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Platform::FetchStatus;
using Platform::RemoteConfigService;
using Platform::Http::LoopbackServer;

namespace {

// Each test gets its own server, folder and request counter. The counter tells an answer taken
// from storage from one that went over the network.
class RemoteConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _server.Handle("GET", "/config", [this](const LoopbackServer::Request&) {
      ++requests;
      // The lock is held while the reply is copied into the return value, so Serve can't change
      // the body halfway through.
      std::lock_guard lock(_mutex);
      return reply;
    });
    // The route is registered before the server starts. A fatal failure here makes gtest skip the
    // test body, so no test runs without a server.
    ASSERT_GT(_server.Start(), 0);
  }
  // Puts the real clock back after a test that installed a fake one, since the clock is shared by
  // the whole process.
  void TearDown() override { Platform::Clock::Reset(); }

  void Serve(int status, std::string body) {
    std::lock_guard lock(_mutex);
    reply = {status, std::move(body), "application/json"};
  }

  // Without a poster the fetch runs inside the call, which keeps these tests step by step.
  std::unique_ptr<RemoteConfigService> Make(std::string url = "") {
    RemoteConfigService::Options options;
    options.url = url.empty() ? _server.Url("/config") : url;
    // The same folder for every service of one test, so a later Make finds what an earlier service
    // stored.
    options.folder = _dir / "RemoteConfig";
    options.timeout = 2s;
    auto service = std::make_unique<RemoteConfigService>(options);
    // The reply below overrides "a", leaves out "b" and adds "c", which has no default, so the
    // three keys cover each way of mixing defaults with remote values.
    service->SetDefaults({{"a", "default a"}, {"b", "default b"}});
    return service;
  }

  // The callback writes to a local by reference, so use this with services that complete inside
  // the call. If the callback did not run, the empty optional fails both checks and Pending is
  // returned.
  static FetchStatus Fetch(RemoteConfigService& service, std::chrono::seconds expiry) {
    std::optional<FetchStatus> status;
    service.Fetch(expiry, [&](FetchStatus s) { status = s; });
    EXPECT_TRUE(status.has_value());
    EXPECT_EQ(status, service.LastFetchStatus());
    return status.value_or(FetchStatus::Pending);
  }

  // Returns whether activating changed anything. Like Fetch, it needs the callback to run before
  // the call returns.
  static bool Activate(RemoteConfigService& service) {
    std::optional<bool> changed;
    service.Activate([&](bool c) { changed = c; });
    EXPECT_TRUE(changed.has_value());
    return changed.value_or(false);
  }

  std::atomic<int> requests{0};
  LoopbackServer::Reply reply{200, R"({"a":"remote a","c":"remote c"})", "application/json"};
  TestSupport::TempDir _dir;
  LoopbackServer _server;
  std::mutex _mutex;
};

TEST_F(RemoteConfigTest, FetchedValuesBecomeCurrentOnlyWhenActivated) {
  auto service = Make();
  EXPECT_EQ(service->LastFetchStatus(), FetchStatus::NoFetchYet);
  EXPECT_EQ(service->GetValue("a"), "default a");

  EXPECT_EQ(Fetch(*service, 0s), FetchStatus::Success);
  EXPECT_EQ(requests, 1);
  // A successful fetch alone must not change what the game reads.
  EXPECT_EQ(service->GetValue("a"), "default a");

  EXPECT_TRUE(Activate(*service));
  EXPECT_EQ(service->GetValue("a"), "remote a");
  EXPECT_EQ(service->GetValue("b"), "default b");
  EXPECT_EQ(service->GetValue("c"), "remote c");
  EXPECT_EQ(service->GetValue("unknown"), "");
  EXPECT_EQ(service->GetValue("A"), "");  // keys are exact
  EXPECT_FALSE(Activate(*service));       // nothing new
}

TEST_F(RemoteConfigTest, AFetchWithinTheExpiryIsServedWithoutARequest) {
  // A fixed start time, installed before any service exists, so that the age of the stored fetch
  // depends on Advance and not on the real time.
  auto clock = std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::hours(24 * 365 * 50)});
  Platform::Clock::Set(clock);
  // This service is gone at the end of the statement without having activated anything; its fetch
  // lives on in the folder.
  EXPECT_EQ(Fetch(*Make(), 6h), FetchStatus::Success);
  EXPECT_EQ(requests, 1);

  Serve(200, R"({"a":"newer"})");
  auto later = Make();  // a new launch reads the stored fetch
  clock->Advance(5 * 3600);
  EXPECT_EQ(Fetch(*later, 6h), FetchStatus::Success);
  EXPECT_EQ(requests, 1);
  // There is something to activate although no request was made: the stored "remote a", not the
  // "newer" the server would now give.
  EXPECT_TRUE(Activate(*later));
  EXPECT_EQ(later->GetValue("a"), "remote a");

  // 5 h and 2 h make 7 h since the first request, past the 6 h expiry, so the server is asked
  // again.
  clock->Advance(2 * 3600);  // now older than the expiry
  EXPECT_EQ(Fetch(*later, 6h), FetchStatus::Success);
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(Fetch(*later, 0s), FetchStatus::Success);  // no expiry: always asks
  EXPECT_EQ(requests, 3);
  Activate(*later);
  EXPECT_EQ(later->GetValue("a"), "newer");
}

TEST_F(RemoteConfigTest, BadAnswersFailAndActivateNothing) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  // The wrapping adds 8 bytes to a text already at the limit. The body is well-formed, so its size
  // is the one thing wrong with it.
  const std::string big = R"({"a":")" + std::string(RemoteConfigService::kMaxResponseBytes, 'x') + R"("})";
  const Case cases[] = {
      {"server error", 500, R"({"a":"from a 500"})"},
      {"malformed", 200, R"({"a": "unterminated)"},
      {"not an object", 200, R"(["a","b"])"},
      {"value not a text", 200, R"({"a":1})"},
      {"too large", 200, big},
      {"not found", 404, R"({"a":"x"})"},
  };
  // A good set is made current first, so each bad answer has something it could wrongly replace.
  auto service = Make();
  ASSERT_EQ(Fetch(*service, 0s), FetchStatus::Success);
  ASSERT_TRUE(Activate(*service));
  // Capturing starts after the good fetch, and the count at the end expects one warning for each
  // of the six cases.
  TestSupport::LogCapture log;
  for (const auto& c : cases) {
    Serve(c.status, c.body);
    EXPECT_EQ(Fetch(*service, 0s), FetchStatus::Failure) << c.name;
    EXPECT_FALSE(Activate(*service)) << c.name;
    EXPECT_EQ(service->GetValue("a"), "remote a") << c.name;
  }
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "Remote config: fetch failed"), 6);
}

// A value its reader can not use refuses the whole answer: nothing of it is activated, and one
// warning names the keys.
TEST_F(RemoteConfigTest, AnAnswerWithAValueItsReaderRefusesIsNotActivated) {
  auto service = Make();
  service->SetValueCheck([](const std::string& key, const std::string& text) -> std::optional<std::string> {
    if (key == "a" || key == "c") {
      if (text.starts_with("remote")) return std::nullopt;
      return "expected remote …, found " + text;
    }
    return std::nullopt;
  });
  Serve(200, R"({"a":"remote a","b":"remote b","c":"garbage","d":"anything"})");
  TestSupport::LogCapture log;
  EXPECT_EQ(Fetch(*service, 0s), FetchStatus::Success);
  EXPECT_FALSE(Activate(*service));
  EXPECT_EQ(service->GetValue("a"), "default a");
  EXPECT_EQ(service->GetValue("b"), "default b");
  EXPECT_EQ(service->GetValue("d"), "");
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning), 1);
  EXPECT_TRUE(log.Contains("c: expected remote …, found garbage"));
  EXPECT_FALSE(std::filesystem::exists(_dir / "RemoteConfig" / RemoteConfigService::kActiveFile));

  // The corrected answer goes in whole.
  Serve(200, R"({"a":"remote a","c":"remote c","d":"anything"})");
  EXPECT_EQ(Fetch(*service, 0s), FetchStatus::Success);
  EXPECT_TRUE(Activate(*service));
  EXPECT_EQ(service->GetValue("c"), "remote c");
  EXPECT_EQ(service->GetValue("d"), "anything");
}

// A stored fetch time at either end of its range is simply not fresh: the server is asked.
TEST_F(RemoteConfigTest, AStoredFetchTimeAtTheLimitsIsOutOfDate) {
  const std::int64_t limits[] = {std::numeric_limits<std::int64_t>::min(),
                                 std::numeric_limits<std::int64_t>::min() + 1,
                                 std::numeric_limits<std::int64_t>::max()};
  std::filesystem::create_directories(_dir / "RemoteConfig");
  int asked = 0;
  for (const std::int64_t time : limits) {
    TestSupport::WriteFile(_dir / "RemoteConfig" / RemoteConfigService::kFetchedFile,
                           R"({"fetchTime":)" + std::to_string(time) + R"(,"values":{"a":"stored"}})");
    auto service = Make();
    for (const auto expiry : {6h, std::chrono::hours(std::numeric_limits<std::int32_t>::max())}) {
      EXPECT_EQ(Fetch(*service, expiry), FetchStatus::Success) << time;
      EXPECT_EQ(requests, ++asked) << time;
      TestSupport::WriteFile(_dir / "RemoteConfig" / RemoteConfigService::kFetchedFile,
                             R"({"fetchTime":)" + std::to_string(time) + R"(,"values":{"a":"stored"}})");
      service = Make();
    }
  }
}

TEST_F(RemoteConfigTest, NoServerOrNoAddressFails) {
  // The address is taken before the server stops, so the request goes to a port where nothing
  // answers any more.
  std::string url = _server.Url("/config");
  _server.Stop();
  TestSupport::LogCapture log;
  EXPECT_EQ(Fetch(*Make(url), 0s), FetchStatus::Failure);

  // Built by hand because Make replaces an empty address with the server's own.
  RemoteConfigService::Options options;
  options.folder = _dir / "RemoteConfig";
  RemoteConfigService offline(options);
  EXPECT_EQ(Fetch(offline, 0s), FetchStatus::Failure);
  EXPECT_TRUE(log.Contains("Remote config: fetch failed: no address configured"));
  EXPECT_EQ(requests, 0);
}

TEST_F(RemoteConfigTest, ActivatedValuesSurviveARestart) {
  {
    auto service = Make();
    Fetch(*service, 0s);
    Activate(*service);
  }
  // With the server down and the first service destroyed, "remote a" can come from the folder
  // alone. "b" comes from the defaults, which Make sets again.
  _server.Stop();
  auto restarted = Make();
  EXPECT_EQ(restarted->GetValue("a"), "remote a");
  EXPECT_EQ(restarted->GetValue("b"), "default b");
}

TEST_F(RemoteConfigTest, AnUnreadableStoredFileIsIgnored) {
  std::filesystem::create_directories(_dir / "RemoteConfig");
  // Well-formed JSON whose value is a number instead of a text. It must be there before the
  // service is made.
  TestSupport::WriteFile(_dir / "RemoteConfig" / RemoteConfigService::kActiveFile, R"({"values":{"a":3}})");
  TestSupport::LogCapture log;
  auto service = Make();
  EXPECT_EQ(service->GetValue("a"), "default a");
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "unreadable"), 1);
}

TEST_F(RemoteConfigTest, WithAPosterCompletionsArriveThroughIt) {
  // The queue is locked because work may be posted from another thread. Both objects are declared
  // before the service and so outlive it.
  std::mutex queueMutex;
  std::deque<std::function<void()>> posted;
  RemoteConfigService::Options options;
  options.url = _server.Url("/config");
  options.folder = _dir / "RemoteConfig";
  options.post = [&](std::function<void()> work) {
    std::lock_guard lock(queueMutex);
    posted.push_back(std::move(work));
  };
  RemoteConfigService service(options);
  const auto main = std::this_thread::get_id();
  std::optional<FetchStatus> status;
  std::thread::id completedOn;
  service.Fetch(0s, [&](FetchStatus s) {
    status = s;
    completedOn = std::this_thread::get_id();
  });
  // Holds even if the answer has already arrived, because the completion waits in the queue until
  // this thread runs it.
  EXPECT_FALSE(status);
  EXPECT_EQ(service.LastFetchStatus(), FetchStatus::Pending);
  // Drains the posted work on this thread, as the runner would at the end of a frame.
  for (int i = 0; i < 5000 && !status; ++i) {
    // The batch is swapped out under the lock and run without it; work that posts more work would
    // otherwise lock the same mutex twice.
    std::deque<std::function<void()>> batch;
    {
      std::lock_guard lock(queueMutex);
      batch.swap(posted);
    }
    for (auto& work : batch) work();
    // Up to 5000 rounds of 1 ms give the fetch about five seconds before the assertion below
    // fails.
    if (!status) std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(status, FetchStatus::Success);
  EXPECT_EQ(completedOn, main);
  bool activated = false;
  service.Activate([&](bool) { activated = true; });
  EXPECT_FALSE(activated);  // delivered through the poster too
  // The values are current as soon as Activate returns; what waits for the poster is the callback.
  EXPECT_EQ(service.GetValue("c"), "remote c");
  std::lock_guard lock(queueMutex);
  ASSERT_EQ(posted.size(), 1u);
  posted.front()();
  EXPECT_TRUE(activated);
}

}  // namespace
