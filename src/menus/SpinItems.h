#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/ConfigError.h"

namespace Tessel {

enum class SpinReward { Coin = 0, ChangeColor = 1 };

// One segment of the wheel as the configuration names it: the icon is an interface image's name.
struct SpinItemConfig {
  SpinReward reward = SpinReward::Coin;
  int quantity = 0;
  std::string sprite;
};

namespace SpinItems {

inline constexpr const char* kFile = "spin_items.json";
// Fewer is no draw; more leaves no room to read a segment.
inline constexpr int kMinSegments = 2;
inline constexpr int kMaxSegments = 12;
inline constexpr int kMaxQuantity = 10000;

// {"items": [{"reward": "Coin" | "ChangeColor", "quantity": 0..10000, "sprite": "<interface image>"}]}, in
// wheel order. Throws Platform::Json::ConfigError naming the file, the field and what was expected.
std::vector<SpinItemConfig> Load(const std::filesystem::path& file);
// From text, for tests and tools; `fileName` only labels the messages.
std::vector<SpinItemConfig> Parse(std::string_view text, const std::string& fileName);

}  // namespace SpinItems
}  // namespace Tessel
