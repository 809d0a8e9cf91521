#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "persistence/AppInfos.h"
#include "persistence/DataSystem.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "persistence/UserData.h"
#include "platform/clock/Clock.h"
#include "platform/fs/BackgroundWriter.h"
#include "platform/fs/DataFolder.h"
#include "platform/fs/FileSystem.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace Tessel;
using Platform::LogLevel;
using TestSupport::LogCapture;
using TestSupport::ReadFile;
using TestSupport::TempDir;
using TestSupport::WriteFile;

namespace {

constexpr std::int64_t kNow = 1766476800;  // 2025-12-23 08:00 UTC

// A per-profile record with a file of its own, and one that counts its hooks.
class ProfileNote final : public Record<ProfileNote> {
 public:
  // This name is the first half of the record's $type, "Tessel.ProfileNote, Tessel", and also the
  // name of its file, so changing it would cut the record off from files already written.
  static constexpr std::string_view kFullName = "Tessel.ProfileNote";
  std::string text;
  int loadedCalls = 0;
  int savedCalls = 0;
  // The return type is qualified because the method has the same name as the enum and hides it
  // inside the class.
  Tessel::DataType DataType() const override { return Tessel::DataType::SeparatedProfile; }
  bool SerializationEvent() const override { return true; }
  // The profile test expects one OnLoaded call from the first Get, even though no file exists yet,
  // and one OnSaved call from a single Save.
  void OnLoaded(IDataSystem&) override { ++loadedCalls; }
  void OnSaved(IDataSystem&) override { ++savedCalls; }
  // Self is a template parameter so that one list of fields can serve both const and non-const
  // records. The two counters are not visited and so do not reach the file.
  template <typename Self, typename V>
  static void VisitFields(Self& self, V& v) {
    v("text", self.text);
  }
};

class DataSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is fixed before the system is made, so a new UserData gets kNow as its
    // firstLaunchTime and the expected JSON can contain it as a constant.
    Platform::Clock::Set(
        std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(kNow)}));
    system = MakeSystem();
  }
  void TearDown() override { Platform::Clock::Reset(); }

  // Each call gives a system with no records in memory over the same folder, which is how the
  // tests imitate a restart. The serializer has to be set before Load or Get, as both throw
  // std::logic_error without one.
  std::unique_ptr<DataSystem> MakeSystem() {
    auto ds = std::make_unique<DataSystem>(dir.Path());
    ds->SetDataSerializer(std::make_shared<JsonDataSerializer>());
    return ds;
  }
  std::filesystem::path Shared(const std::string& name) const { return dir / ("SharedData/" + name); }

  TempDir dir;
  std::unique_ptr<DataSystem> system;
};

// The whole record of a player who has changed nothing, in the key order of the file. The
// comparison is exact, so adding, renaming or reordering a field of UserData makes it fail.
// Version is 1 because the record has been saved once.
const std::string kNewUserJson =
    R"({"$type":"Tessel.UserData, Tessel","receiveWelcomeGift":false,"coin":0,"highscore":0,"enableSound":true,)"
    R"("enableMusic":true,"isSingleTap":false,"totalPlayedStage":0,"currentRandomStep":0,)"
    R"("lastReceivedRewardStage":0,"maxStage":0,"unlockedRandomGift":false,"useFreeContinue":false,)"
    R"("firstLaunchTime":1766476800,"currentVersion":null,"updateGameTime":0,"currentTileThemeId":null,)"
    R"("matchRecords":[],"powerupQuantities":{"ChangeColor":3,"Shuffle":3,"Rocket":3,"Bomb":3},)"
    R"("powerupUnlocked":{"ChangeColor":false,"Shuffle":false,"Rocket":false,"Bomb":false},"unlockPopupOwed":0,"Version":1})";

}  // namespace

