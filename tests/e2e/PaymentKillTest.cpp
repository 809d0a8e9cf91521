#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "BoardOnCanvas.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/Journal.h"
#include "rules/BoardSetup.h"
#include "rules/MainGameData.h"
#include "rules/MatchReplay.h"
#include "rules/SaveGameFormat.h"
#include "scene/MainGameController.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"

// The real game killed with SIGKILL right before and right after each rename and removal in its data
// folder while it pays for something: after the next start's recovery, the payment and what it buys
// are on disk both or neither. The kills are aimed by a preloaded library (tests/preload/KillAt.cpp).
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using TestSupport::ReadFile;
using TestSupport::RunResult;
using TestSupport::TempDir;
using TestSupport::WriteFile;
using namespace Tessel;

constexpr float kFixedDt = 0.02f;

// The kills per flow: by default one at each aim of the unkilled run (see AimsFrom);
// TESSEL_KILLS_PER_FLOW caps that, at no fewer than 20.
std::size_t KillCap() {
  const char* cap = std::getenv("TESSEL_KILLS_PER_FLOW");
  return cap ? std::max<std::size_t>(20, std::strtoul(cap, nullptr, 10)) : SIZE_MAX;
}

// ---- data folders ----------------------------------------------------------------------------

BoardSetup::ColourGrid Blocks() {
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) grid[c][r] = c / 2;
  return grid;
}

// No two touching tiles share a colour: a board with no move left.
BoardSetup::ColourGrid Stuck() {
  BoardSetup::ColourGrid grid{};
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r) grid[c][r] = (c + 2 * r) % 5;
  return grid;
}

Json StuckTiles() {
  MainGameData stuck;
  BoardSetup::Fill(stuck, Stuck());
  return Json::parse(SaveGameFormat::Serialize(stuck))["tiles"];
}

void WriteMatch(const fs::path& data, const BoardSetup::ColourGrid& grid, int stage, int score) {
  MainGameData match;
  BoardSetup::Fill(match, grid);
  for (int t = 0; t < 5; ++t) match.sprIndice[t] = 0;
  match.stage = stage;
  match.score = score;
  match.lastScore = score;
  match.turn = 1;
  match.SetGameState(GameCore::GameState::Playing);
  WriteFile(data / SaveGameFormat::kFileName,
            SaveGameFormat::Serialize(match, *MainGameController::serializerSettings()));
}

void WritePlayer(const fs::path& data, const std::function<void(UserData&)>& change) {
  DataSystem system(data);
  system.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  system.Load();
  UserData& user = *system.Get<UserData>();
  user.receiveWelcomeGift = true;  // no gift popup in the way
  change(user);
  user.Save(false);
  Platform::BackgroundWriter::Shared().Flush();
}

// ---- what is on disk -------------------------------------------------------------------------

Json Player(const fs::path& data) {
  const auto list = Json::parse(ReadFile(data / "SharedData" / "Common"));
  for (const auto& record : list)
    if (record.contains("coin")) return record;
  return {};
}

Json Match(const fs::path& data) {
  const fs::path file = data / SaveGameFormat::kFileName;
  return fs::exists(file) ? Json::parse(ReadFile(file)) : Json();
}

int TileCount(const Json& match) {
  int count = 0;
  for (const auto& column : match["tiles"])
    for (const auto& tile : column) count += tile.is_null() ? 0 : 1;
  return count;
}

// What a kill left: the payment and its effect both, neither, or one without the other (a fault).
enum class Outcome { Neither, Both, Torn };

struct Verdict {
  Outcome outcome;
  std::string what;  // what was on disk
};

struct Flow {
  std::string name;
  std::function<void(const fs::path&)> prepare;
  std::string script;
  float seconds;  // from the first scene
  std::function<Verdict(const fs::path&)> judge;
};

Verdict Judge(bool paid, bool bought, std::string what) {
  if (paid != bought) return {Outcome::Torn, std::move(what)};
  return {paid ? Outcome::Both : Outcome::Neither, std::move(what)};
}

// Three rockets on a saved match of two-column blocks; once the board is in, the rocket's button
// arms it and a tap clears column 0.
Flow Rocket() {
  constexpr int kStock = 3;
  const auto cell = E2e::CellOnCanvas(0, 0);
  Flow flow;
  flow.name = "rocket";
  flow.prepare = [](const fs::path& data) {
    WriteMatch(data, Blocks(), 0, 0);
    WritePlayer(data, [](UserData& user) {
      user.powerupUnlocked[PowerupType::Rocket] = true;
      user.powerupQuantities[PowerupType::Rocket] = kStock;
    });
  };
  flow.script = Json::array({{{"at", 4.8}, {"tap", {668, 1642}}},
                             {{"at", 5.3}, {"tap", {static_cast<int>(cell.x), static_cast<int>(cell.y)}}}})
                    .dump();
  flow.seconds = 6.5;
  flow.judge = [](const fs::path& data) {
    const int stock = Player(data)["powerupQuantities"]["Rocket"].get<int>();
    const Json match = Match(data);
    const int tiles = match.is_object() ? TileCount(match) : -1;
    // The match's replay is written in the same save: beside the saved match it ends with it.
    const fs::path replay = data / ReplayFormat::kFileName;
    if (fs::exists(replay) && ReplayFormat::Parse(ReadFile(replay)).end !=
                                  ReplayFormat::Hash(ReadFile(data / SaveGameFormat::kFileName)))
      return Verdict{Outcome::Torn, "a replay that ends elsewhere than the saved match"};
    return Judge(stock == kStock - 1, tiles == 90,
                 fmt::format("{} rockets, {} tiles on the saved board", stock, tiles));
  };
  return flow;
}

