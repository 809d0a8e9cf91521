#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/analytics/AnalyticsService.h"
#include "platform/remote/Http.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace std::chrono_literals;
using Platform::AnalyticsService;
using Platform::Http::LoopbackServer;

namespace {

std::vector<nlohmann::json> Lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::istringstream in(TestSupport::ReadFile(file));
  // The parser throws on a broken line, so reading a file this way also proves that each line is
  // complete JSON.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

class AnalyticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    _server.Handle("POST", "/events", [this](const LoopbackServer::Request& request) {
      // Requests may be handled on another thread than the test's, so this lock and the one in
      // Received() guard the same list.
      std::lock_guard lock(_mutex);
      for (const auto& event : nlohmann::json::parse(request.body)) _received.push_back(event);
      ++_posts;
      return LoopbackServer::Reply{200, "{}", "application/json"};
    });
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without a
    // server.
    ASSERT_GT(_server.Start(), 0);
    _url = _server.Url("/events");
  }

  AnalyticsService::Options Options(std::size_t batchSize, bool background = false) {
    AnalyticsService::Options options;
    options.folder = _dir / "Analytics";
    options.uploadUrl = _url;
    options.batchSize = batchSize;
    options.timeout = 2s;
    // With background off, an upload is finished when LogEvent returns, so a test can check the
    // server right away.
    options.uploadInBackground = background;
    return options;
  }

  // Names of the events the server has received, in order of arrival.
  std::vector<std::string> Received() {
    std::lock_guard lock(_mutex);
    std::vector<std::string> names;
    for (const auto& event : _received) names.push_back(event["name"].get<std::string>());
    return names;
  }

  // The end is exclusive: Numbered(12, 15) gives event_12, event_13 and event_14.
  static std::vector<std::string> Numbered(int from, int to) {
    std::vector<std::string> names;
    for (int i = from; i < to; ++i) names.push_back("event_" + std::to_string(i));
    return names;
  }

  TestSupport::TempDir _dir;
  LoopbackServer _server;
  std::string _url;
  std::mutex _mutex;
  std::vector<nlohmann::json> _received;
  int _posts = 0;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithItsParameter) {
  auto options = Options(1);
  options.uploadUrl.clear();
  AnalyticsService service(options);
  service.LogEvent("spin");
  service.LogEvent("new_stage", "stage", 3);
  auto lines = Lines(_dir / "Analytics" / AnalyticsService::kEventFile);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["name"], "spin");
  EXPECT_TRUE(lines[0]["params"].empty());
  EXPECT_TRUE(lines[0]["time"].is_number_integer());
  EXPECT_EQ(lines[1]["name"], "new_stage");
  EXPECT_EQ(lines[1]["params"], (nlohmann::json{{"stage", 3}}));
  EXPECT_EQ(service.QueuedCount(), 0u);  // no address: nothing queued for upload
}

TEST_F(AnalyticsTest, TheFileIsRotatedBySize) {
  auto options = Options(1);
  options.uploadUrl.clear();
  // Small enough that forty events overflow the current file several times; with a fileCount of 2,
  // the oldest rotated files have to go.
  options.fileMaxBytes = 300;
  options.fileCount = 2;
  AnalyticsService service(options);
  for (const auto& name : Numbered(0, 40)) service.LogEvent(name);
  auto folder = _dir / "Analytics";
  EXPECT_TRUE(std::filesystem::exists(folder / "events.1.jsonl"));
  EXPECT_TRUE(std::filesystem::exists(folder / "events.2.jsonl"));
  EXPECT_FALSE(std::filesystem::exists(folder / "events.3.jsonl"));
  EXPECT_LE(std::filesystem::file_size(folder / AnalyticsService::kEventFile), 300u);
  auto current = Lines(folder / AnalyticsService::kEventFile);
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(current.back()["name"], "event_39");
  auto older = Lines(folder / "events.1.jsonl");
  // The two files must join without a gap. If the current file holds 4 lines, they are events 36
  // to 39, so the older file must end with 39 - 4 = 35.
  EXPECT_EQ(older.back()["name"].get<std::string>(), "event_" + std::to_string(39 - current.size()));
}