TEST_F(DataSystemTest, FirstLaunchFindsNothingAndWritesNothingUntilSaved) {
  int loaded = 0;
  system->OnLoaded().Add([&] { ++loaded; });
  system->Load();
  // The loaded event fires even when there was no file to read.
  EXPECT_EQ(loaded, 1);

  UserData* user = system->Get<UserData>();
  ASSERT_NE(user, nullptr);
  // A second Get returns the same object, so changes made through one pointer are seen by every
  // later caller.
  EXPECT_EQ(system->Get<UserData>(), user);
  EXPECT_EQ(user->firstLaunchTime, kNow);
  // Neither Load nor Get creates the folder; only a save does.
  EXPECT_FALSE(Platform::FileExists(dir / "SharedData"));

  LogCapture log;
  user->Save(true);
  EXPECT_EQ(user->Version, 1);
  EXPECT_EQ(ReadFile(Shared("Common")), "[" + kNewUserJson + "]");
  EXPECT_TRUE(log.Contains("--- Save file: Common"));
}

TEST_F(DataSystemTest, SavedFilesHaveTheirExactShape) {
  UserData* user = system->Get<UserData>();
  user->coin = 120;
  user->highscore = 4500;
  user->currentVersion = "1.2.0";
  user->matchRecords = {{3, 4500, true}, {1, 800, false}};
  user->powerupQuantities[PowerupType::Bomb] = 7;
  user->powerupUnlocked[PowerupType::Shuffle] = true;
  int changed = 0;
  user->OnDataChanged.Add([&] { ++changed; });
  user->Save(true);
  user->Save(false);
  EXPECT_EQ(changed, 1);

  RateData* rate = system->Get<RateData>();
  rate->playedState = 4;
  rate->lastShowTime = kNow;
  rate->status = RateStatus::WaiveOnThisVersion;
  rate->Save(true);

  Platform::BackgroundWriter::Shared().Flush();
  // The second save of the player record kept the first one beside it.
  EXPECT_EQ(Platform::ListFiles(dir / "SharedData"),
            (std::vector<std::string>{".Common.previous", "Common", "Tessel.RateData"}));
  EXPECT_EQ(
      ReadFile(Shared("Common")),
      R"([{"$type":"Tessel.UserData, Tessel","receiveWelcomeGift":false,"coin":120,"highscore":4500,)"
      R"("enableSound":true,"enableMusic":true,"isSingleTap":false,"totalPlayedStage":0,"currentRandomStep":0,)"
      R"("lastReceivedRewardStage":0,"maxStage":0,"unlockedRandomGift":false,"useFreeContinue":false,)"
      R"("firstLaunchTime":1766476800,"currentVersion":"1.2.0","updateGameTime":0,"currentTileThemeId":null,)"
      R"("matchRecords":[{"stage":3,"score":4500,"isPlaying":true},{"stage":1,"score":800,"isPlaying":false}],)"
      R"("powerupQuantities":{"ChangeColor":3,"Shuffle":3,"Rocket":3,"Bomb":7},)"
      R"("powerupUnlocked":{"ChangeColor":false,"Shuffle":true,"Rocket":false,"Bomb":false},"unlockPopupOwed":0,)"
      R"("Version":2}])");
  EXPECT_EQ(
      ReadFile(Shared("Tessel.RateData")),
      R"({"$type":"Tessel.RateData, Tessel","playedState":4,"lastShowTime":1766476800,"status":1,"Version":1})");

  // And they read back into a fresh data system.
  auto next = MakeSystem();
  LogCapture log;
  next->Load();
  EXPECT_TRUE(log.Contains("Load File: " + Shared("Common").string()));
  EXPECT_TRUE(log.Contains("Load File: " + Shared("Tessel.RateData").string()));
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  UserData* loaded = next->Get<UserData>();
  EXPECT_EQ(loaded->coin, 120);
  EXPECT_EQ(loaded->Version, 2);
  ASSERT_EQ(loaded->matchRecords.size(), 2u);
  EXPECT_EQ(loaded->PlayingMatchRecord(), &loaded->matchRecords[0]);
  EXPECT_EQ(next->Get<RateData>()->status, RateStatus::WaiveOnThisVersion);
  EXPECT_EQ(next->GetGroupData({DataType::SeparatedShared, DataType::CommonShared}),
            (std::vector<Data*>{next->Get<RateData>(), loaded}));
}

