#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Fuzz.h"
#include "platform/engine/LabelCache.h"

struct NeverThrown {};

namespace Labels = Platform::Engine::LabelCache;

// The label pieces in the art cache seed the labels of the next launch. The input's first two bytes
// give the pictures' width and height, then per piece a count of numbers (one byte), the numbers (four
// bytes each) and its key up to a line end: checking and seeding them never fails, however many pieces
// or which floats they claim.
TESSEL_FUZZ_TARGET(NeverThrown, {
  if (text.size() < 2) return 0;
  const int width = 1 + static_cast<unsigned char>(text[0]) % 64;
  const int height = 1 + static_cast<unsigned char>(text[1]) % 64;
  const auto pixels = std::make_shared<const Platform::PixelImage>(width, height);
  std::vector<Platform::Art::ArtImage> pictures;
  for (std::string_view rest = text.substr(2); !rest.empty();) {
    const std::size_t count =
        std::min<std::size_t>(static_cast<unsigned char>(rest[0]) % 17, (rest.size() - 1) / 4);
    std::vector<float> numbers(count);
    if (count > 0) std::memcpy(numbers.data(), rest.data() + 1, count * 4);
    rest.remove_prefix(1 + count * 4);
    const auto end = rest.find('\n');
    const std::string_view key = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    (void)Labels::Fits(key, numbers, {width, height});
    pictures.push_back({std::string(key), pixels, Platform::Art::ArtKind::LabelPiece, std::move(numbers)});
  }
  Labels::Seed(pictures);
  Labels::Clear();
})