TEST_F(AnalyticsTest, EventsLoggedWhileTheServerIsDownArriveOnceWhenItIsBack) {
  _server.Stop();
  TestSupport::LogCapture log;
  // With a batch size of 5, a failed upload is tried again when five more events have come, not at
  // each new event. The attempts at 5 and 10 fail, and the one at 15 delivers the whole backlog in
  // order.
  AnalyticsService service(Options(5));
  for (const auto& name : Numbered(0, 12)) service.LogEvent(name);
  EXPECT_EQ(service.QueuedCount(), 12u);
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "upload failed"), 2);  // at events 5 and 10

  ASSERT_GT(_server.Start(), 0);  // back on the same address
  for (const auto& name : Numbered(12, 15)) service.LogEvent(name);
  EXPECT_EQ(Received(), Numbered(0, 15));
  EXPECT_EQ(service.QueuedCount(), 0u);
  // Flushing an empty queue succeeds and must not send anything again.
  EXPECT_TRUE(service.Flush());
  EXPECT_EQ(Received(), Numbered(0, 15));
}

TEST_F(AnalyticsTest, BackgroundUploadsDeliverEveryEventOnce) {
  AnalyticsService service(Options(20, true));
  for (const auto& name : Numbered(0, 45)) service.LogEvent(name);
  // 45 events make two batches of 20 and five left over. Flush returns after these have gone too,
  // so the list can be compared without waiting.
  EXPECT_TRUE(service.Flush());
  EXPECT_EQ(Received(), Numbered(0, 45));
}

TEST_F(AnalyticsTest, TheQueueDropsTheOldestPastItsBoundWithOneWarning) {
  _server.Stop();
  TestSupport::LogCapture log;
  // A batch size beyond the number of events keeps uploads from starting while the queue fills,
  // and the large file limit below keeps rotation out of the way.
  auto options = Options(1000000);
  options.uploadUrl = _url;
  options.fileMaxBytes = 1024 * 1024 * 1024;
  AnalyticsService service(options);
  // Five more than the queue holds, so event_0 to event_4 are dropped, with one warning for the
  // five.
  const int total = static_cast<int>(AnalyticsService::kMaxQueued) + 5;
  for (const auto& name : Numbered(0, total)) service.LogEvent(name);
  EXPECT_EQ(service.QueuedCount(), AnalyticsService::kMaxQueued);
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "queue full"), 1);

  ASSERT_GT(_server.Start(), 0);
  EXPECT_TRUE(service.Flush());
  EXPECT_EQ(Received(), Numbered(5, total));
}

TEST_F(AnalyticsTest, EventsStillQueuedAtExitGoWithTheNextLaunch) {
  _server.Stop();
  {
    // Three events stay below the batch size of 100, so they are still queued when the service is
    // destroyed. The next one on the same folder picks them up and sends them ahead of its own.
    AnalyticsService service(Options(100));
    for (const auto& name : Numbered(0, 3)) service.LogEvent(name);
  }
  ASSERT_GT(_server.Start(), 0);
  AnalyticsService next(Options(100));
  EXPECT_EQ(next.QueuedCount(), 3u);
  next.LogEvent("event_3");
  EXPECT_TRUE(next.Flush());
  EXPECT_EQ(Received(), Numbered(0, 4));
  // The pending file must be gone after delivery, or another launch would send the same events
  // again.
  EXPECT_FALSE(std::filesystem::exists(_dir / "Analytics" / AnalyticsService::kPendingFile));
}