TEST_F(DataSystemTest, StoredMapsAreLaidOverTheConstructorsMaps) {
  WriteFile(Shared("Common"),
            R"([{"$type":"Tessel.UserData, Tessel","coin":9,"powerupQuantities":{"Bomb":7},"Version":4}])");
  system->Load();
  UserData* user = system->Get<UserData>();
  EXPECT_EQ(user->coin, 9);
  EXPECT_EQ(user->Version, 4);
  // Only Bomb is in the file, so it goes from 3 to 7 while the other three keep the constructor's
  // 3. Replacing the whole map would lose them.
  EXPECT_EQ(user->powerupQuantities, (std::map<PowerupType, std::int32_t>{{PowerupType::ChangeColor, 3},
                                                                          {PowerupType::Shuffle, 3},
                                                                          {PowerupType::Rocket, 3},
                                                                          {PowerupType::Bomb, 7}}));
  EXPECT_TRUE(user->enableSound);  // missing key keeps the constructor's value
  EXPECT_EQ(user->unlockPopupOwed, PowerupType::None) << "a file from before owed popups";
}

TEST_F(DataSystemTest, DotFilesAndSubFoldersAreNotLoaded) {
  // The folder has the name that SaveCustom uses for a record's own files, so such files must not
  // be taken for records. The coin values differ, 500 and 600, so a failure tells which file was
  // read.
  Platform::CreateFolders(dir / "SharedData/Custom_Tessel.UserData");
  WriteFile(Shared(".Common"), R"([{"$type":"Tessel.UserData, Tessel","coin":500}])");
  WriteFile(Shared("Custom_Tessel.UserData/Common"), R"([{"$type":"Tessel.UserData, Tessel","coin":600}])");
  LogCapture log;
  system->Load();
  EXPECT_EQ(log.Count(LogLevel::Info, "Load File: "), 0);
  EXPECT_EQ(system->Get<UserData>()->coin, 0);
}

