#pragma once

namespace Tessel {

// Keys the player's stock and unlock flags; the names are written in record files.
enum class PowerupType { None = 0, ChangeColor = 1, Shuffle = 2, Rocket = 3, Bomb = 4 };

// Every real powerup, in the order the powerup bar and the shop show them.
inline constexpr PowerupType kPowerups[] = {PowerupType::ChangeColor, PowerupType::Shuffle,
                                            PowerupType::Rocket, PowerupType::Bomb};

}  // namespace Tessel
