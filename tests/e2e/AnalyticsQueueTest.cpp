#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>

#include "platform/remote/Http.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

// The real game's analytics queue against loopback servers: what is queued survives a kill, and a
// server that never answers does not hold up the quit.
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Platform::Http::LoopbackServer;
using TestSupport::TempDir;

// Records the events each POST carries; answers with `status`, or not until released when `hang`.
class EventServer {
 public:
  explicit EventServer(int status) : _status(status) {
    _server.Handle("POST", "/events", [this](const LoopbackServer::Request& request) {
      std::unique_lock lock(_mutex);
      const auto events = nlohmann::json::parse(request.body, nullptr, false);
      if (events.is_array()) {
        _largestPost = std::max(_largestPost, events.size());
        if (_status == 200) _delivered += events.size();
      }
      ++_posts;
      _changed.notify_all();
      // Never answers in the game's time: long past its quit, short of the test's own limit.
      if (_hang) _changed.wait_for(lock, 200s, [this] { return _released; });
      return LoopbackServer::Reply{_status, "{}", "application/json"};
    });
  }
  ~EventServer() {
    Release();
    _server.Stop();
  }
  bool Start() { return _server.Start() > 0; }
  std::string Url() const { return _server.Url("/events"); }
  void SetStatus(int status) {
    std::lock_guard lock(_mutex);
    _status = status;
  }
  void Hang() {
    std::lock_guard lock(_mutex);
    _hang = true;
  }
  void Release() {
    {
      std::lock_guard lock(_mutex);
      _released = true;
    }
    _changed.notify_all();
  }
  // Waits, at most `limit`, for the first POST; whether it came.
  bool WaitForAPost(std::chrono::seconds limit) {
    std::unique_lock lock(_mutex);
    return _changed.wait_for(lock, limit, [this] { return _posts > 0; });
  }
  std::size_t LargestPost() {
    std::lock_guard lock(_mutex);
    return _largestPost;
  }
  std::size_t Delivered() {
    std::lock_guard lock(_mutex);
    return _delivered;
  }
  bool StillHanging() {
    std::lock_guard lock(_mutex);
    return _hang && !_released;
  }

 private:
  LoopbackServer _server;
  std::mutex _mutex;
  std::condition_variable _changed;
  int _status;
  bool _hang = false;
  bool _released = false;
  int _posts = 0;
  std::size_t _largestPost = 0;
  std::size_t _delivered = 0;
};

// A copy of the assets whose services post every event at once to `url`, with a request limit far
// beyond any run here.
std::string AssetsPostingTo(const TempDir& dir, const std::string& url) {
  fs::copy(TestSupport::SourceDir() / "assets", dir / "assets", fs::copy_options::recursive);
  TestSupport::WriteFile(
      dir / "assets/config/services.json",
      R"({"analyticsUploadUrl": ")" + url + R"(", "analyticsBatchSize": 1, "requestTimeoutSeconds": 3600})");
  return (dir / "assets").string();
}

