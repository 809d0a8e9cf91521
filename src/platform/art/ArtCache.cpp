#include "platform/art/ArtCache.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <span>
#include <tuple>

#include <fmt/format.h>

#include "platform/art/DrawingInputs.h"
#include "platform/fs/FileSystem.h"
#include "platform/log/Log.h"

namespace Platform::Art::ArtCache {

namespace {

// File layout, integers little-endian: magic, format version, key length and key, image count, then
// per image its kind (one byte), name length and name, width, height, count of numbers and the
// numbers (32-bit floats); then every image's RGBA bytes in that order; last a checksum of everything
// before it. Version 1 kept a picture's numbers inside its name.
constexpr char kMagic[8] = {'T', 'E', 'S', 'S', 'A', 'R', 'T', '\n'};
constexpr std::uint32_t kFormatVersion = 2;
// Bounds on what a file may declare, so that a damaged header cannot ask for absurd allocations.
constexpr std::uint32_t kMaxKey = 4096, kMaxImages = 4096, kMaxSide = 16384;
// All pixels together: several times what the art of an 8K screen takes.
constexpr std::uint64_t kMaxPixelBytes = 512ull << 20;

// A 64-bit hash of four independent lanes, so that hashing runs near memory speed.
constexpr std::uint64_t kP1 = 0x9E3779B185EBCA87ull, kP2 = 0xC2B2AE3D27D4EB4Full, kP3 = 0x165667B19E3779F9ull;

// The shift r must stay between 1 and 63, because shifting a 64-bit value by 64 is undefined.
std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }
std::uint64_t Round(std::uint64_t acc, std::uint64_t word) { return Rotl(acc + word * kP2, 31) * kP1; }
std::uint64_t Word(const unsigned char* p) {
  std::uint64_t w;
  // Copied with memcpy because p may not be aligned for a 64-bit read.
  std::memcpy(&w, p, 8);
  return w;
}

// Continues the hash `h` over the bytes.
std::uint64_t Hash(std::span<const unsigned char> bytes, std::uint64_t h) {
  // Takes 32-byte blocks, then 8-byte words, then single bytes: 45 bytes make one block, one word
  // and five bytes. Chaining is not the same as hashing the joined bytes, since each call sets up
  // its lanes and mixes in its length again. Store and Read must therefore split the data at the
  // same points: the header, then each image.
  const unsigned char* p = bytes.data();
  std::size_t n = bytes.size();
  std::uint64_t a = h + kP1 + kP2, b = h + kP2, c = h, d = h - kP1;
  for (; n >= 32; p += 32, n -= 32) {
    a = Round(a, Word(p));
    b = Round(b, Word(p + 8));
    c = Round(c, Word(p + 16));
    d = Round(d, Word(p + 24));
  }
  std::uint64_t out = Rotl(a, 1) + Rotl(b, 7) + Rotl(c, 12) + Rotl(d, 18) + bytes.size();
  for (; n >= 8; p += 8, n -= 8) out = Rotl(out ^ Round(0, Word(p)), 27) * kP1 + kP3;
  for (; n > 0; ++p, --n) out = Rotl(out ^ (*p * kP1), 11) * kP2;
  // The closing shifts and multiplications spread each input bit over the whole result, so that
  // small changes show in both halves.
  out ^= out >> 33;
  out *= kP2;
  out ^= out >> 29;
  out *= kP3;
  return out ^ (out >> 32);
}

std::uint64_t Hash(std::string_view bytes, std::uint64_t h) {
  return Hash(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()), h);
}

void Put(std::string& out, std::uint64_t v, int bytes) {
  // Low byte first whatever the machine's own order: 300 in four bytes becomes 2C 01 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutText(std::string& out, std::string_view text) {
  Put(out, text.size(), 4);
  out.append(text);
}

// Reads the file front to back, keeping the header's bytes for the checksum.
class Reader {
 public:
  // Borrows the file and does not close it; the caller's handle must outlive the reader.
  explicit Reader(std::FILE* file) : _file(file) {}

