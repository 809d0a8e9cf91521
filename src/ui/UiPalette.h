#pragma once

#include "platform/math/Vector.h"

// The interface's colours: bright, rounded and friendly, dark purple text for contrast.
namespace Tessel::Palette {

using Platform::Color;

inline constexpr Color kInk{0.29f, 0.18f, 0.52f, 1};
inline constexpr Color kInkSoft{0.52f, 0.40f, 0.78f, 1};
inline constexpr Color kCream{1.f, 0.976f, 0.93f, 1};
// Cream that lets a little of the sky through, for the display's panels over the background.
inline constexpr Color kCreamSheer{1.f, 0.976f, 0.93f, 0.96f};
inline constexpr Color kLilac{0.93f, 0.89f, 1.f, 1};
inline constexpr Color kBorder{0.56f, 0.42f, 0.94f, 1};
inline constexpr Color kGold{1.f, 0.78f, 0.24f, 1};
inline constexpr Color kPaleGold{1.f, 0.93f, 0.6f, 1};
inline constexpr Color kPink{1.f, 0.44f, 0.57f, 1};
inline constexpr Color kRed{0.93f, 0.3f, 0.36f, 1};
inline constexpr Color kGreen{0.36f, 0.80f, 0.37f, 1};
inline constexpr Color kGreenDark{0.16f, 0.45f, 0.18f, 1};
inline constexpr Color kOrange{1.f, 0.62f, 0.2f, 1};
inline constexpr Color kOrangeDark{0.6f, 0.3f, 0.05f, 1};

}  // namespace Tessel::Palette