// A saved match at stage 3 (0-based) with no move left and its score under the target: lost on load, with
// the free continue used, so the paid one (8 coins) shows.
Flow PaidContinue() {
  constexpr int kCoins = 50, kStage = 3, kScore = 120, kPrice = 2 * kStage + 2;
  Flow flow;
  flow.name = "paid continue";
  flow.prepare = [](const fs::path& data) {
    WriteMatch(data, Stuck(), kStage, kScore);
    WritePlayer(data, [](UserData& user) {
      user.coin = kCoins;
      user.useFreeContinue = true;
      user.maxStage = kStage;
      user.lastReceivedRewardStage = kStage;
    });
  };
  // The first tap skips the bonus count, the second pays.
  flow.script =
      Json::array({{{"at", 6.0}, {"tap", {540, 1120}}}, {{"at", 8.5}, {"tap", {540, 1120}}}}).dump();
  flow.seconds = 9.5;
  flow.judge = [](const fs::path& data) {
    const int coins = Player(data)["coin"].get<int>();
    const Json match = Match(data);
    // A new board of the same stage from its start score; the lost one is kept or gone.
    const bool lost = !match.is_object() || match["tiles"] == StuckTiles();
    const bool renewed = !lost && match["stage"] == kStage && match["score"] == kScore;
    return Judge(coins == kCoins - kPrice, renewed,
                 fmt::format("{} coins, saved match: {}", coins,
                             !match.is_object() ? "none"
                             : lost             ? "the lost one"
                                                : match.dump().substr(0, 60)));
  };
  return flow;
}

// No saved match and one stored match at stage 4 (0-based; 10 coins to restart): the main menu's
// My Records, then the record's price.
Flow RestartForCoins() {
  constexpr int kCoins = 50, kStage = 4, kScore = 1234, kPrice = 2 * (kStage + 1);
  Flow flow;
  flow.name = "restart for coins";
  flow.prepare = [](const fs::path& data) {
    WritePlayer(data, [](UserData& user) {
      user.coin = kCoins;
      user.maxStage = kStage;
      user.lastReceivedRewardStage = kStage;
      user.matchRecords = {MatchRecord{kStage, kScore, false}};
    });
  };
  flow.script = Json::array({{{"at", 1.5}, {"tap", {540, 1430}}}, {{"at", 3.0}, {"tap", {825, 590}}}}).dump();
  flow.seconds = 6;
  flow.judge = [](const fs::path& data) {
    const int coins = Player(data)["coin"].get<int>();
    const Json match = Match(data);
    const bool started = match.is_object() && match["stage"] == kStage && match["score"] == kScore;
    return Judge(coins == kCoins - kPrice, started,
                 fmt::format("{} coins, saved match: {}", coins,
                             match.is_object() ? match.dump().substr(0, 40) : "none"));
  };
  return flow;
}

// ---- runs --------------------------------------------------------------------------------------

struct Aim {
  std::string kind;  // rename, unlink or fsync
  int n;             // the nth of its kind in the run
  bool after;
};

// A data folder for one run: the flow's files over a copy of `cache`, the art drawn for the runs'
// screen (drawn anew, it would add writes of its own).
void Prepare(const Flow& flow, const fs::path& dir, const fs::path& cache) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  if (!cache.empty()) fs::copy(cache, data / "Cache", fs::copy_options::recursive);
  TestSupport::GiveConsent(data);
  flow.prepare(data);
  WriteFile(dir / "script.json", flow.script);
}

// The flow played in the folder Prepare made under `dir`, listing its calls in dir/calls.log,
// killed at `aim` if given.
RunResult Play(const Flow& flow, const fs::path& dir, const Aim* aim) {
  const fs::path data = dir / "data";
  std::string env = fmt::format("LD_PRELOAD='{}' TESSEL_KILL_FOLDER='{}' TESSEL_FS_LOG='{}'",
                                TESSEL_KILL_AT_LIBRARY, data.string(), (dir / "calls.log").string());
  if (aim)
    env += fmt::format(" TESSEL_KILL_AT={}:{} TESSEL_KILL_WHEN={}", aim->kind, aim->n,
                       aim->after ? "after" : "before");
  return TestSupport::RunShell(
      fmt::format("{} '{}' --data-dir '{}' --headless --dev --size 270x480 --fixed-dt {} --seed 3 "
                  "--start-at first-scene --frames {} --script '{}'",
                  env, TestSupport::GameBinary().string(), data.string(), kFixedDt,
                  static_cast<int>(flow.seconds / kFixedDt), (dir / "script.json").string()),
      dir / "output.txt");
}