// A development run that opens the saved match and clears stages from the console; each clear logs
// a "new_stage" event.
std::vector<std::string> PlayStages(const TempDir& dir, int frames) {
  std::string script = R"([{"at": 0.1, "key": "`"}, {"at": 0.2, "text": "timescale 4"})";
  for (int quarter = 2; quarter <= 24; ++quarter)
    script += R"(, {"at": )" + std::to_string(quarter / 4.0) + R"(, "text": "win"})";
  script += "]";
  TestSupport::WriteFile(dir / "play.json", script);
  if (!fs::exists(dir / "data/SaveGame.data")) TestSupport::WriteFile(dir / "data/SaveGame.data", "{}");
  TestSupport::GiveConsent(dir / "data");
  return {TestSupport::GameBinary().string(),
          "--data-dir",
          (dir / "data").string(),
          "--headless",
          "--size",
          "270x480",
          "--fixed-dt",
          "0.02",
          "--seed",
          "3",
          "--dev",
          "--start-at",
          "first-scene",
          "--frames",
          std::to_string(frames),
          "--script",
          (dir / "play.json").string()};
}

// Starts the game with its output in `output`; its process id.
pid_t Spawn(const std::vector<std::string>& args, const std::string& assets, const fs::path& output) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::dup2(fd, 1);
  ::dup2(fd, 2);
  ::setenv("TESSEL_ASSETS_DIR", assets.c_str(), 1);
  std::vector<char*> argv;
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(argv[0], argv.data());
  ::_exit(127);
}

// Waits, polling, until the child ends or `limit` passes; whether it ended.
bool WaitForExit(pid_t pid, std::chrono::seconds limit, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TestSupport::RunResult RunGame(const std::vector<std::string>& args, const std::string& assets,
                               const TempDir& dir) {
  std::string command = "TESSEL_ASSETS_DIR='" + assets + "' timeout -s KILL 120";
  for (const auto& arg : args) command += " '" + arg + "'";
  return TestSupport::RunShell(command, dir / "output.txt");
}

std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t count = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
  return count;
}

TEST(AnalyticsQueueTest, EventsQueuedBeforeAKillGoWithTheNextLaunch) {
  TempDir dir;
  EventServer server(500);
  ASSERT_TRUE(server.Start());
  const std::string assets = AssetsPostingTo(dir, server.Url());

  // Killed once the server has refused an upload: its events are queued, and only queued.
  const pid_t game = Spawn(PlayStages(dir, 5000), assets, dir / "killed.txt");
  ASSERT_GT(game, 0);
  const bool posted = server.WaitForAPost(120s);
  ::kill(game, SIGKILL);
  int status = 0;
  ::waitpid(game, &status, 0);
  ASSERT_TRUE(posted) << TestSupport::ReadFile(dir / "killed.txt");
  ASSERT_TRUE(WIFSIGNALED(status));
  const std::size_t queued = server.LargestPost();
  ASSERT_GE(queued, 1u);

  server.SetStatus(200);
  const auto next = RunGame(PlayStages(dir, 400), assets, dir);
  ASSERT_EQ(next.code, 0) << next.output;
  const std::size_t cleared = Count(next.output, "[Console] stage cleared");
  ASSERT_GE(cleared, 1u) << next.output;
  // Every event is delivered or still queued: an upload the quit cut short keeps its events.
  const fs::path pending = dir / "data/Analytics/pending.jsonl";
  const std::size_t stillQueued =
      fs::exists(pending) ? Count(TestSupport::ReadFile(pending), "new_stage") : 0;
  EXPECT_GE(server.Delivered() + stillQueued, queued + cleared) << next.output;
}

// The player closes the window (SIGTERM, which the game takes as a quit) while an upload hangs.
TEST(AnalyticsQueueTest, QuittingDoesNotWaitForAServerThatNeverAnswers) {
  TempDir dir;
  EventServer server(200);
  server.Hang();
  ASSERT_TRUE(server.Start());
  const std::string assets = AssetsPostingTo(dir, server.Url());
  const pid_t game = Spawn(PlayStages(dir, 5000), assets, dir / "output.txt");
  ASSERT_GT(game, 0);
  const bool posted = server.WaitForAPost(120s);
  const auto quit = std::chrono::steady_clock::now();
  ::kill(game, SIGTERM);
  // A quit that waited for the answer would wait for the server's release or the request's limit of
  // an hour: a minute is far beyond either way of telling.
  int status = 0;
  const bool ended = WaitForExit(game, 60s, status);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - quit).count();
  if (!ended) {
    ::kill(game, SIGKILL);
    ::waitpid(game, &status, 0);
  }
  const std::string output = TestSupport::ReadFile(dir / "output.txt");
  ASSERT_TRUE(posted) << output;
  ASSERT_TRUE(ended) << output;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
  EXPECT_TRUE(server.StillHanging());
  EXPECT_NE(TestSupport::ReadFile(dir / "data/Analytics/pending.jsonl").find("new_stage"), std::string::npos);
  std::cout << "[ FIGURE   ] quit with an upload the server never answers: " << seconds << " s\n";
}

}  // namespace