// What the next launch finds after a kill: the first service never quit.
TEST_F(AnalyticsTest, TheQueueIsOnDiskFromTheFirstEventUntilTheServerHasIt) {
  _server.Stop();
  AnalyticsService first(Options(100));
  for (const auto& name : Numbered(0, 3)) first.LogEvent(name);
  {
    AnalyticsService next(Options(100));
    EXPECT_EQ(next.QueuedCount(), 3u);
  }
  ASSERT_GT(_server.Start(), 0);
  EXPECT_TRUE(first.Flush());
  EXPECT_EQ(Received(), Numbered(0, 3));
  AnalyticsService after(Options(100));
  EXPECT_EQ(after.QueuedCount(), 0u);
}

TEST_F(AnalyticsTest, AnAcknowledgedBatchLeavesTheQueueFileAndTheEventsBehindItStay) {
  LoopbackServer gated;
  std::mutex mutex;
  std::condition_variable changed;
  int posts = 0;
  bool release = false;
  // The first batch is answered once the test lets it; later ones fail.
  gated.Handle("POST", "/events", [&](const LoopbackServer::Request&) {
    std::unique_lock lock(mutex);
    ++posts;
    changed.notify_all();
    if (posts > 1) return LoopbackServer::Reply{500, "{}", "application/json"};
    changed.wait(lock, [&] { return release; });
    return LoopbackServer::Reply{200, "{}", "application/json"};
  });
  ASSERT_GT(gated.Start(), 0);
  auto options = Options(1, true);
  options.uploadUrl = gated.Url("/events");
  AnalyticsService service(options);
  service.LogEvent("event_0");
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return posts == 1; });
  }
  service.LogEvent("event_1");
  service.LogEvent("event_2");
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  EXPECT_FALSE(service.Flush());

  AnalyticsService next(Options(100));
  EXPECT_EQ(next.QueuedCount(), 2u);
  EXPECT_TRUE(next.Flush());
  EXPECT_EQ(Received(), Numbered(1, 3));
}

TEST_F(AnalyticsTest, UnreadableQueuedLinesAreCountedInOneWarning) {
  const auto event = [](int i) {
    return R"({"name":"event_)" + std::to_string(i) + R"(","params":{},"time":1})";
  };
  // The acknowledgement covers the first event; unreadable lines held events too.
  TestSupport::WriteFile(
      _dir / "Analytics" / AnalyticsService::kPendingFile,
      event(0) + "\n{\"name\": \"cut\n" + event(1) + "\n{\"ack\":1}\n[1, 2]\n" + event(2) + "\n");
  TestSupport::LogCapture log;
  AnalyticsService service(Options(100));
  EXPECT_EQ(service.QueuedCount(), 2u);
  EXPECT_EQ(log.Count(Platform::LogLevel::Warning, "2 unreadable queued events"), 1);
  EXPECT_TRUE(service.Flush());
  EXPECT_EQ(Received(), Numbered(1, 3));
}

TEST_F(AnalyticsTest, QuittingEndsAHungUploadAndKeepsItsEvents) {
  LoopbackServer hung;
  std::mutex mutex;
  std::condition_variable changed;
  bool arrived = false;
  bool release = false;
  // Answers, at the latest, long before the request's own limit: a quit that waited gets it.
  hung.Handle("POST", "/events", [&](const LoopbackServer::Request&) {
    std::unique_lock lock(mutex);
    arrived = true;
    changed.notify_all();
    changed.wait_for(lock, 20s, [&] { return release; });
    return LoopbackServer::Reply{200, "{}", "application/json"};
  });
  ASSERT_GT(hung.Start(), 0);
  auto options = Options(1, true);
  options.uploadUrl = hung.Url("/events");
  options.timeout = 120s;
  {
    AnalyticsService service(options);
    service.LogEvent("event_0");
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return arrived; });
  }
  AnalyticsService next(Options(100));
  EXPECT_EQ(next.QueuedCount(), 1u);
  {
    std::lock_guard lock(mutex);
    release = true;
  }
  changed.notify_all();
  hung.Stop();
  EXPECT_TRUE(next.Flush());
  EXPECT_EQ(Received(), Numbered(0, 1));
}

}  // namespace