bool Killed(const RunResult& run) { return run.code == -1 || run.code == 128 + 9; }

struct Call {
  std::string kind, path;
};

std::vector<Call> Calls(const fs::path& log) {
  std::vector<Call> calls;
  std::ifstream in(log);
  for (std::string kind, path; in >> kind && std::getline(in >> std::ws, path);)
    calls.push_back({kind, path});
  return calls;
}

// Every rename and removal before and after it, every fsync before it (after one, the disk holds
// what it holds before the next call), but not those of the art cache or the preference store:
// neither holds a payment.
std::vector<Aim> AimsFrom(const std::vector<Call>& calls) {
  std::vector<Aim> aims;
  std::map<std::string, int> seen;
  for (const Call& call : calls) {
    const int n = ++seen[call.kind];
    if (call.path.find("/Cache/") != std::string::npos || call.path.find("prefs.sqlite") != std::string::npos)
      continue;
    aims.push_back({call.kind, n, false});
    if (call.kind != "fsync") aims.push_back({call.kind, n, true});
  }
  return aims;
}

// Where the kill landed: the aimed call is the last one the run listed.
std::string Where(const Aim& aim, const fs::path& dir) {
  const auto calls = Calls(dir / "calls.log");
  return fmt::format("{} {} {} ({})", aim.after ? "after" : "before", aim.kind,
                     calls.empty() ? "?" : calls.back().path, aim.n);
}

class PaymentKillTest : public testing::TestWithParam<Flow (*)()> {};

TEST_P(PaymentKillTest, AKillAtAnyRenameLeavesThePaymentAndItsEffectBothOrNeither) {
  const Flow flow = GetParam()();
  // The first run draws the art; the second, on that art, is the one the kills repeat.
  TempDir warm, clean;
  Prepare(flow, warm.Path(), {});
  ASSERT_EQ(Play(flow, warm.Path(), nullptr).code, 0);
  const fs::path cache = warm / "data/Cache";
  Prepare(flow, clean.Path(), cache);
  const RunResult unkilled = Play(flow, clean.Path(), nullptr);
  ASSERT_EQ(unkilled.code, 0) << unkilled.output;
  const Verdict done = flow.judge(clean / "data");
  ASSERT_EQ(done.outcome, Outcome::Both) << "the flow did not pay and buy: " << done.what << "\n"
                                         << unkilled.output;

  std::vector<Aim> aims = AimsFrom(Calls(clean / "calls.log"));
  ASSERT_GE(aims.size(), 20u) << ReadFile(clean / "calls.log");
  if (aims.size() > KillCap()) aims.resize(KillCap());

  std::vector<std::unique_ptr<TempDir>> dirs;
  for (std::size_t i = 0; i < aims.size(); ++i) {
    dirs.push_back(std::make_unique<TempDir>());
    Prepare(flow, dirs.back()->Path(), cache);
  }
  // Two games at a time.
  std::vector<RunResult> runs(aims.size());
  std::atomic<std::size_t> next{0};
  auto worker = [&] {
    for (std::size_t i; (i = next++) < aims.size();) runs[i] = Play(flow, dirs[i]->Path(), &aims[i]);
  };
  {
    std::vector<std::jthread> workers(2);
    for (auto& w : workers) w = std::jthread(worker);
  }

  std::map<Outcome, int> counts;
  for (std::size_t i = 0; i < aims.size(); ++i) {
    const fs::path dir = dirs[i]->Path();
    EXPECT_TRUE(Killed(runs[i])) << "not killed " << Where(aims[i], dir) << "\n" << runs[i].output;
    Platform::Journal::Recover(dir / "data");
    const Verdict verdict = flow.judge(dir / "data");
    EXPECT_NE(verdict.outcome, Outcome::Torn) << "killed " << Where(aims[i], dir) << ": " << verdict.what;
    ++counts[verdict.outcome];
  }
  std::cout << flow.name << ": " << aims.size() << " kills, " << counts[Outcome::Neither] << " neither, "
            << counts[Outcome::Both] << " both, " << counts[Outcome::Torn] << " torn\n";
}

std::string FlowName(const testing::TestParamInfo<Flow (*)()>& info) {
  const char* names[] = {"Rocket", "PaidContinue", "RestartForCoins"};
  return names[info.index];
}

INSTANTIATE_TEST_SUITE_P(Flows, PaymentKillTest, testing::Values(&Rocket, &PaidContinue, &RestartForCoins),
                         FlowName);

}  // namespace
