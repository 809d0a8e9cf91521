/*
 * Serialises a clip as a 44-byte RIFF header followed by its samples as 16-bit little-endian
 * values, and saves those bytes with a single atomic write.
 */
#include "platform/audio/Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/fs/FileSystem.h"

namespace Platform::Audio {

namespace {

void Put(std::string& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace

std::string EncodeWav(const AudioClip& clip) {
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size leaves out the 8 bytes of its own tag and size field: 44 + dataBytes - 8.
  Put(out, 36 + dataBytes, 4);
  out += "WAVEfmt ";
  Put(out, 16, 4);
  Put(out, 1, 2);  // PCM
  Put(out, 1, 2);  // mono
  Put(out, static_cast<std::uint32_t>(clip.sampleRate), 4);
  Put(out, static_cast<std::uint32_t>(clip.sampleRate * 2), 4);
  Put(out, 2, 2);
  Put(out, 16, 2);
  out += "data";
  Put(out, dataBytes, 4);
  for (float s : clip.samples) {
    // Clamped before scaling, since a sample beyond full scale would not fit in 16 bits: 1.5 is
    // stored as 32767.
    auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.f, 1.f) * 32767));
    Put(out, static_cast<std::uint16_t>(v), 2);
  }
  return out;
}

bool SaveWav(const AudioClip& clip, const std::filesystem::path& file) {
  if (file.has_parent_path()) CreateFolders(file.parent_path());
  return AtomicWrite(file, EncodeWav(clip), false);
}

}  // namespace Platform::Audio
