#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/prefs/PreferenceStore.h"
#include "support/Consent.h"
#include "support/Shell.h"
#include "support/TempDir.h"
#include "ui/HintSetting.h"

namespace {

using Json = nlohmann::json;
using TestSupport::TempDir;

constexpr float kStep = 0.05f;

int Frame(float seconds) { return static_cast<int>(seconds / kStep + 0.5f); }

// A new player's match on a 9:16 screen, idle but for the script's taps (reference pixels). The log
// tells when the hint came and went; the screenshots' own log lines mark moments of game time in it.
std::string Play(const TempDir& dir, const Json& script, float seconds,
                 const std::vector<float>& marks = {}) {
  const auto game = dir / "game";
  std::filesystem::create_directories(game);
  TestSupport::GiveConsent(game);
  TestSupport::WriteFile(dir / "script.json", script.dump());
  std::string shots;
  for (float at : marks)
    shots += fmt::format(" --screenshot '{}@{}'", (dir / "shot.png").string(), Frame(at));
  const auto r = TestSupport::RunShell(
      fmt::format("'{}' --data-dir '{}' --headless --size 540x960 --fixed-dt {} --scene MainGame --seed 5 "
                  "--log-level info --frames {} --script '{}'{}",
                  TestSupport::GameBinary().string(), game.string(), kStep, Frame(seconds),
                  (dir / "script.json").string(), shots),
      dir / "output.txt");
  EXPECT_EQ(r.code, 0) << r.output;
  return r.output;
}

std::size_t At(const std::string& log, const std::string& line) { return log.find(line); }

std::string Mark(float seconds) { return fmt::format("Screenshot of frame {} written", Frame(seconds)); }

// On the score panel: a tap that reaches no button and no tile.
const Json kIdleTap = {540, 330};
const Json kMenuButton = {87, 76};

TEST(HintTest, TheHintComesAfterEightIdleSecondsAndGoesAtTheNextTap) {
  TempDir dir;
  const std::string log =
      Play(dir, Json::array({{{"at", 3.0}, {"tap", kIdleTap}}, {{"at", 16.0}, {"tap", kIdleTap}}}), 19,
           {10.6f, 14.5f, 16.5f});
  const auto shown = At(log, "Hint shown: a group of ");
  ASSERT_NE(shown, std::string::npos) << log;
  EXPECT_EQ(log.find("Hint shown", shown + 1), std::string::npos) << "one hint per idle spell\n" << log;
  EXPECT_LT(At(log, Mark(10.6f)), shown) << "the hint came before eight seconds without a tap\n" << log;
  EXPECT_LT(shown, At(log, Mark(14.5f))) << log;
  const auto hidden = At(log, "Hint hidden");
  ASSERT_NE(hidden, std::string::npos) << log;
  EXPECT_LT(At(log, Mark(14.5f)), hidden) << log;
  EXPECT_LT(hidden, At(log, Mark(16.5f))) << "the tap at 16 s did not end the hint\n" << log;
}

TEST(HintTest, NoHintWhileAPopupIsOpenOrWithTheSwitchOff) {
  {
    SCOPED_TRACE("the settings popup stays open");
    TempDir dir;
    const std::string log = Play(dir, Json::array({{{"at", 3.0}, {"tap", kMenuButton}}}), 14);
    EXPECT_EQ(At(log, "Hint shown"), std::string::npos) << log;
  }
  {
    // The switch is the fifth row of the settings; the popup's close button is at its top right.
    SCOPED_TRACE("switched off in the settings, which are closed again");
    TempDir dir;
    const std::string log = Play(dir,
                                 Json::array({{{"at", 3.0}, {"tap", kMenuButton}},
                                              {{"at", 4.0}, {"tap", {540, 960}}},
                                              {{"at", 5.0}, {"tap", {970, 138}}}}),
                                 16);
    EXPECT_EQ(At(log, "Hint shown"), std::string::npos) << log;
    Platform::SqlitePreferenceStore prefs(dir / "game" / Platform::SqlitePreferenceStore::kFileName);
    EXPECT_EQ(prefs.GetInt(Tessel::HintSetting::kPreferenceKey, 1), 0)
        << "the choice is kept for the next launch";
  }
}

}  // namespace
