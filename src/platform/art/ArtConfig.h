#pragma once

// Parameters of the generated art, read from assets/config/tile_themes.json and ui_art.json.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/json/ConfigError.h"
#include "platform/math/Vector.h"

namespace Platform::Art {

// A configuration file that does not say what the art needs.
using ArtConfigError = Json::ConfigError;

struct TileColorParams {
  std::string name;
  Color color;
  Color explosion;
  std::string shape;
};

struct TileThemeParams {
  std::string id;
  std::string style;  // "cats", "gems" or "contrast": which drawer paints the theme
  // What the theme calls one tile and several, in lower case ("cat", "cats").
  std::string tile = "tile", tiles = "tiles";
  int variants = 5;
  std::vector<TileColorParams> colors;
};

struct ParticleParams {
  int count = 14;
  float speed = 6;
  float lifetime = 0.6f;
  float size = 0.35f;
};

struct TileArtParams {
  int tilePixels = 112;
  int supersample = 4;
  std::vector<TileThemeParams> themes;
  ParticleParams particle;
};

struct UiArtParams {
  int iconPixels = 128;
  int buttonWidth = 256;
  int buttonHeight = 104;
  int panelPixels = 192;
  int popupWidth = 480;
  int popupHeight = 560;
  int backgroundWidth = 540;
  int backgroundHeight = 960;
  Color backgroundTop{0.55f, 0.80f, 1.0f, 1};
  Color backgroundBottom{0.78f, 0.62f, 1.0f, 1};
  Color panel{1.0f, 0.97f, 0.9f, 1};
  Color button{0.36f, 0.8f, 0.36f, 1};
};

// The text of a configuration file; throws ArtConfigError naming the file when it cannot be read.
std::string ReadArtConfig(const std::filesystem::path& file);
// Reads a file; throws ArtConfigError naming the file, the field and what was expected.
TileArtParams LoadTileArtParams(const std::filesystem::path& file);
UiArtParams LoadUiArtParams(const std::filesystem::path& file);
// From text, for tests and tools; fileName only labels the messages.
TileArtParams ParseTileArtParams(const std::string& text, const std::string& fileName);
UiArtParams ParseUiArtParams(const std::string& text, const std::string& fileName);

// The shape names each style knows, in colour order of the shipped themes.
const std::vector<std::string>& ShapesOfStyle(const std::string& style);

}  // namespace Platform::Art
