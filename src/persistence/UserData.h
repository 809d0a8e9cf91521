#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "persistence/Data.h"
#include "rules/PowerupType.h"

template <>
struct Platform::Json::EnumNames<Tessel::PowerupType> {
  // The count must match the pairs: too small does not compile, too large leaves value-initialised
  // entries at the end.
  static constexpr std::array<std::pair<Tessel::PowerupType, std::string_view>, 5> kNames{{
      {Tessel::PowerupType::None, "None"},
      {Tessel::PowerupType::ChangeColor, "ChangeColor"},
      {Tessel::PowerupType::Shuffle, "Shuffle"},
      {Tessel::PowerupType::Rocket, "Rocket"},
      {Tessel::PowerupType::Bomb, "Bomb"},
  }};
};

namespace Tessel {

// A stored match inside the player record.
struct MatchRecord {
  std::int32_t stage = 0;
  std::int32_t score = 0;
  // Nothing here keeps this unique across records; the lookup takes the first one set.
  bool isPlaying = false;

  // Self is deduced as const or non-const, so a visitor gets writable references only from a
  // writable record.
  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("stage", self.stage);
    v("score", self.score);
    v("isPlaying", self.isPlaying);
  }
};

// The player record; one per installation. Every change is saved at once with Save(true).
class UserData final : public Record<UserData> {
 public:
  static constexpr std::string_view kFullName = "Tessel.UserData";
  // Stored matches kept, best first.
  static constexpr std::size_t kMaxMatchRecords = 5;
  // Doubled random gifts before the biggest payout.
  static constexpr std::int32_t kMaxRandomStep = 4;

  // firstLaunchTime is now, in seconds since 1970-01-01 UTC.
  UserData();

  bool receiveWelcomeGift = false;
  std::int32_t coin = 0;
  std::int32_t highscore = 0;
  bool enableSound = true;
  bool enableMusic = true;
  bool isSingleTap = false;
  std::int32_t totalPlayedStage = 0;
  std::int32_t currentRandomStep = 0;
  std::int32_t lastReceivedRewardStage = 0;
  std::int32_t maxStage = 0;
  bool unlockedRandomGift = false;
  bool useFreeContinue = false;
  // The constructor replaces this 0 with the current time.
  std::int64_t firstLaunchTime = 0;
  // No value is distinct from an empty text.
  std::optional<std::string> currentVersion;
  std::int64_t updateGameTime = 0;
  std::optional<std::string> currentTileThemeId;
  std::vector<MatchRecord> matchRecords;
  // The constructor enters the four real powerups but not None, so a fresh record has no entry for
  // None in either map.
  std::map<PowerupType, std::int32_t> powerupQuantities;
  std::map<PowerupType, bool> powerupUnlocked;
  // An unlock recorded whose popup and tutorial the player has not closed yet (None: none owed).
  PowerupType unlockPopupOwed = PowerupType::None;

  Tessel::DataType DataType() const override { return Tessel::DataType::CommonShared; }

  // A stored record is read as written, then what is out of range is brought back into it (one
  // warning each), so that no count the game relies on starts negative or past its end.
  void ReadJson(const Platform::Json::Value& json, std::string_view path) override;

  // The first stored match marked as playing, or null.
  MatchRecord* PlayingMatchRecord();
  const MatchRecord* PlayingMatchRecord() const;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    // A new field has to be added here as well as above, or visitors never see it. Changing a key
    // cuts the field off from data stored under the old one.
    v("receiveWelcomeGift", self.receiveWelcomeGift);
    v("coin", self.coin);
    v("highscore", self.highscore);
    v("enableSound", self.enableSound);
    v("enableMusic", self.enableMusic);
    v("isSingleTap", self.isSingleTap);
    v("totalPlayedStage", self.totalPlayedStage);
    v("currentRandomStep", self.currentRandomStep);
    v("lastReceivedRewardStage", self.lastReceivedRewardStage);
    v("maxStage", self.maxStage);
    v("unlockedRandomGift", self.unlockedRandomGift);
    v("useFreeContinue", self.useFreeContinue);
    v("firstLaunchTime", self.firstLaunchTime);
    v("currentVersion", self.currentVersion);
    v("updateGameTime", self.updateGameTime);
    v("currentTileThemeId", self.currentTileThemeId);
    v("matchRecords", self.matchRecords);
    v("powerupQuantities", self.powerupQuantities);
    v("powerupUnlocked", self.powerupUnlocked);
    v("unlockPopupOwed", self.unlockPopupOwed);
  }

 private:
  void KeepInRange();
};

}  // namespace Tessel
