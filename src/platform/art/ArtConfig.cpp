#include "platform/art/ArtConfig.h"

#include <algorithm>
#include <map>

#include "platform/fs/FileSystem.h"
#include "platform/json/ConfigReader.h"

namespace Platform::Art {

namespace {

using Json::Value;

// The messages name a file by its name alone.
struct Reader : Json::ConfigReader {
  using ConfigReader::ConfigReader;

  int Int(const Value& obj, const std::string& path, const char* key, int fallback, int min, int max) const {
    const Value* v = Find(obj, path, key);
    // The fallback is returned without a range check, so the default in the struct has to lie
    // within the limits by itself.
    if (!v) return fallback;
    std::string where = Json::FieldPath(path, key);
    // Type and range are checked apart so that the message fits: a text or a fraction is told "an
    // integer", a number out of bounds is told the bounds.
    if (!v->is_number_integer()) Fail(where, "an integer");
    const auto n = Json::WholeNumber(*v, min, max);
    if (!n) Fail(where, "an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return *n;
  }

  Color ColorText(const std::string& text, const std::string& where) const {
    // The length and digits are settled here first, so the stoi calls below cannot throw or run
    // past the end. The cast to unsigned char is needed because isxdigit is undefined for negative
    // values.
    bool ok = (text.size() == 7 || text.size() == 9) && text[0] == '#' &&
              std::all_of(text.begin() + 1, text.end(),
                          [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
    if (!ok) Fail(where, "a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
    // Turns the i-th pair of hex digits into 0 to 1. For "#FF8000", byte(1) takes the two
    // characters from position 3, "80", giving 128 / 255, about 0.5; with no fourth pair, alpha is
    // 1.
    auto byte = [&](int i) { return std::stoi(text.substr(1 + i * 2, 2), nullptr, 16) / 255.f; };
    return {byte(0), byte(1), byte(2), text.size() == 9 ? byte(3) : 1.f};
  }

  Color ColorField(const Value& obj, const std::string& path, const char* key,
                   std::optional<Color> fallback) const {
    const Value* v = Find(obj, path, key);
    std::string where = Json::FieldPath(path, key);
    if (!v) {
      // Passing no fallback is what makes a colour required. The code below dereferences v, so it
      // relies on Fail not returning.
      if (fallback) return *fallback;
      Fail(where, "a colour \"#RRGGBB\"");
    }
    if (!v->is_string()) Fail(where, "a colour \"#RRGGBB\"");
    return ColorText(v->get<std::string>(), where);
  }
};

}  // namespace

const std::vector<std::string>& ShapesOfStyle(const std::string& style) {
  static const std::map<std::string, std::vector<std::string>> kShapes{
      {"cats", {"round", "wide", "square", "tall", "chubby"}},
      {"gems", {"brilliant", "princess", "emerald", "trillion", "hexagon"}},
      {"contrast", {"circle", "square", "triangle", "diamond", "star"}},
  };
  // The function returns a reference, so an unknown style needs a lasting empty list to refer to;
  // callers take an empty result to mean unknown.
  static const std::vector<std::string> kNone;
  auto it = kShapes.find(style);
  return it == kShapes.end() ? kNone : it->second;
}

TileArtParams ParseTileArtParams(const std::string& text, const std::string& fileName) {
  const Reader r(fileName);
  const Value root = r.ParseObject(text);
  TileArtParams params;
  params.tilePixels = r.Int(root, "$", "tilePixels", params.tilePixels, 16, 1024);
  params.supersample = r.Int(root, "$", "supersample", params.supersample, 1, 8);
  if (const Value* p = r.Find(root, "$", "particle")) {
    params.particle.count = r.Int(*p, "particle", "count", params.particle.count, 1, 200);
    params.particle.speed = r.Number(*p, "particle", "speed", params.particle.speed, 0, 100);
    params.particle.lifetime = r.Number(*p, "particle", "lifetime", params.particle.lifetime, 0.05f, 10);
    params.particle.size = r.Number(*p, "particle", "size", params.particle.size, 0.01f, 10);
  }
  const Value* themes = r.Find(root, "$", "themes");
  if (!themes || !themes->is_array() || themes->empty()) r.Fail("themes", "a non-empty list of themes");
  for (std::size_t t = 0; t < themes->size(); ++t) {
    const Value& tj = (*themes)[t];
    const std::string path = Json::ElementPath("themes", t);
    TileThemeParams theme;
    theme.id = r.Text(tj, path, "id");
    theme.style = r.Text(tj, path, "style");
    if (r.Find(tj, path, "tile")) theme.tile = r.Text(tj, path, "tile");
    if (r.Find(tj, path, "tiles")) theme.tiles = r.Text(tj, path, "tiles");
    const auto& shapes = ShapesOfStyle(theme.style);
    if (shapes.empty()) r.Fail(path + ".style", "\"cats\", \"gems\" or \"contrast\"");
    theme.variants = r.Int(tj, path, "variants", theme.variants, 1, 5);
    const Value* colors = r.Find(tj, path, "colors");
    if (!colors || !colors->is_array() || colors->size() != 5)
      r.Fail(path + ".colors", "a list of 5 colours");
    for (std::size_t c = 0; c < colors->size(); ++c) {
      const Value& cj = (*colors)[c];
      const std::string cpath = Json::ElementPath(path + ".colors", c);
      TileColorParams color;
      color.name = r.Text(cj, cpath, "name");
      color.color = r.ColorField(cj, cpath, "color", std::nullopt);
      color.explosion = r.ColorField(cj, cpath, "explosion", color.color);
      color.shape = r.Text(cj, cpath, "shape");
      if (std::find(shapes.begin(), shapes.end(), color.shape) == shapes.end()) {
        std::string list;
        for (auto& s : shapes) list += (list.empty() ? "" : ", ") + ("\"" + s + "\"");
        r.Fail(cpath + ".shape", "one of " + list);
      }
      theme.colors.push_back(color);
    }
    for (std::size_t i = 0; i < params.themes.size(); ++i)
      if (params.themes[i].id == theme.id) r.Fail(path + ".id", "an id no other theme has");
    params.themes.push_back(std::move(theme));
  }
  return params;
}

UiArtParams ParseUiArtParams(const std::string& text, const std::string& fileName) {
  const Reader r(fileName);
  const Value root = r.ParseObject(text);
  // Each field is optional here, so an empty JSON object gives the default interface art.
  UiArtParams s;
  s.iconPixels = r.Int(root, "$", "iconPixels", s.iconPixels, 16, 1024);
  s.buttonWidth = r.Int(root, "$", "buttonWidth", s.buttonWidth, 16, 2048);
  s.buttonHeight = r.Int(root, "$", "buttonHeight", s.buttonHeight, 16, 1024);
  s.panelPixels = r.Int(root, "$", "panelPixels", s.panelPixels, 16, 2048);
  s.popupWidth = r.Int(root, "$", "popupWidth", s.popupWidth, 16, 2048);
  s.popupHeight = r.Int(root, "$", "popupHeight", s.popupHeight, 16, 2048);
  s.backgroundWidth = r.Int(root, "$", "backgroundWidth", s.backgroundWidth, 16, 4096);
  s.backgroundHeight = r.Int(root, "$", "backgroundHeight", s.backgroundHeight, 16, 4096);
  s.backgroundTop = r.ColorField(root, "$", "backgroundTop", s.backgroundTop);
  s.backgroundBottom = r.ColorField(root, "$", "backgroundBottom", s.backgroundBottom);
  s.panel = r.ColorField(root, "$", "panel", s.panel);
  s.button = r.ColorField(root, "$", "button", s.button);
  return s;
}

std::string ReadArtConfig(const std::filesystem::path& file) {
  auto text = ReadFileBounded(file, kDefaultReadLimit, true);
  // Unlike the optional service settings, a missing art file is an error. The message gives the
  // short name first and then the full path, to show where it was looked for.
  if (!text) throw ArtConfigError(file.filename().string() + ": missing or unreadable at " + file.string());
  return *text;
}

TileArtParams LoadTileArtParams(const std::filesystem::path& file) {
  return ParseTileArtParams(ReadArtConfig(file), file.filename().string());
}

UiArtParams LoadUiArtParams(const std::filesystem::path& file) {
  return ParseUiArtParams(ReadArtConfig(file), file.filename().string());
}

}  // namespace Platform::Art
