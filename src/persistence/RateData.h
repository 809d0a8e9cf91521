#pragma once

#include <cstdint>

#include "persistence/Data.h"
#include "persistence/RateConfig.h"

namespace Tessel {

enum class RateStatus { NotShowYet = 0, WaiveOnThisVersion = 1, Rated = 2 };

}  // namespace Tessel

template <>
struct Platform::Json::EnumNames<Tessel::RateStatus> {
  static constexpr std::array<std::pair<Tessel::RateStatus, std::string_view>, 3> kNames{{
      {Tessel::RateStatus::NotShowYet, "NotShowYet"},
      {Tessel::RateStatus::WaiveOnThisVersion, "WaiveOnThisVersion"},
      {Tessel::RateStatus::Rated, "Rated"},
  }};
};

namespace Tessel {

// The player's answer to the rating prompt; a file of its own in the shared folder.
class RateData final : public Record<RateData> {
 public:
  static constexpr std::string_view kFullName = "Tessel.RateData";

  // The stage the player last reached.
  std::int32_t playedState = 0;
  // Seconds since 1970-01-01 UTC.
  std::int64_t lastShowTime = 0;
  RateStatus status = RateStatus::NotShowYet;

  Tessel::DataType DataType() const override { return Tessel::DataType::SeparatedShared; }

  // Whether the prompt may show now; logs one "[Rate] " line with the outcome.
  bool CanShowRate(const RateConfig& config) const;

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("playedState", self.playedState);
    v("lastShowTime", self.lastShowTime);
    v("status", self.status);
  }
};

}  // namespace Tessel
