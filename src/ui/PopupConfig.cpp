/*
 * Reads the shop pages and the popup texts from two JSON files and checks every field before it is
 * used. Reader loads one file and offers typed access to its fields, and ReadPowerupEntries walks
 * a list and leaves the fields after "type" to a function given by the caller. The first problem
 * ends the loading with an error that names the file, the field and what was expected, so a caller
 * gets a complete configuration or none.
 */
#include "ui/PopupConfig.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "persistence/UserData.h"
#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigReader.h"

namespace Tessel::InGamePopups {

namespace {

namespace fs = std::filesystem;
namespace Json = Platform::Json;
using Json::Value;

// The exact words a file may use for "saleType"; a new sale type cannot be configured until it is
// listed here.
constexpr std::array<std::pair<SaleType, std::string_view>, 3> kSaleNames{
    {{SaleType::None, "None"}, {SaleType::Off_20, "Off_20"}, {SaleType::Off_30, "Off_30"}}};

// Every powerup but None, in type order.
const std::array<std::pair<PowerupType, std::string_view>, std::size(kPowerups)>& PowerupNames() {
  // Built on the first call and then reused. Each entry of kPowerups must have a JSON name,
  // because the result of NameOf is used without a check.
  static const auto names = [] {
    std::array<std::pair<PowerupType, std::string_view>, std::size(kPowerups)> list{};
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = {kPowerups[i], *Json::NameOf(kPowerups[i])};
    return list;
  }();
  return names;
}

// The messages name a file by its whole path.
struct Reader {
  Json::ConfigReader in;
  Value root;

  explicit Reader(const fs::path& file) : in(file.string()) {
    // A file that cannot be read gives no bytes. The next lines depend on Fail throwing, since
    // `*text` would otherwise be read while empty.
    const auto text = Platform::ReadFileWithin(file, Platform::kDefaultReadLimit).bytes;
    if (!text) in.Fail("", "a readable file", "but it cannot be opened");
    root = in.Parse(*text);
    if (!root.is_object()) in.Fail("", "a JSON object", Json::Found(root));
  }

  // An empty list passes; callers that need entries check for that themselves.
  const Value& List(const Value& object, const std::string& path, const char* key) const {
    const Value& v = in.Require(object, path, key, "a list");
    if (!v.is_array()) in.Fail(Json::FieldPath(path, key), "a list", Json::Found(v));
    return v;
  }
  std::string Text(const Value& object, const std::string& path, const char* key) const {
    const Value& v = in.Require(object, path, key, "a non-empty text");
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
      in.Fail(Json::FieldPath(path, key), "a non-empty text", Json::Found(v));
    return v.get<std::string>();
  }
  // Both limits are allowed values, so a quantity from 1 to 999 accepts 1 and 999 but not 0. The
  // same wording serves a missing field and a wrong one.
  int Whole(const Value& object, const std::string& path, const char* key, int min, int max) const {
    const std::string expected = fmt::format("a whole number from {} to {}", min, max);
    const Value& v = in.Require(object, path, key, expected);
    const auto number = Json::WholeNumber(v, min, max);
    if (!number) in.Fail(Json::FieldPath(path, key), expected, Json::Found(v));
    return *number;
  }
  template <typename Names>
  auto Named(const Value& object, const std::string& path, const char* key, const Names& names) const {
    const std::string expected = Json::Choices(names);
    const Value& v = in.Require(object, path, key, expected);
    // A value that is not text is treated like an unknown name, so both end in the message that
    // lists the choices.
    const auto value = v.is_string() ? Json::ValueOf(v.get_ref<const std::string&>(), names) : std::nullopt;
    if (!value) in.Fail(Json::FieldPath(path, key), expected, Json::Found(v));
    return *value;
  }
};

// The file's list under `key`: objects, each for a powerup no earlier one names; `readRest` reads the
// fields after "type".
template <typename Entry, typename ReadRest>
std::vector<Entry> ReadPowerupEntries(const fs::path& file, const char* key, std::string_view unique,
                                      ReadRest readRest) {
  // The parsed values live only as long as this reader, so entries must copy what they keep from
  // them.
  const Reader r(file);
  const Value& list = r.List(r.root, "", key);
  std::vector<Entry> entries;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string path = Json::ElementPath(key, i);
    const Value& entry = list[i];
    if (!entry.is_object()) r.in.Fail(path, "an object", Json::Found(entry));
    Entry e;
    e.type = r.Named(entry, path, "type", PowerupNames());
    // Compares with the entries read so far, so the later of two duplicates is the one reported,
    // and before its other fields are read.
    for (const auto& earlier : entries)
      if (earlier.type == e.type) r.in.Fail(path + ".type", unique, Json::Found(entry["type"]));
    readRest(r, entry, path, e);
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

std::vector<ShopPageConfig> LoadShopPages(const fs::path& file) {
  const auto readPage = [](const Reader& r, const Value& entry, const std::string& path,
                           ShopPageConfig& page) {
    page.sprite = r.Text(entry, path, "sprite");
    page.title = r.Text(entry, path, "title");
    page.info = r.Text(entry, path, "info");
    const Value& items = r.List(entry, path, "items");
    // List lets an empty list through, but a page needs something to sell.
    if (items.empty()) r.in.Fail(path + ".items", "at least one offer", Json::Found(items));
    for (std::size_t k = 0; k < items.size(); ++k) {
      const std::string itemPath = Json::ElementPath(path + ".items", k);
      if (!items[k].is_object()) r.in.Fail(itemPath, "an object", Json::Found(items[k]));
      ShopItem item;
      item.saleType = r.Named(items[k], itemPath, "saleType", kSaleNames);
      item.quantity = r.Whole(items[k], itemPath, "quantity", 1, 999);
      // 0 is accepted, so an offer can be free.
      item.price = r.Whole(items[k], itemPath, "price", 0, 1000000);
      page.items.push_back(item);
    }
  };
  return ReadPowerupEntries<ShopPageConfig>(file, "pages", "a powerup without a page yet", readPage);
}

std::vector<PowerupTexts> LoadTexts(const fs::path& file) {
  auto texts = ReadPowerupEntries<PowerupTexts>(
      file, "powerups", "a powerup without texts yet",
      [](const Reader& r, const Value& entry, const std::string& path, PowerupTexts& t) {
        t.title = r.Text(entry, path, "title");
        t.info = r.Text(entry, path, "info");
        t.tip = r.Text(entry, path, "tip");
      });
  // The unlock popup and the tip need an entry for every powerup that can be unlocked.
  for (const auto& [type, name] : PowerupNames()) {
    bool found = false;
    for (const auto& t : texts) found = found || t.type == type;
    // The reader that parsed the file is already gone, so a new one is made just to report the
    // error with the file's path.
    if (!found)
      Json::ConfigReader(file.string())
          .Fail("powerups", fmt::format("an entry for \"{}\"", name), "but there is none");
  }
  return texts;
}

PopupConfig Load(const fs::path& configFolder) {
  PopupConfig config;
  // The shop file is read first, so when both files are faulty its error is the one reported.
  config.shopPages = LoadShopPages(configFolder / kShopFile);
  config.texts = LoadTexts(configFolder / kTextsFile);
  return config;
}

}  // namespace Tessel::InGamePopups
