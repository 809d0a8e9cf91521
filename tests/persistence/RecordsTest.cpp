/*
 * Checks the saved records and the helpers that turn them into bytes: the defaults of a new
 * player, the choice of the match in play, the decision to ask for a rating, the XOR text cipher
 * and the growing byte buffer. The tests share no fixture. Those that depend on time install a
 * fake clock themselves and reset it afterwards, because the clock is global to the process.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "persistence/ByteBuffer.h"
#include "persistence/IDataCrypto.h"
#include "persistence/RateData.h"
#include "persistence/UserData.h"
#include "platform/clock/Clock.h"
#include "support/LogCapture.h"

using namespace Tessel;
using TestSupport::LogCapture;

TEST(UserDataTest, NewPlayerValues) {
  // The clock must be in place before the UserData is built, since construction reads it for
  // firstLaunchTime. It can be reset straight afterwards because the value is already stored.
  Platform::Clock::Set(
      std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(1700000000)}));
  UserData user;
  Platform::Clock::Reset();
  EXPECT_EQ(user.coin, 0);
  EXPECT_TRUE(user.enableSound);
  EXPECT_TRUE(user.enableMusic);
  EXPECT_FALSE(user.isSingleTap);
  EXPECT_TRUE(user.matchRecords.empty());
  EXPECT_EQ(user.firstLaunchTime, 1700000000);
  EXPECT_EQ(user.currentVersion, std::nullopt);
  for (PowerupType type :
       {PowerupType::ChangeColor, PowerupType::Shuffle, PowerupType::Rocket, PowerupType::Bomb}) {
    EXPECT_EQ(user.powerupQuantities.at(type), 3);
    EXPECT_FALSE(user.powerupUnlocked.at(type));
  }
  EXPECT_FALSE(user.powerupQuantities.contains(PowerupType::None));
  EXPECT_EQ(user.DataType(), DataType::CommonShared);
}

TEST(UserDataTest, PlayingMatchRecordIsTheFirstMarkedOne) {
  UserData user;
  EXPECT_EQ(user.PlayingMatchRecord(), nullptr);
  // Two records are marked as playing, which shows that the earlier one in the list wins: stage 2,
  // not stage 3.
  user.matchRecords = {{1, 10, false}, {2, 20, true}, {3, 30, true}};
  ASSERT_NE(user.PlayingMatchRecord(), nullptr);
  EXPECT_EQ(user.PlayingMatchRecord()->stage, 2);
  user.matchRecords[1].isPlaying = false;
  user.matchRecords[2].isPlaying = false;
  EXPECT_EQ(user.PlayingMatchRecord(), nullptr);
}

TEST(RateDataTest, CanShowRateChecksInOrder) {
  constexpr std::int64_t kNow = 1000000;
  struct Case {
    bool enable;
    RateStatus status;
    int playedState;
    std::int64_t lastShowTime;
    bool expected;
    const char* log;
  };
  // CanShowRate stops at the first check that fails, so a row may break several and still expects
  // one message. The first row is disabled, Rated and below the minimum stage, yet reports just
  // "Not enabled". The limits are inclusive: stage 3 meets minStage 3, and a wait of exactly 600
  // seconds passes while 599 does not. A lastShowTime in the future gives a negative wait and is
  // refused.
  const Case cases[] = {
      {false, RateStatus::Rated, 0, 0, false, "[Rate] Failed: Not enabled"},
      {true, RateStatus::Rated, 9, 0, false, "[Rate] Failed: Status is Rated"},
      {true, RateStatus::WaiveOnThisVersion, 9, 0, false, "[Rate] Failed: Status is WaiveOnThisVersion"},
      {true, RateStatus::NotShowYet, 2, 0, false, "[Rate] Failed: playedState [2] < config.minStage [3]"},
      {true, RateStatus::NotShowYet, 3, kNow - 600, true, "[Rate] Success!"},
      {true, RateStatus::NotShowYet, 3, kNow - 599, false,
       "[Rate] Failed: currentTime [1000000] - lastShowTime [999401] = [599] < minTimeToShow [600]"},
      // A record from a file may hold anything; the difference never wraps.
      {true, RateStatus::NotShowYet, 3, std::numeric_limits<std::int64_t>::min(), true, "[Rate] Success!"},
      {true, RateStatus::NotShowYet, 3, kNow + 5, false,
       "[Rate] Failed: currentTime [1000000] - lastShowTime [1000005] = [-5] < minTimeToShow [600]"},
  };
  Platform::Clock::Set(std::make_shared<Platform::FakeClock>(Platform::UtcTime{std::chrono::seconds(kNow)}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    RateConfig config;
    config.enable = c.enable;
    config.minStage = 3;
    config.minTimeToShow = 600;
    RateData rate;
    rate.status = c.status;
    rate.playedState = c.playedState;
    rate.lastShowTime = c.lastShowTime;
    // Created anew for each row, so the comparison below sees one message and also proves that no
    // second one was logged.
    LogCapture log;
    EXPECT_EQ(rate.CanShowRate(config), c.expected);
    EXPECT_EQ(log.Texts(), std::vector<std::string>{c.log});
  }
  Platform::Clock::Reset();
}

TEST(SimpleDataCryptoTest, XorIsItsOwnInverseOverCodeUnits) {
  // The key is four UTF-16 units long although it takes six bytes in UTF-8, so the cipher has to
  // walk units and not bytes.
  SimpleDataCrypto crypto("key\xe2\x82\xac");  // "key€"
  for (std::string text :
       {std::string(""), std::string("{\"coin\":120}"), std::string("caf\xc3\xa9 \xf0\x9f\x98\x80")}) {
    const std::string once = crypto.XOR(text);
    // Lengths are compared in UTF-16 units because XOR can move a character into a range that
    // needs a different number of UTF-8 bytes.
    EXPECT_EQ(Utf8ToUtf16(once).size(), Utf8ToUtf16(text).size());
    EXPECT_EQ(crypto.XOR(once), text);
    EXPECT_EQ(crypto.Decrypt(crypto.Encrypt(text)), text);
  }

  // A one-unit key combines every unit with the same one, surrogate halves included.
  SimpleDataCrypto single("\x01");
  // Four units, as the emoji takes two: 0061 0062 D83D DE00 become 0060 0063 D83C DE01.
  const std::u16string units = u"ab\U0001F600";
  const std::u16string mixed = single.XOR(units);
  ASSERT_EQ(mixed.size(), units.size());
  for (std::size_t i = 0; i < units.size(); ++i) EXPECT_EQ(mixed[i], units[i] ^ 1);
  // The result holds lone surrogates, and still survives the trip through bytes.
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(mixed)), mixed);

  EXPECT_THROW(SimpleDataCrypto(""), std::invalid_argument);
}

TEST(ByteBufferTest, GrowsByDoublingAndClearsInPlace) {
  ByteBuffer buffer(3);
  EXPECT_EQ(buffer.bytes.size(), 3u);
  EXPECT_EQ(buffer.count, 0);
  buffer.bytes = {1, 2, 3};
  buffer.count = 2;
  // Doubling 3 gives 6, which is still short of 7, so it doubles again to 12. The old contents
  // stay at the front, and the later request for 5 fits and changes nothing.
  buffer.ResizeIfNeeded(7);
  EXPECT_EQ(buffer.bytes.size(), 12u);
  EXPECT_EQ(buffer.bytes[2], 3);
  buffer.ResizeIfNeeded(5);
  EXPECT_EQ(buffer.bytes.size(), 12u);
  // Clear zeroes the bytes but keeps both the size of 12 and the count of 2, so resetting count is
  // left to the caller.
  buffer.Clear();
  EXPECT_EQ(buffer.bytes, std::vector<std::uint8_t>(12, 0));
  EXPECT_EQ(buffer.count, 2);
  EXPECT_THROW(ByteBuffer(0), std::invalid_argument);
}