// Each bad file is skipped with one warning naming it and kept aside; the good file beside it still
// loads.
TEST_F(DataSystemTest, BadFilesAreSkippedWithOneWarningEach) {
  std::string randomBytes(4096, '\0');
  for (std::size_t i = 0; i < randomBytes.size(); ++i)
    randomBytes[i] = static_cast<char>((i * 197 + 11) % 256);
  const std::string good = R"({"$type":"Tessel.RateData, Tessel","playedState":6,"Version":1})";
  struct Case {
    const char* name;
    std::string fileName;
    std::string content;
  };
  // Some cases pin down one rule each. The wrong module has a known class name, so both halves of
  // $type must match. The oversized file holds a valid record after its padding, so only its
  // length can rule it out. The million nested brackets must end in a warning, not in an exhausted
  // stack.
  const std::vector<Case> cases = {
      {"random bytes", "Common", randomBytes},
      {"empty file", "Common", ""},
      {"truncated JSON", "Common", R"([{"$type":"Tessel.UserData, Tessel","coin":)"},
      {"object where a list goes", "Common", R"({"$type":"Tessel.UserData, Tessel"})"},
      {"list where an object goes", "Tessel.Other", "[1,2]"},
      {"null record", "Tessel.Other", "null"},
      {"record without type", "Common", R"([{"coin":5}])"},
      {"unknown type", "Tessel.Other", R"({"$type":"Tessel.Unknown, Tessel"})"},
      {"library type", "Tessel.Other", R"({"$type":"std::basic_string<char>, libstdc++"})"},
      {"hostile type", "Tessel.Other",
       R"({"$type":"System.Diagnostics.Process, System","StartInfo":{"FileName":"sh"}})"},
      {"right class, wrong module", "Tessel.Other", R"({"$type":"Tessel.RateData, Evil"})"},
      {"type that is not text", "Tessel.Other", R"({"$type":7})"},
      {"deeply nested", "Common", std::string(1000000, '[') + std::string(1000000, ']')},
      {"too large", "Common",
       "[" + std::string(DataSystem::kMaxFileBytes, ' ') + R"({"$type":"Tessel.UserData, Tessel"}])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    Platform::CreateFolders(folder / "SharedData");
    WriteFile(folder / ("SharedData/" + c.fileName), c.content);
    WriteFile(folder / "SharedData/Tessel.RateData", good);
    DataSystem ds(folder.Path());
    ds.SetDataSerializer(std::make_shared<JsonDataSerializer>());
    LogCapture log;
    ds.Load();
    const std::string badPath = (folder / ("SharedData/" + c.fileName)).string();
    // The two counts together say that there was a single warning and that it named the bad file.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, badPath), 1);
    EXPECT_EQ(ds.Get<RateData>()->playedState, 6);
    EXPECT_EQ(ds.Get<UserData>()->coin, 0);
    EXPECT_EQ(ds.GetGroupData({DataType::CommonShared}).size(), 1u);  // only the fresh record
    EXPECT_FALSE(Platform::FileExists(badPath));
    const auto names = Platform::ListFiles(folder / "SharedData");
    ASSERT_EQ(names.size(), 2u);
    // The copy set aside comes first in the list, because "Common.bad-" and "Tessel.Other.bad-"
    // both sort before "Tessel.RateData".
    EXPECT_TRUE(names[0].starts_with(c.fileName + ".bad-")) << names[0];
    EXPECT_EQ(ReadFile(folder / ("SharedData/" + names[0])), c.content);
  }
}

// The copy kept aside survives the next save and is not read as a record at the next start.
TEST_F(DataSystemTest, UnreadableCommonFileIsKeptAsideBeforeTheNextSave) {
  const std::string broken = R"([{"$type":"Tessel.UserData, Tessel","coin":1234,)";
  WriteFile(Shared("Common"), broken);
  system->Load();
  system->Get<UserData>()->Save(true);
  Platform::BackgroundWriter::Shared().Flush();
  auto names = Platform::ListFiles(dir / "SharedData");
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], "Common");
  // The save has written a new "Common", and the damaged text is still there unchanged under its
  // other name.
  EXPECT_EQ(ReadFile(Shared(names[1])), broken);

  LogCapture log;
  MakeSystem()->Load();
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
  // The one file loaded is the new "Common"; the copy beside it is neither read nor warned about.
  EXPECT_EQ(log.Count(LogLevel::Info, "Load File: "), 1);
}

// Each save first keeps the file's last good text beside it; a current file that no longer reads is
// kept aside and its previous generation loads (and takes its place) with one warning.
TEST_F(DataSystemTest, AnUnreadableRecordFileLoadsItsPreviousGeneration) {
  system->Load();
  UserData* user = system->Get<UserData>();
  user->coin = 50;
  user->Save(true);
  user->coin = 70;
  user->Save(true);
  const std::string previous = ReadFile(Shared(".Common.previous"));
  const std::string current = ReadFile(Shared("Common"));
  EXPECT_NE(previous.find(R"("coin":50)"), std::string::npos) << previous;
  EXPECT_NE(current.find(R"("coin":70)"), std::string::npos) << current;
  {
    LogCapture log;
    auto reread = MakeSystem();
    reread->Load();
    EXPECT_EQ(reread->Get<UserData>()->coin, 70);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    EXPECT_EQ(log.Count(LogLevel::Info, "Load File: "), 1);
  }

  struct Case {
    const char* name;
    std::optional<std::string> previous;
    int coin;
    const char* warning;
  };
  std::string oneBadByte = current;
  oneBadByte[oneBadByte.find(R"("coin":70)") + 6] = ';';
  const std::vector<Case> cases = {
      {"a good previous generation", previous, 50, "is loaded instead"},
      {"no previous generation", std::nullopt, 0, "kept as"},
      {"a previous generation that does not read either", R"([{"$type":"Tessel.UserData, Tessel",)", 0,
       "was not loaded either"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFile(folder / "SharedData/Common", oneBadByte);
    if (c.previous) WriteFile(folder / "SharedData/.Common.previous", *c.previous);
    DataSystem ds(folder.Path());
    ds.SetDataSerializer(std::make_shared<JsonDataSerializer>());
    LogCapture log;
    ds.Load();
    EXPECT_EQ(ds.Get<UserData>()->coin, c.coin);
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, c.warning), 1);
    const auto names = Platform::ListFiles(folder / "SharedData");
    EXPECT_TRUE(std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return name.starts_with("Common.bad-") && ReadFile(folder / "SharedData" / name) == oneBadByte;
    }));
    if (c.coin != 50) continue;
    // Back in place before anything is saved; the next save keeps it as the previous generation.
    EXPECT_EQ(ReadFile(folder / "SharedData/Common"), previous);
    ds.Get<UserData>()->coin = 90;
    ds.Get<UserData>()->Save(true);
    EXPECT_EQ(ReadFile(folder / "SharedData/.Common.previous"), previous);
    EXPECT_NE(ReadFile(folder / "SharedData/Common").find(R"("coin":90)"), std::string::npos);
  }
}