  bool Bytes(void* into, std::size_t n) { return std::fread(into, 1, n, _file) == n; }
  // A header field: also kept for the checksum.
  bool Field(std::uint64_t& v, int bytes) {
    // Room for the widest field, so the byte count passed in must not exceed 8.
    unsigned char raw[8];
    if (!Bytes(raw, static_cast<std::size_t>(bytes))) return false;
    _header.append(reinterpret_cast<const char*>(raw), static_cast<std::size_t>(bytes));
    v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(raw[i]) << (8 * i);
    return true;
  }
  bool Text(std::string& text, std::uint64_t limit) {
    std::uint64_t n = 0;
    // The length is checked against the limit before the resize, so a damaged length cannot cause
    // a huge allocation. Field has already kept the four length bytes for the checksum, and the
    // text itself is added below.
    if (!Field(n, 4) || n > limit) return false;
    text.resize(n);
    if (!Bytes(text.data(), n)) return false;
    _header.append(text);
    return true;
  }
  const std::string& Header() const { return _header; }

 private:
  std::FILE* _file;
  std::string _header;
};

struct Closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// An image as the header declares it.
struct Entry {
  ArtKind kind = ArtKind::Drawn;
  std::string name;
  ImageSize size;
  std::vector<float> numbers;
};

std::uint32_t FloatBits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// The one check of what a file holds against what the art configuration can make, made before any
// pixel is read: why these images cannot have been stored for this art, or nothing. Names are not
// logged: they are the file's bytes.
std::optional<std::string> Unexpected(const std::vector<Entry>& entries, const Expected& expected) {
  // By the numbers' bits: NaN is no number to order by.
  std::set<std::tuple<ArtKind, std::string_view, std::vector<std::uint32_t>>> seen;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    total += static_cast<std::uint64_t>(e.size.width) * static_cast<std::uint64_t>(e.size.height) * 4;
    if (e.kind == ArtKind::Drawn) {
      const auto drawn = expected.drawn.find(e.name);
      if (drawn == expected.drawn.end() || !e.numbers.empty())
        return fmt::format("image {} is none that this art has", i);
      if (drawn->second != e.size)
        return fmt::format("image {} is {}x{}, not {}x{} as drawn", drawn->first, e.size.width, e.size.height,
                           drawn->second.width, drawn->second.height);
    } else {
      const auto kept = expected.kept.find(e.kind);
      if (kept == expected.kept.end()) return fmt::format("image {} is none that this art has", i);
      if (!kept->second(e.name, e.numbers, e.size))
        return fmt::format("image {} is no picture that its code makes", i);
    }
    std::vector<std::uint32_t> bits(e.numbers.size());
    std::transform(e.numbers.begin(), e.numbers.end(), bits.begin(), FloatBits);
    if (!seen.emplace(e.kind, e.name, std::move(bits)).second)
      return fmt::format("image {} is an earlier one again", i);
  }
  if (total > kMaxPixelBytes) return fmt::format("{} bytes of pixels, more than any screen needs", total);
  return std::nullopt;
}

// The images, or the reason they cannot be used.
std::optional<std::vector<ArtImage>> Read(const std::filesystem::path& file, std::string_view key,
                                          const Expected& expected, std::string& why) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (error) {
    why = FileExists(file) ? "unreadable (" + error.message() + ")" : "none yet";
    return std::nullopt;
  }
  std::unique_ptr<std::FILE, Closer> handle(std::fopen(file.c_str(), "rb"));
  if (!handle) {
    why = std::string("unreadable (") + std::strerror(errno) + ")";
    return std::nullopt;
  }
  Reader in(handle.get());
  std::uint64_t magic = 0, version = 0, count = 0;
  std::string storedKey;
  if (!in.Field(magic, 8) || std::memcmp(in.Header().data(), kMagic, sizeof kMagic) != 0) {
    why = "not an art cache";
    return std::nullopt;
  }
  if (!in.Field(version, 4) || version != kFormatVersion) {
    why = "another format";
    return std::nullopt;
  }
  if (!in.Text(storedKey, kMaxKey)) {
    why = "cut short";
    return std::nullopt;
  }
  if (storedKey != key) {
    why = "drawn for something else";
    return std::nullopt;
  }
  if (!in.Field(count, 4) || count > kMaxImages) {
    why = "damaged header";
    return std::nullopt;
  }
  std::vector<Entry> entries(count);
  std::uint64_t total = 0;
  for (auto& entry : entries) {
    std::uint64_t kind = 0, w = 0, h = 0, numbers = 0;
    if (!in.Field(kind, 1) || kind > static_cast<std::uint64_t>(ArtKind::LabelPiece) ||
        !in.Text(entry.name, kMaxNameBytes) || !in.Field(w, 4) || !in.Field(h, 4) || w == 0 || h == 0 ||
        w > kMaxSide || h > kMaxSide || !in.Field(numbers, 1) || numbers > kMaxNumbers) {
      why = "damaged header";
      return std::nullopt;
    }
    entry.kind = static_cast<ArtKind>(kind);
    entry.numbers.resize(numbers);
    for (float& number : entry.numbers) {
      std::uint64_t bits = 0;
      if (!in.Field(bits, 4)) {
        why = "cut short";
        return std::nullopt;
      }
      const auto narrow = static_cast<std::uint32_t>(bits);
      std::memcpy(&number, &narrow, sizeof number);
    }
    const std::uint64_t bytes = w * h * 4;
    total += bytes;
    if (total > size) {
      why = "shorter than its header says";
      return std::nullopt;
    }
    entry.size = {static_cast<int>(w), static_cast<int>(h)};
  }
  if (in.Header().size() + total + 8 != size) {
    why = "not the length its header says";
    return std::nullopt;
  }
  if (auto unexpected = Unexpected(entries, expected)) {
    why = *unexpected;
    return std::nullopt;
  }
  std::uint64_t sum = Hash(in.Header(), 0);
  std::vector<ArtImage> images(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    auto pixels = std::make_shared<PixelImage>(entries[i].size.width, entries[i].size.height);
    if (!in.Bytes(pixels->rgba.data(), pixels->rgba.size())) {
      why = "cut short";
      return std::nullopt;
    }
    sum = Hash(std::span<const unsigned char>(pixels->rgba.data(), pixels->rgba.size()), sum);
    images[i] = {std::move(entries[i].name), std::move(pixels), entries[i].kind,
                 std::move(entries[i].numbers)};
  }
  unsigned char stored[8];
  std::uint64_t storedSum = 0;
  if (!in.Bytes(stored, 8)) {
    why = "cut short";
    return std::nullopt;
  }
  for (int i = 0; i < 8; ++i) storedSum |= static_cast<std::uint64_t>(stored[i]) << (8 * i);
  if (storedSum != sum) {
    why = "damaged (checksum)";
    return std::nullopt;
  }
  return images;
}

}  // namespace

