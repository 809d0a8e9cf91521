#pragma once

#include <cstdint>
#include <vector>

namespace Tessel {

// A growable byte array.
class ByteBuffer {
 public:
  // Throws std::invalid_argument when size is below 1.
  explicit ByteBuffer(std::int32_t size);

  // Doubles the length until it holds size bytes; the content is kept.
  void ResizeIfNeeded(std::int32_t size);
  // Zeroes every byte; count is left as it is.
  void Clear();

  std::vector<std::uint8_t> bytes;
  std::int32_t count = 0;
};

}  // namespace Tessel
