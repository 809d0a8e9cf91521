#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/Shell.h"
#include "support/TempDir.h"

// One game per data folder: a second one on a folder in use says so and leaves, and the first one
// plays on.
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using TestSupport::TempDir;

constexpr const char* kBusy = "another Tessel is running with this data folder";

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The game in the background, its output going to `out`; the arguments follow the data folder. A
// test that leaves early kills it.
class Game {
 public:
  Game(const fs::path& data, const fs::path& out, const std::vector<std::string>& args) {
    const std::string game = TestSupport::GameBinary().string();
    std::vector<std::string> all = {game, "--data-dir", data.string(), "--headless", "--size", "270x480"};
    all.insert(all.end(), args.begin(), args.end());
    _pid = fork();
    if (_pid == 0) {
      if (!std::freopen(out.c_str(), "w", stdout)) _exit(126);
      dup2(fileno(stdout), STDERR_FILENO);
      std::vector<char*> argv;
      for (auto& arg : all) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(game.c_str(), argv.data());
      _exit(127);
    }
  }
  ~Game() {
    if (_pid <= 0) return;
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
  }
  Game(const Game&) = delete;
  Game& operator=(const Game&) = delete;

  bool Started() const { return _pid > 0; }
  bool Signal(int signal) const { return _pid > 0 && kill(_pid, signal) == 0; }
  // Stopped for good: a write its threads were in the middle of has ended by the time this returns.
  bool Stop() const {
    int status = 0;
    return Signal(SIGSTOP) && waitpid(_pid, &status, WUNTRACED) == _pid && WIFSTOPPED(status);
  }

  // Waits (a minute at most) until `done` holds; false when the game ended first.
  template <typename Done>
  bool WaitFor(Done done) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until) {
      if (done()) return true;
      if (_pid <= 0 || waitpid(_pid, nullptr, WNOHANG) != 0) {
        _pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Its exit code, -1 when a signal ended it.
  int Wait() {
    int status = 0;
    if (_pid <= 0 || waitpid(_pid, &status, 0) != _pid) return -1;
    _pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t _pid = -1;
};

// Everything in the folder: each entry's kind, time of last change and, for a file, its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  entries["."] = std::to_string(fs::last_write_time(folder).time_since_epoch().count());
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const auto changed = entry.last_write_time().time_since_epoch().count();
    const bool file = entry.is_regular_file();
    entries[fs::relative(entry.path(), folder).string()] =
        (file ? "file " : "other ") + std::to_string(changed) + " " + (file ? Contents(entry.path()) : "");
  }
  return entries;
}

struct TimedRun {
  TestSupport::RunResult result;
  double seconds;
};

TimedRun RunTimed(const TempDir& dir, const std::string& args) {
  const auto start = Clock::now();
  auto result =
      TestSupport::RunShell("'" + TestSupport::GameBinary().string() + "' " + args, dir / "second.txt");
  return {result, std::chrono::duration<double>(Clock::now() - start).count()};
}

// The first game plays by itself and saves; held still while the second tries, it finds its data
// folder as it left it and goes on saving.
TEST(DataFolderLockTest, ASecondGameSaysSoAndLeavesTheFolderAsItWas) {
  TempDir dir;
  const fs::path data = dir / "data";
  Game first(data, dir / "first.txt",
             {"--dev", "--scene", "MainGame", "--autoplay", "greedy", "--fixed-dt", "0.05", "--seed", "3",
              "--start-at", "first-scene", "--frames", "600"});
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitFor([&] { return fs::exists(data / "SaveGame.data"); }))
      << Contents(dir / "first.txt");
  // Stopped, it writes nothing in the meantime: whatever changes is the second one's doing.
  ASSERT_TRUE(first.Stop());
  const auto before = Snapshot(data);
  const std::string savedBefore = Contents(data / "SaveGame.data");

  const std::string folder = "--data-dir '" + data.string() + "'";
  const std::vector<std::string> commands = {
      folder + " --headless --frames 5", folder + " --dev --scene MainGame --headless --frames 5",
      "sim " + folder + " --actions '" + (dir / "actions.json").string() + "'"};
  TestSupport::WriteFile(dir / "actions.json", "[]");
  for (const auto& command : commands) {
    const TimedRun second = RunTimed(dir, command);
    EXPECT_EQ(second.result.code, 1) << command << "\n" << second.result.output;
    EXPECT_TRUE(Has(second.result.output, kBusy)) << command << "\n" << second.result.output;
    EXPECT_EQ(std::count(second.result.output.begin(), second.result.output.end(), '\n'), 1)
        << command << "\n"
        << second.result.output;
    // A figure, not a check: how long it takes depends on the machine's load (20 ms when quiet).
    std::cout << "# figure: tessel " << command.substr(0, command.find(' ')) << " ... refused after "
              << second.seconds << " s\n";
  }
  EXPECT_EQ(Snapshot(data), before);

  ASSERT_TRUE(first.Signal(SIGCONT));
  EXPECT_EQ(first.Wait(), 0) << Contents(dir / "first.txt");
  EXPECT_FALSE(Has(Contents(dir / "first.txt"), kBusy));
  const std::string savedAfter = Contents(data / "SaveGame.data");
  EXPECT_NE(savedAfter, savedBefore) << "the first game saved nothing after the second one's try";
  EXPECT_TRUE(nlohmann::json::accept(savedAfter)) << savedAfter;
  EXPECT_TRUE(nlohmann::json::accept(Contents(data / "SharedData/Common")));
}

// The system drops the lock of a game that is killed: the next launch plays.
TEST(DataFolderLockTest, AKilledGameLeavesNoLockBehind) {
  TempDir dir;
  const fs::path data = dir / "data";
  Game first(data, dir / "first.txt",
             {"--dev", "--scene", "MainGame", "--fixed-dt", "0.02", "--frames", "100000"});
  ASSERT_TRUE(first.Started());
  ASSERT_TRUE(first.WaitFor([&] { return Has(Contents(dir / "first.txt"), "First scene"); }))
      << Contents(dir / "first.txt");
  ASSERT_TRUE(first.Signal(SIGKILL));
  EXPECT_EQ(first.Wait(), -1);
  ASSERT_TRUE(fs::exists(data / "tessel.lock"));

  const TimedRun next =
      RunTimed(dir, "--data-dir '" + data.string() + "' --headless --size 270x480 --frames 5");
  EXPECT_EQ(next.result.code, 0) << next.result.output;
  EXPECT_FALSE(Has(next.result.output, kBusy)) << next.result.output;
}

}  // namespace
