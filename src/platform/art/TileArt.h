#pragma once

// The tile themes: every colour of every theme with its image variants, selection overlay and
// explosion colour, drawn at start-up from the theme parameters.

#include <atomic>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/art/ArtConfig.h"
#include "platform/art/ArtImage.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"

namespace Platform::Art {

// What the explosion particles of one colour are tinted with.
struct ExplosionMaterial {
  Color color;
};

// The particle burst played where a tile is destroyed: white images the material tints.
struct ExplosionParticle {
  std::vector<ArtImage> images;
  int count = 14;
  float speed = 6;
  float lifetime = 0.6f;
  float size = 0.35f;
};

// One colour of one theme.
struct TileSpriteConfig {
  std::string name;
  std::vector<ArtImage> sprs;
  ArtImage selectedSpr;
  ExplosionMaterial explosionMat;

  // The variant for a sprite index; an index beyond the variants gives the first one. Throws
  // std::out_of_range when the colour has no image.
  const ArtImage& GetSprite(int index) const;
};

struct TileThemeConfig {
  std::string id;
  std::vector<TileSpriteConfig> spriteConfigs;  // indexed by the colour's type id 0..4
  // What the texts call one tile and several, in lower case.
  std::string tile = "tile", tiles = "tiles";
};

// The themes in the order the theme chooser shows them, used as a list of TileThemeConfig. A theme
// added with its drawing is drawn the first time it is reached (by index, iteration or front), so
// that start-up draws only the one shown; its id is known without drawing it. Copies share the
// themes, and a theme is drawn once even when reached from several threads.
class TileThemeList {
 public:
  using Draw = std::function<TileThemeConfig()>;

  void push_back(TileThemeConfig theme);
  void Add(std::string id, Draw draw);

  std::size_t size() const { return _entries.size(); }
  bool empty() const { return _entries.empty(); }
  const std::string& Id(std::size_t index) const { return _entries.at(index)->id; }
  // Whether the theme's images exist yet.
  bool Drawn(std::size_t index) const { return _entries.at(index)->drawn; }
  const TileThemeConfig& operator[](std::size_t index) const;
  const TileThemeConfig& front() const { return (*this)[0]; }

  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TileThemeConfig;
    using difference_type = std::ptrdiff_t;
    using pointer = const TileThemeConfig*;
    using reference = const TileThemeConfig&;
    const_iterator(const TileThemeList* list, std::size_t index) : _list(list), _index(index) {}
    reference operator*() const { return (*_list)[_index]; }
    pointer operator->() const { return &(*_list)[_index]; }
    const_iterator& operator++() {
      ++_index;
      return *this;
    }
    bool operator==(const const_iterator& o) const { return _index == o._index; }

   private:
    const TileThemeList* _list;
    std::size_t _index;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  struct Entry {
    std::string id;
    Draw draw;
    std::once_flag once;
    TileThemeConfig theme;
    std::atomic<bool> drawn{false};
  };
  std::vector<std::shared_ptr<Entry>> _entries;
};

struct TileRendererConfig {
  TileThemeList themeConfigs;
  ExplosionParticle explosionParticle;

  // The theme with this exact id, else the first theme. Throws std::out_of_range with no themes.
  const TileThemeConfig& CurrentConfig(std::string_view themeId) const;
};

// The width and height of every tile image drawn at this scale.
int TileImagePixels(const TileArtParams& params, float scale);

// Every theme, each drawn when first reached; tile images are tilePixels x scale pixels square. A theme
// among `drawn` (by id; drawn before at that size) is taken as it is.
TileRendererConfig GenerateTiles(const TileArtParams& params, float scale = 1,
                                 std::vector<TileThemeConfig> drawn = {});

// A theme's images, per colour its variants and then its selection overlay.
std::vector<ArtImage> ThemeImages(const TileThemeConfig& theme);
// The names of a theme's images, in the order of ThemeImages.
std::vector<std::string> ThemeImageNames(const TileThemeParams& theme);
// The theme put together again from images named as drawn ("<theme>/<colour>/<variant>",
// "<theme>/<colour>/selected"); nullopt when one of them is missing.
std::optional<TileThemeConfig> ThemeFromImages(const TileThemeParams& params,
                                               const std::function<const ArtImage*(std::string_view)>& find);

// One row per colour of every theme, variants side by side, overlay last; themes stacked.
PixelImage ContactSheet(const TileRendererConfig& tiles);

}  // namespace Platform::Art