bool Enabled() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return true;
#endif
}

std::filesystem::path FileIn(const std::filesystem::path& dataFolder) {
  return dataFolder / "Cache" / "art" / "art.bin";
}

std::string_view DrawingInputs() { return kDrawingInputs; }

// Padded to 16 hex digits, so the digest has a fixed length whatever the hash value.
std::string Digest(std::string_view bytes) { return fmt::format("{:016x}", Hash(bytes, 0)); }

std::optional<std::vector<ArtImage>> Load(const std::filesystem::path& file, std::string_view key,
                                          const Expected& expected) {
  if (!Enabled()) return std::nullopt;
  std::string why;
  auto images = Read(file, key, expected, why);
  if (images)
    Log::Info("Art cache {}: {} images read", file.string(), images->size());
  else
    Log::Info("Art cache {}: {}; the art is drawn", file.string(), why);
  return images;
}

bool Store(const std::filesystem::path& file, std::string_view key, const std::vector<ArtImage>& images) {
  if (!Enabled()) return false;
  std::string header(kMagic, sizeof kMagic);
  Put(header, kFormatVersion, 4);
  PutText(header, key);
  Put(header, images.size(), 4);
  std::vector<std::string_view> parts{{}};
  for (const auto& image : images) {
    if (image.Empty() ||
        image.pixels->rgba.size() != static_cast<std::size_t>(image.Width()) * image.Height() * 4 ||
        image.name.size() > kMaxNameBytes || image.numbers.size() > kMaxNumbers) {
      Log::Warning("Art cache {}: image '{}' cannot be stored", file.string(), image.name.substr(0, 80));
      return false;
    }
    Put(header, static_cast<std::uint64_t>(image.kind), 1);
    PutText(header, image.name);
    Put(header, static_cast<std::uint64_t>(image.Width()), 4);
    Put(header, static_cast<std::uint64_t>(image.Height()), 4);
    Put(header, image.numbers.size(), 1);
    for (float number : image.numbers) Put(header, FloatBits(number), 4);
    parts.emplace_back(reinterpret_cast<const char*>(image.pixels->rgba.data()), image.pixels->rgba.size());
  }
  parts.front() = header;
  std::uint64_t sum = 0;
  for (auto part : parts) sum = Hash(part, sum);
  std::string checksum;
  Put(checksum, sum, 8);
  parts.push_back(checksum);
  if (!CreateFolders(file.parent_path())) {
    Log::Warning("Art cache {}: its folder cannot be made", file.string());
    return false;
  }
  return AtomicWriteParts(file, parts);
}

}  // namespace Platform::Art::ArtCache
