#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Tessel::DailyBoard {

// The daily's own saved match, beside the normal one, which the daily never touches.
inline constexpr const char* kFileName = "DailyGame.data";
// The replay beside it (ReplayFormat::FileBeside).
inline constexpr const char* kReplayFileName = "DailyGame.replay";

// The menu's request for the board of a day, handed to the game scene in the memory cache.
inline constexpr const char* kCacheKey = "daily_game";
struct Request {
  // Days since 1970-01-01 UTC.
  std::int64_t day = 0;
};

// The seed of the rules' stream for the board of `day` (days since 1970-01-01 UTC): the day alone
// decides it, so every player gets the same board that day.
std::uint64_t Seed(std::int64_t day);

// "YYYY-MM-DD" of a real calendar day from 1970-01-02 on, as days since 1970-01-01; nullopt for
// anything else.
std::optional<std::int64_t> ParseDate(std::string_view text);
// "YYYY-MM-DD".
std::string DateText(std::int64_t day);

}  // namespace Tessel::DailyBoard
