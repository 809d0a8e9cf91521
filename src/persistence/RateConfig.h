#pragma once

#include <cstdint>

#include "persistence/Data.h"

namespace Tessel {

// When the rating prompt may show; built each launch from its remote default text.
class RateConfig final : public Record<RateConfig> {
 public:
  static constexpr std::string_view kFullName = "Tessel.RateConfig";

  bool enable = false;
  std::int32_t minStage = 0;
  // Seconds.
  std::int32_t minTimeToShow = 0;
  bool showAgainInNewVersion = false;

  Tessel::DataType DataType() const override { return Tessel::DataType::DontSave; }

  template <typename Self, typename Visitor>
  static void VisitFields(Self& self, Visitor& v) {
    v("enable", self.enable);
    v("minStage", self.minStage);
    v("minTimeToShow", self.minTimeToShow);
    v("showAgainInNewVersion", self.showAgainInNewVersion);
  }
};

}  // namespace Tessel
