// Process start to the first frame of the first real scene, drawn: the launch a player waits
// through. Each run starts the real game headless at 1080 x 1920 on a fresh data folder where
// consent was given in an earlier launch, and ends when the game reports the scene shown. The art
// and the sound are generated in every run.

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/prefs/PreferenceStore.h"

namespace {

namespace fs = std::filesystem;

fs::path FreshFolder(const char* name) {
  const fs::path dir =
      fs::temp_directory_path() / (std::string("tessel-bench-") + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  Platform::SqlitePreferenceStore store(dir / Platform::SqlitePreferenceStore::kFileName);
  store.SetInt("GDPR_Consent", 1);
  store.Flush();
  return dir;
}

// Runs the game until its log says the first scene is shown; returns that line.
std::string LaunchUntilShown(const fs::path& dataDir) {
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    const std::string data = dataDir.string();
    execl(TESSEL_BINARY_PATH, TESSEL_BINARY_PATH, "--headless", "--size", "1080x1920", "--seed", "7",
          "--data-dir", data.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  FILE* out = fdopen(fds[0], "r");
  std::string found;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) {
    if (std::string(line).find(" shown") != std::string::npos) {
      found = line;
      break;
    }
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  std::fclose(out);
  if (found.empty()) throw std::runtime_error("the game ended before it showed its first scene");
  return found;
}

void Launch(benchmark::State& state, const fs::path& seed) {
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = FreshFolder("run");
    if (!seed.empty()) fs::copy_file(seed, dir / "SaveGame.data");
    state.ResumeTiming();
    const std::string shown = LaunchUntilShown(dir);
    state.PauseTiming();
    state.SetLabel(shown.substr(shown.find("First scene")));
    fs::remove_all(dir);
    state.ResumeTiming();
  }
}

void BM_LaunchIntoMainMenu(benchmark::State& state) { Launch(state, {}); }

// The saved match comes from the game itself: New Game on the menu, once, before the runs.
void BM_LaunchIntoSavedMatch(benchmark::State& state) {
  const fs::path dir = FreshFolder("seed");
  const fs::path script = dir / "new-game.json";
  std::FILE* f = std::fopen(script.c_str(), "w");
  std::fputs(R"([{"at": 0.3, "tap": [540, 1070]}])", f);
  std::fclose(f);
  const std::string command = std::string("'") + TESSEL_BINARY_PATH +
                              "' --headless --fixed-dt 0.02 --frames 100 " + "--data-dir '" + dir.string() +
                              "' --script '" + script.string() + "' > /dev/null 2>&1";
  if (std::system(command.c_str()) != 0 || !fs::exists(dir / "SaveGame.data")) {
    state.SkipWithError("the game saved no match");
    return;
  }
  Launch(state, dir / "SaveGame.data");
  fs::remove_all(dir);
}

}  // namespace

BENCHMARK(BM_LaunchIntoMainMenu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(9);
BENCHMARK(BM_LaunchIntoSavedMatch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(9);
