#pragma once

#include <memory>

#include "platform/engine/Engine.h"
#include "platform/random/Random.h"

namespace Platform::Engine {

// A small scene that shows the engine working: five coloured tiles (the middle one pulsing), a
// title label with rich text, and a button that turns green and bursts particles when tapped.
// Layout, for probing screenshots: tiles are 1 world unit wide at y = 0, x = -4, -2, 0, 2, 4; the
// button is 500 x 160 canvas units, anchored bottom centre, 200 units above the bottom edge.
namespace Demo {
inline constexpr const char* kSceneName = "Demo";
inline constexpr Color kTileColors[5] = {{0.90f, 0.27f, 0.27f, 1},
                                         {0.27f, 0.78f, 0.35f, 1},
                                         {0.25f, 0.45f, 0.92f, 1},
                                         {0.96f, 0.80f, 0.20f, 1},
                                         {0.66f, 0.35f, 0.86f, 1}};
inline constexpr Color kButtonColor{1.0f, 0.63f, 0.16f, 1};
inline constexpr Color kButtonPressedColor{0.24f, 0.78f, 0.35f, 1};

// `random` spreads the button's particles.
void Register(Engine& engine, std::shared_ptr<IRandom> random);
// A rounded square of the colour, size x size pixels, anti-aliased.
PixelImage RoundedSquare(int size, Color color, float cornerFraction = 0.22f);
}  // namespace Demo

}  // namespace Platform::Engine
