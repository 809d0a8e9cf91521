#pragma once

#include <optional>
#include <string_view>

namespace Platform::Tweening {

enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

inline constexpr Ease kDefaultEase = Ease::OutQuad;
inline constexpr float kBackOvershoot = 1.70158f;

// Progress t in [0, 1] to eased progress; 0 and 1 map to themselves. Back and elastic overshoot.
float Evaluate(Ease ease, float t);

// "OutQuad", "InOutBack", ... as in the enumerator names.
std::optional<Ease> ParseEase(std::string_view name);

}  // namespace Platform::Tweening
