#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzz.h"
#include "platform/engine/LabelCache.h"

struct NeverThrown {};

namespace Labels = Platform::Engine::LabelCache;

// The names of label pieces in the art cache seed the labels of the next launch. The input's first two
// bytes give the pictures' width and height, then one name a line: checking and seeding them never
// fails, however many pieces or which floats the names claim.
TESSEL_FUZZ_TARGET(NeverThrown, {
  if (text.size() < 2) return 0;
  const int width = 1 + static_cast<unsigned char>(text[0]) % 64;
  const int height = 1 + static_cast<unsigned char>(text[1]) % 64;
  const auto pixels = std::make_shared<const Platform::PixelImage>(width, height);
  std::vector<Platform::Art::ArtImage> pictures;
  for (std::string_view rest = text.substr(2); !rest.empty();) {
    const auto end = rest.find('\n');
    const std::string_view name = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    (void)Labels::Fits(name, {width, height});
    pictures.push_back({std::string(name), pixels});
  }
  Labels::Seed(pictures);
  Labels::Clear();
})
