/*
 * Provides a zero-filled byte array that grows by doubling.
 */
#include "persistence/ByteBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace Tessel {

ByteBuffer::ByteBuffer(std::int32_t size) {
  if (size < 1) throw std::invalid_argument("Size must be at least 1");
  bytes.resize(static_cast<std::size_t>(size));
}

void ByteBuffer::ResizeIfNeeded(std::int32_t size) {
  if (size <= 0) return;
  // Starting from at least 1 lets an emptied vector grow, as doubling 0 would loop forever. A
  // length of 100 asked for 250 becomes 400.
  std::size_t length = std::max<std::size_t>(bytes.size(), 1);
  while (length < static_cast<std::size_t>(size)) length *= 2;
  if (length != bytes.size()) bytes.resize(length);
}

void ByteBuffer::Clear() { std::fill(bytes.begin(), bytes.end(), std::uint8_t{0}); }

}  // namespace Tessel
