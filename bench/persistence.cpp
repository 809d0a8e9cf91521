/*
 * Measures the saved player data in three ways: turning the record into text, saving it with and
 * without synced writes, and loading a folder that holds two records. Each benchmark works in its
 * own temporary folder, which must outlive the data system that uses it.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "persistence/DataSystem.h"
#include "persistence/RateData.h"
#include "persistence/UserData.h"
#include "platform/log/Log.h"

using namespace Tessel;

namespace {

// A scratch data folder, removed at the end.
class ScratchFolder {
 public:
  ScratchFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable string, and it creates the folder
    // under that unique name.
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-bench-XXXXXX").string();
    _path = mkdtemp(pattern.data());
  }
  ~ScratchFolder() {
    std::error_code error;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(_path, error);
  }
  const std::filesystem::path& Path() const { return _path; }

 private:
  std::filesystem::path _path;
};

std::unique_ptr<DataSystem> MakeSystem(const std::filesystem::path& root) {
  auto system = std::make_unique<DataSystem>(root);
  system->SetDataSerializer(std::make_shared<JsonDataSerializer>());
  return system;
}

void FillPlayer(UserData& user) {
  user.coin = 1234;
  user.highscore = 98765;
  user.currentVersion = "1.4.2";
  user.currentTileThemeId = "candy";
  // Five records, from {10, 90000, true} down to {6, 86000, false}.
  for (int i = 0; i < 5; ++i) user.matchRecords.push_back({10 - i, 90000 - 1000 * i, i == 0});
}

// Save lines at information level would measure the console, not the save.
struct QuietLog {
  QuietLog() { Platform::Log::SetLevel(Platform::LogLevel::Warning); }
  ~QuietLog() { Platform::Log::SetLevel(Platform::LogLevel::Info); }
};

void BM_UserDataSerialize(benchmark::State& state) {
  ScratchFolder folder;
  auto system = MakeSystem(folder.Path());
  UserData* user = system->Get<UserData>();
  FillPlayer(*user);
  JsonDataSerializer serializer;
  // Points at the record without owning it; the system above keeps it alive.
  const std::vector<Data*> list{user};
  for (auto _ : state) benchmark::DoNotOptimize(serializer.SerializeList(list));
}
BENCHMARK(BM_UserDataSerialize);

void BM_UserDataSave(benchmark::State& state) {
  QuietLog quiet;
  ScratchFolder folder;
  auto system = MakeSystem(folder.Path());
  system->SetSyncWrites(state.range(0) != 0);
  UserData* user = system->Get<UserData>();
  FillPlayer(*user);
  for (auto _ : state) user->Save(true);
}
// Waiting for the disk uses little CPU time, so wall time is what shows the cost of syncing.
BENCHMARK(BM_UserDataSave)->ArgName("fsync")->Arg(0)->Arg(1)->UseRealTime();

void BM_LoadSharedFolder(benchmark::State& state) {
  QuietLog quiet;
  ScratchFolder folder;
  {
    // The writing system is gone before the loop, and each iteration loads into a new one.
    auto system = MakeSystem(folder.Path());
    FillPlayer(*system->Get<UserData>());
    system->Get<UserData>()->Save(true);
    system->Get<RateData>()->Save(true);
  }
  for (auto _ : state) {
    auto system = MakeSystem(folder.Path());
    system->Load();
    benchmark::DoNotOptimize(system->Get<UserData>()->coin);
  }
}
BENCHMARK(BM_LoadSharedFolder)->UseRealTime();

}  // namespace