// A stored number out of its range is brought back into it with one warning each; a list of stored
// matches keeps its five best (and the match in progress) without entries of negative stage or score.
TEST_F(DataSystemTest, OutOfRangeValuesAreClampedOrDroppedWithAWarningEach) {
  std::string records =
      R"({"stage":-1,"score":10,"isPlaying":false},{"stage":2,"score":-5,"isPlaying":false})";
  for (int i = 0; i < 300; ++i)
    records += fmt::format(R"(,{{"stage":{},"score":{},"isPlaying":false}})", i, 1000 + i);
  records += R"(,{"stage":3,"score":7,"isPlaying":true})";
  WriteFile(Shared("Common"),
            R"([{"$type":"Tessel.UserData, Tessel","coin":-5,"highscore":-1,"totalPlayedStage":-2,)"
            R"("currentRandomStep":9,"lastReceivedRewardStage":-3,"maxStage":-4,"matchRecords":[)" +
                records + R"(],"powerupQuantities":{"Bomb":-6,"Rocket":2}}])");
  LogCapture log;
  system->Load();
  const UserData& user = *system->Get<UserData>();
  EXPECT_EQ(user.coin, 0);
  EXPECT_EQ(user.highscore, 0);
  EXPECT_EQ(user.totalPlayedStage, 0);
  EXPECT_EQ(user.currentRandomStep, UserData::kMaxRandomStep);
  EXPECT_EQ(user.lastReceivedRewardStage, 0);
  EXPECT_EQ(user.maxStage, 0);
  EXPECT_EQ(user.powerupQuantities.at(PowerupType::Bomb), 0);
  EXPECT_EQ(user.powerupQuantities.at(PowerupType::Rocket), 2);
  ASSERT_EQ(user.matchRecords.size(), UserData::kMaxMatchRecords);
  EXPECT_EQ(user.matchRecords[0].score, 1299);
  EXPECT_EQ(user.matchRecords[3].score, 1296);
  EXPECT_TRUE(user.matchRecords[4].isPlaying);
  EXPECT_EQ(user.matchRecords[4].score, 7);
  EXPECT_EQ(log.Count(LogLevel::Warning), 9);
  for (const char* field :
       {"coin -5", "highscore -1", "totalPlayedStage -2", "currentRandomStep 9", "lastReceivedRewardStage -3",
        "maxStage -4", "powerupQuantities.Bomb -6", "2 of matchRecords", "holds 301 entries"})
    EXPECT_EQ(log.Count(LogLevel::Warning, field), 1) << field;

  // Values in range are read as they are, without a word.
  log.Clear();
  WriteFile(Shared("Common"),
            R"([{"$type":"Tessel.UserData, Tessel","coin":2147483647,"currentRandomStep":4,)"
            R"("matchRecords":[{"stage":0,"score":0,"isPlaying":true}]}])");
  auto again = MakeSystem();
  again->Load();
  EXPECT_EQ(again->Get<UserData>()->coin, 2147483647);
  EXPECT_EQ(again->Get<UserData>()->currentRandomStep, 4);
  EXPECT_EQ(again->Get<UserData>()->matchRecords.size(), 1u);
  EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

// A field that does not read takes its default with a warning naming it; every other field loads.
TEST_F(DataSystemTest, BadFieldsKeepTheirDefaultAndTheRestLoads) {
  struct Case {
    const char* name;
    std::string field;
    const char* path;
  };
  // 4294967296 is 2^32. Cut down to 32 bits it would become 0, the same as the default, so only
  // the warning shows that the value was refused and not truncated.
  const std::vector<Case> cases = {
      {"text where a number goes", R"("coin":"x")", "$[0].coin"},
      {"number above 32 bits", R"("coin":4294967296)", "$[0].coin"},
      {"unknown powerup key", R"("powerupQuantities":{"Laser":1})", "$[0].powerupQuantities"},
      {"list where a list of records goes", R"("matchRecords":[1])", "$[0].matchRecords[0]"},
      {"version of the wrong kind", R"("Version":"seven")", "$[0].Version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir folder;
    WriteFile(folder / "SharedData/Common",
              R"([{"$type":"Tessel.UserData, Tessel","coin":1234,"highscore":5000,)" + c.field + "}]");
    DataSystem ds(folder.Path());
    ds.SetDataSerializer(std::make_shared<JsonDataSerializer>());
    LogCapture log;
    ds.Load();
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    EXPECT_EQ(log.Count(LogLevel::Warning, c.path), 1);
    UserData* user = ds.Get<UserData>();
    EXPECT_EQ(user->highscore, 5000);
    // The field under test follows a good "coin":1234, so in the two coin cases the key appears
    // twice. The later one counts, and its bad value leaves coin at the default 0, not at 1234.
    EXPECT_EQ(user->coin, c.field.starts_with(R"("coin")") ? 0 : 1234);
  }
}

// Only the first record of a class that a load reads counts; a stray one is refused.
TEST_F(DataSystemTest, StrayRecordOfALoadedClassIsRefused) {
  WriteFile(Shared("Common"), R"([{"$type":"Tessel.UserData, Tessel","coin":5}])");
  // "AAA" sorts before "Common", yet the record in "Common" is kept. The choice therefore does not
  // depend on which file name comes first.
  WriteFile(Shared("AAA"), R"({"$type":"Tessel.UserData, Tessel","coin":999999})");
  LogCapture log;
  system->Load();
  EXPECT_EQ(log.Count(LogLevel::Warning, "AAA"), 1);
  EXPECT_EQ(system->Get<UserData>()->coin, 5);
  system->Get<UserData>()->Save(true);
  EXPECT_EQ(ReadFile(Shared("Common")).find("999999"), std::string::npos);
  EXPECT_EQ(system->GetGroupData({DataType::CommonShared}).size(), 1u);

  // Two entries of one class in the common file: the first wins.
  WriteFile(Shared("Common"), R"([{"$type":"Tessel.UserData, Tessel","coin":7},)"
                              R"({"$type":"Tessel.UserData, Tessel","coin":8}])");
  auto again = MakeSystem();
  again->Load();
  EXPECT_EQ(again->Get<UserData>()->coin, 7);
  EXPECT_EQ(again->GetGroupData({DataType::CommonShared}).size(), 1u);
}

TEST_F(DataSystemTest, SaveCountStopsAtTheTopOfItsRange) {
  // 2147483647 is the largest 32-bit signed value. Adding one would overflow, so the count has to
  // stay where it is.
  WriteFile(Shared("Common"), R"([{"$type":"Tessel.UserData, Tessel","Version":2147483647}])");
  system->Load();
  system->Get<UserData>()->Save(true);
  EXPECT_EQ(system->Get<UserData>()->Version, 2147483647);
}

TEST_F(DataSystemTest, UnwritableDataFolderKeepsRecordsInMemoryAndRetries) {
  // A plain file stands at the path of the data folder, so no SharedData folder can be made below
  // it and the write fails.
  WriteFile(dir / "blocked", "a file where the data folder should be");
  DataSystem ds(dir / "blocked");
  ds.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  ds.Load();
  UserData* user = ds.Get<UserData>();
  user->coin = 50;
  LogCapture log;
  user->Save(true);
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_EQ(log.Count(LogLevel::Warning, "Common"), 1);
  EXPECT_EQ(user->coin, 50);
  // Version counts the save although nothing reached the disk, so it may run ahead of what is
  // stored.
  EXPECT_EQ(user->Version, 1);

  // The folder becomes usable: the next save writes the record with everything it held.
  Platform::DeleteFile(dir / "blocked");
  user->Save(true);
  EXPECT_NE(ReadFile(dir / "blocked/SharedData/Common").find(R"("coin":50)"), std::string::npos);
}

TEST_F(DataSystemTest, DontSaveRecordsComeFromDefaultsAndNeverReachDisk) {
  system->SetDefault<RateConfig>(
      R"({"enable":true,"minStage":3,"minTimeToShow":60,"showAgainInNewVersion":true})");
  system->SetDefault<RateConfig>("");  // leaves the earlier default
  system->SetDefault<AppInfos>(R"({"playStoreRateUrl":"https://example.test/rate","shareGameLink":null})");
  RateConfig* config = system->Get<RateConfig>();
  EXPECT_TRUE(config->enable);
  EXPECT_EQ(config->minStage, 3);
  EXPECT_EQ(system->Get<AppInfos>()->RateUrl(), "https://example.test/rate");
  config->Save(true);
  system->SaveAll();
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_EQ(Platform::ListFiles(dir / "SharedData"), std::vector<std::string>{"Common"});
  // The common file is written even with no record to put in it, as an empty list. Neither the
  // direct Save nor SaveAll lets the two configuration records through.
  EXPECT_EQ(ReadFile(Shared("Common")), "[]");
}

TEST_F(DataSystemTest, DefaultThatDoesNotParseGivesAFreshRecord) {
  // The texts fail at different points: the first is not JSON, the second has text where a boolean
  // goes, and the last two are valid JSON but not objects. Each gives one warning with the class
  // name, and enable stays false.
  for (const char* text : {"{not json", R"({"enable":"yes"})", "null", "[]"}) {
    SCOPED_TRACE(text);
    auto ds = MakeSystem();
    ds->SetDefault<RateConfig>(text);
    LogCapture log;
    RateConfig* config = ds->Get<RateConfig>();
    ASSERT_NE(config, nullptr);
    EXPECT_FALSE(config->enable);
    EXPECT_EQ(log.Count(LogLevel::Warning, "Tessel.RateConfig"), 1);
  }
}

TEST_F(DataSystemTest, ListDefaultsKeepTheLastEntryOfEachClass) {
  // RateConfig appears twice and the later entry wins, so minStage is 2. Records in stored files
  // go the other way: there the first one counts.
  system->SetListDefault(R"([{"$type":"Tessel.RateConfig, Tessel","minStage":1},)"
                         R"({"$type":"Tessel.AppInfos, Tessel","shareGameLink":"hi"},)"
                         R"({"$type":"Tessel.RateConfig, Tessel","minStage":2}])");
  EXPECT_EQ(system->Get<RateConfig>()->minStage, 2);
  EXPECT_EQ(system->Get<AppInfos>()->shareGameLink, "hi");
}

TEST_F(DataSystemTest, ProfileRecordsCustomFilesAndHooks) {
  ProfileNote* note = system->Get<ProfileNote>();
  EXPECT_EQ(note->loadedCalls, 1);
  note->text = "hello";
  note->Save(true);
  EXPECT_EQ(note->savedCalls, 1);
  EXPECT_EQ(ReadFile(dir / "DefaultProfile/Tessel.ProfileNote"),
            R"({"$type":"Tessel.ProfileNote, Tessel","text":"hello","Version":1})");
  EXPECT_EQ(system->FolderPath(DataType::SeparatedProfile), (dir / "DefaultProfile").string());

  note->SaveCustom("board.txt", "custom content");
  // Custom files lie in a folder named "Custom_" plus the record's full name, inside the folder of
  // the record's own data type.
  EXPECT_EQ(ReadFile(dir / "DefaultProfile/Custom_Tessel.ProfileNote/board.txt"), "custom content");
  EXPECT_EQ(note->LoadCustom("board.txt"), "custom content");
  // An absent file reads as empty text and does not throw.
  EXPECT_EQ(note->LoadCustom("absent.txt"), "");
  note->DeleteCustom("board.txt");
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_FALSE(Platform::FileExists(dir / "DefaultProfile/Custom_Tessel.ProfileNote/board.txt"));

  LogCapture log;
  note->SaveCustom("../../escape", "x");
  EXPECT_EQ(log.Count(LogLevel::Warning), 1);
  EXPECT_FALSE(Platform::FileExists(dir.Path().parent_path() / "escape"));

  // A record held by no data system does nothing.
  ProfileNote loose;
  loose.SaveCustom("f", "x");
  EXPECT_EQ(loose.LoadCustom("f"), "");

  // Switching profile saves the current one, then loads the other's folder.
  auto other = MakeSystem();
  other->Load("Second");
  other->Get<ProfileNote>()->text = "second";
  other->Get<ProfileNote>()->Save(true);
  system->Switch("Second", true);
  EXPECT_EQ(system->CurrentProfileId(), "Second");
  EXPECT_EQ(system->Get<ProfileNote>()->text, "second");
}

TEST_F(DataSystemTest, CipherAppliesToEveryFile) {
  system->SetDataCrypto(std::make_shared<SimpleDataCrypto>("k\xc3\xa9y"));
  LogCapture log;
  system->Get<UserData>()->coin = 77;
  system->Get<UserData>()->Save(true);
  // With a cipher set, a save does not write the log line that the first-launch test expects
  // without one.
  EXPECT_FALSE(log.Contains("--- Save file: "));
  const std::string stored = ReadFile(Shared("Common"));
  EXPECT_EQ(stored.find("coin"), std::string::npos);

  auto next = MakeSystem();
  // The second system needs the same key, set before Load, to turn the file back into a record.
  next->SetDataCrypto(std::make_shared<SimpleDataCrypto>("k\xc3\xa9y"));
  next->Load();
  EXPECT_EQ(next->Get<UserData>()->coin, 77);
}

TEST_F(DataSystemTest, MissingSerializerIsMisuse) {
  DataSystem ds(dir.Path());
  EXPECT_THROW(ds.Load(), std::logic_error);
  EXPECT_THROW(ds.Get<UserData>(), std::logic_error);
}

TEST_F(DataSystemTest, WithoutARootThePlatformDataFolderIsUsed) {
  Platform::DataFolder::Set(dir / "data");
  DataSystem ds;
  ds.SetDataSerializer(std::make_shared<JsonDataSerializer>());
  EXPECT_EQ(ds.FolderPath(DataType::CommonShared), (dir / "data/SharedData").string());
  EXPECT_EQ(ds.FolderPath(DataType::CommonProfile), (dir / "data/DefaultProfile").string());
  ds.Get<UserData>()->Save(true);
  Platform::BackgroundWriter::Shared().Flush();
  EXPECT_TRUE(Platform::IsRegularFile(dir / "data/SharedData/Common"));
  // The data folder is shared by the whole process while dir belongs to this test, so leaving it
  // set would send later systems without a root to this test's folder.
  Platform::DataFolder::Reset();
}
