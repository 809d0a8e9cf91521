/*
 * Turns the wheel's configuration into a list of segments, or stops at the first thing wrong with
 * it. Loading from a file and parsing a text differ just in where the JSON comes from; both pass
 * through the same checks. Each failed check throws, so a caller gets a complete list or none.
 */
#include "menus/SpinItems.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "platform/art/UiArt.h"
#include "platform/json/ConfigReader.h"

namespace Tessel::SpinItems {

namespace {

namespace Json = Platform::Json;
using Json::Value;

// Serves both the lookup and the list of choices in the error messages, so a new reward needs a
// row here to be accepted.
constexpr std::array<std::pair<SpinReward, std::string_view>, 2> kRewardNames{
    {{SpinReward::Coin, "Coin"}, {SpinReward::ChangeColor, "ChangeColor"}}};

std::vector<SpinItemConfig> Read(const Json::ConfigReader& in, const Value& root) {
  if (!root.is_object()) in.Fail("(top level)", "an object", Json::Found(root));
  const std::string segments = fmt::format("a list of {} to {} segments", kMinSegments, kMaxSegments);
  const Value& list = in.Require(root, "", "items", segments);
  // The type is checked as well as the size, because a JSON object with enough fields would pass
  // the size check.
  if (!list.is_array() || list.size() < kMinSegments || list.size() > kMaxSegments)
    in.Fail("items", segments, Json::Found(list));
  std::vector<SpinItemConfig> items;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string path = Json::ElementPath("items", i);
    const Value& entry = list[i];
    if (!entry.is_object()) in.Fail(path, "an object", Json::Found(entry));
    SpinItemConfig item;

    const std::string rewards = Json::Choices(kRewardNames);
    const Value& reward = in.Require(entry, path, "reward", rewards);
    // Asking for a string from another JSON type throws the library's own error, so the type is
    // tested first and the failure names the field instead.
    const auto named =
        reward.is_string() ? Json::ValueOf(reward.get<std::string>(), kRewardNames) : std::nullopt;
    if (!named) in.Fail(path + ".reward", rewards, Json::Found(reward));
    item.reward = *named;

    const std::string amounts = fmt::format("a whole number from 0 to {}", kMaxQuantity);
    const Value& quantity = in.Require(entry, path, "quantity", amounts);
    // The test below asks whether a number came back, not whether it is zero, so a quantity of 0
    // passes.
    const auto amount = Json::WholeNumber(quantity, 0, kMaxQuantity);
    if (!amount) in.Fail(path + ".quantity", amounts, Json::Found(quantity));
    item.quantity = *amount;

    constexpr std::string_view kImage = "the name of an interface image";
    const Value& sprite = in.Require(entry, path, "sprite", kImage);
    // Checking the name here reports a misspelt icon on loading, before a wheel is built.
    const auto& names = Platform::Art::UiImageNames();
    if (!sprite.is_string() ||
        std::find(names.begin(), names.end(), sprite.get<std::string>()) == names.end())
      in.Fail(path + ".sprite", kImage, Json::Found(sprite));
    item.sprite = sprite.get<std::string>();
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace

std::vector<SpinItemConfig> Load(const std::filesystem::path& file) {
  const Json::ConfigReader in(file.string());
  return Read(in, in.ParseFile());
}

std::vector<SpinItemConfig> Parse(std::string_view text, const std::string& fileName) {
  const Json::ConfigReader in(fileName);
  return Read(in, in.Parse(text));
}

}  // namespace Tessel::SpinItems
