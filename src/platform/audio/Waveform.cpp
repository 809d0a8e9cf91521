/*
 * Draws a clip as a picture, with the range of sample values per column in the top half and a
 * log-frequency spectrogram in the bottom half. Both halves map column x to sample n * x / width,
 * so they line up in time. An empty clip yields just the background.
 */
#include "platform/audio/Waveform.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace Platform::Audio {

namespace {

void Put(PixelImage& img, int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Pixels outside the image are dropped, because the 3-pixel spectrogram rows can run past the
  // bottom edge.
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  auto* p = img.At(x, y);
  p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
}

}  // namespace

PixelImage WaveformImage(const AudioClip& clip, int width, int height) {
  PixelImage img(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) Put(img, x, y, 24, 26, 40);
  const int waveH = height / 2;
  const std::size_t n = clip.samples.size();
  if (n == 0) return img;
  // Full scale and clipping guides.
  for (int x = 0; x < width; x += 2)
    Put(img, x, 2, 120, 40, 40), Put(img, x, waveH - 3, 120, 40, 40), Put(img, x, waveH / 2, 60, 60, 80);
  for (int x = 0; x < width; ++x) {
    // a + 1 gives each column at least one sample when the clip is shorter than the picture is
    // wide.
    std::size_t a = n * x / width, b = std::max(a + 1, n * (x + 1) / width);
    float lo = 1, hi = -1;
    for (std::size_t i = a; i < b && i < n; ++i)
      lo = std::min(lo, clip.samples[i]), hi = std::max(hi, clip.samples[i]);
    // Row 3 stands for +1 and row waveH - 3 for -1; at a height of 300 that is rows 3 to 147.
    int y0 = static_cast<int>((1 - hi) * 0.5f * (waveH - 6)) + 3,
        y1 = static_cast<int>((1 - lo) * 0.5f * (waveH - 6)) + 3;
    for (int y = y0; y <= y1; ++y) Put(img, x, y, 110, 200, 255);
  }
  // Spectrogram: a plain DFT of a window per column, log frequency 50 Hz .. 12 kHz.
  const int bins = height - waveH - 4;
  const int window = 512;
  std::vector<float> hann(window / 2);
  // Just the even samples are used, so 256 weights cover a window of 512.
  for (int i = 0; i < window / 2; ++i) hann[i] = 0.5f - 0.5f * std::cos(6.2831853f * (2 * i) / window);
  for (int x = 0; x < width; ++x) {
    std::size_t centre = n * x / width;
    for (int yb = 0; yb < bins; yb += 3) {
      // The top row is 50 * 240 = 12000 Hz; halfway down it is 50 * sqrt(240), about 775 Hz.
      float f = 50 * std::pow(240.f, 1 - static_cast<float>(yb) / bins);
      std::complex<float> acc = 0, turn = 1;
      // The phasor turns by a fixed step per sample pair, so no sine per sample.
      const std::complex<float> step = std::polar(1.f, -2 * 6.2831853f * f / clip.sampleRate);
      for (int i = 0; i < window; i += 2, turn *= step) {
        long long idx = static_cast<long long>(centre) + i - window / 2;
        if (idx < 0 || idx >= static_cast<long long>(n)) continue;
        acc += turn * (clip.samples[idx] * hann[i / 2]);
      }
      // The weights add up to window / 4 = 128, so a full-scale sine reads about 0.5, or -6 dB,
      // and gets a brightness of 0.9. The 1e-6 keeps the logarithm finite on silence.
      float db = 20 * std::log10(static_cast<float>(std::abs(acc)) / (window / 4) + 1e-6f);
      float v = std::clamp((db + 60) / 60, 0.f, 1.f);
      auto c = static_cast<std::uint8_t>(v * 255);
      for (int k = 0; k < 3; ++k)
        Put(img, x, waveH + 4 + yb + k, c, static_cast<std::uint8_t>(c * 0.7f),
            static_cast<std::uint8_t>(60 + c * 0.5f));
    }
  }
  return img;
}

}  // namespace Platform::Audio
