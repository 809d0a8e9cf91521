#include "rules/DailyBoard.h"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace Tessel::DailyBoard {

std::uint64_t Seed(std::int64_t day) {
  // splitmix64 of the day under a salt of the daily's own, so that a day's board is not the board
  // a run seeded with the same number deals.
  std::uint64_t z = static_cast<std::uint64_t>(day) + 0x7e55e1da11ab0a4dULL + 0x9e3779b97f4a7c15ULL;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::optional<std::int64_t> ParseDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t at, std::size_t length, int& out) {
    const char* first = text.data() + at;
    const char* last = first + length;
    for (const char* c = first; c != last; ++c)
      if (*c < '0' || *c > '9') return false;
    return std::from_chars(first, last, out).ptr == last;
  };
  int y = 0, m = 0, d = 0;
  if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(m)),
                                         std::chrono::day(static_cast<unsigned>(d))};
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  if (days < 1) return std::nullopt;
  return days;
}

std::string DateText(std::int64_t day) {
  const std::chrono::year_month_day date{std::chrono::sys_days(std::chrono::days(day))};
  return fmt::format("{:04d}-{:02d}-{:02d}", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

}  // namespace Tessel::DailyBoard
