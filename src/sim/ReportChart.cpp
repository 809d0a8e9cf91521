#include "sim/ReportChart.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string>

#include <fmt/format.h>

#include "platform/art/Raster.h"

namespace Tessel::Sim {
namespace {

using namespace Platform::Art;
using Platform::Color;
using Platform::Vector2;

using Stroke = std::vector<Vector2>;

// A stroke font on a 4 x 6 grid, y up: the few characters the chart writes.
const std::map<char, std::vector<Stroke>>& Glyphs() {
  static const std::map<char, std::vector<Stroke>> glyphs = {
      {'0', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}},
      {'1', {{{1, 5}, {2, 6}, {2, 0}}, {{1, 0}, {3, 0}}}},
      {'2', {{{0, 6}, {4, 6}, {4, 3}, {0, 3}, {0, 0}, {4, 0}}}},
      {'3', {{{0, 6}, {4, 6}, {4, 0}, {0, 0}}, {{1, 3}, {4, 3}}}},
      {'4', {{{0, 6}, {0, 3}, {4, 3}}, {{4, 6}, {4, 0}}}},
      {'5', {{{4, 6}, {0, 6}, {0, 3}, {4, 3}, {4, 0}, {0, 0}}}},
      {'6', {{{4, 6}, {0, 6}, {0, 0}, {4, 0}, {4, 3}, {0, 3}}}},
      {'7', {{{0, 6}, {4, 6}, {4, 0}}}},
      {'8', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}, {{0, 3}, {4, 3}}}},
      {'9', {{{4, 3}, {0, 3}, {0, 6}, {4, 6}, {4, 0}, {0, 0}}}},
      {'A', {{{0, 0}, {0, 4}, {2, 6}, {4, 4}, {4, 0}}, {{0, 3}, {4, 3}}}},
      {'C', {{{4, 6}, {0, 6}, {0, 0}, {4, 0}}}},
      {'D', {{{0, 0}, {0, 6}, {3, 6}, {4, 5}, {4, 1}, {3, 0}, {0, 0}}}},
      {'E', {{{4, 6}, {0, 6}, {0, 0}, {4, 0}}, {{0, 3}, {3, 3}}}},
      {'F', {{{4, 6}, {0, 6}, {0, 0}}, {{0, 3}, {3, 3}}}},
      {'G', {{{4, 6}, {0, 6}, {0, 0}, {4, 0}, {4, 3}, {2, 3}}}},
      {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
      {'K', {{{0, 0}, {0, 6}}, {{4, 6}, {0, 3}, {4, 0}}}},
      {'L', {{{0, 6}, {0, 0}, {4, 0}}}},
      {'M', {{{0, 0}, {0, 6}, {2, 3}, {4, 6}, {4, 0}}}},
      {'N', {{{0, 0}, {0, 6}, {4, 0}, {4, 6}}}},
      {'O', {{{0, 0}, {4, 0}, {4, 6}, {0, 6}, {0, 0}}}},
      {'P', {{{0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}}}},
      {'R', {{{0, 0}, {0, 6}, {4, 6}, {4, 3}, {0, 3}, {4, 0}}}},
      {'S', {{{4, 6}, {0, 6}, {0, 3}, {4, 3}, {4, 0}, {0, 0}}}},
      {'T', {{{0, 6}, {4, 6}}, {{2, 6}, {2, 0}}}},
      {'Y', {{{0, 6}, {2, 3}, {4, 6}}, {{2, 3}, {2, 0}}}},
      {'%',
       {{{0, 0}, {4, 6}},
        {{0, 6}, {1, 6}, {1, 5}, {0, 5}, {0, 6}},
        {{3, 1}, {4, 1}, {4, 0}, {3, 0}, {3, 1}}}},
      {'-', {{{1, 3}, {3, 3}}}},
  };
  return glyphs;
}

// Text with its lower left corner at (x, y), in screen units (y down), `size` tall.
float TextWidth(const std::string& text, float size) { return static_cast<float>(text.size()) * size; }

void Write(Canvas& canvas, const std::string& text, float x, float y, float size, Color colour) {
  const float s = size / 6.f;
  for (char ch : text) {
    const auto it = Glyphs().find(static_cast<char>(std::toupper(static_cast<unsigned char>(ch))));
    if (it != Glyphs().end())
      for (const Stroke& stroke : it->second) {
        Stroke points;
        for (Vector2 p : stroke) points.push_back({x + p.x * s, y - p.y * s});
        canvas.Fill(
            points.size() == 1 ? Circle(points[0].x, points[0].y, s * 0.6f) : Polyline(points, s * 0.9f),
            colour);
      }
    x += size;
  }
}

Color PolicyColour(const std::string& policy) {
  if (policy == "random") return Hex(0xE8833A);
  if (policy == "greedy") return Hex(0x3A8FE8);
  if (policy == "search") return Hex(0x39B36B);
  return Hex(0x9A6BD0);
}

// A round step of at most `ticks` steps covering `top`.
double NiceStep(double top, int ticks) {
  const double raw = std::max(top, 1e-9) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
    if (m * magnitude >= raw) return m * magnitude;
  return 10 * magnitude;
}

std::string Thousands(double value) {
  if (value >= 1000 && std::fmod(value, 1000) == 0)
    return fmt::format("{}K", static_cast<long long>(value / 1000));
  return fmt::format("{}", static_cast<long long>(value));
}

}  // namespace

Platform::PixelImage StageChart(const std::vector<PolicySummary>& summaries, const LevelConfig& levels) {
  constexpr int kW = 1400, kH = 800;
  constexpr float left = 110, right = kW - 120, top = 110, bottom = kH - 90;
  Canvas canvas(kW, kH, 1.f, 3);
  canvas.Fill(RoundRect(kW / 2.f, kH / 2.f, kW / 2.f, kH / 2.f, 0), Hex(0xFBF7EE));

  int last = 1;
  double topShare = 0;
  for (const PolicySummary& s : summaries)
    for (const auto& [stage, row] : s.stages) {
      last = std::max(last, stage);
      topShare = std::max(topShare, 100.0 * row.lost / std::max(1, s.matches));
    }
  const double shareStep = NiceStep(topShare, 5);
  const double shareTop = shareStep * std::ceil(std::max(topShare, 1.0) / shareStep);
  double topTarget = 0;
  for (int st = 1; st <= last; ++st) topTarget = std::max(topTarget, double(levels.GetTargetPoint(st - 1)));
  const double targetStep = NiceStep(topTarget, 5);
  const double targetTop = targetStep * std::ceil(std::max(topTarget, 1.0) / targetStep);

  const Color ink = Hex(0x3B3B4A), grid = Hex(0xE2DCCD);
  const float slot = (right - left) / static_cast<float>(last);
  auto yShare = [&](double v) { return bottom - static_cast<float>(v / shareTop) * (bottom - top); };
  auto yTarget = [&](double v) { return bottom - static_cast<float>(v / targetTop) * (bottom - top); };

  // Grid and scales: share of matches on the left, target points on the right.
  for (double v = 0; v <= shareTop + 1e-9; v += shareStep) {
    const float y = yShare(v);
    canvas.Fill(Segment({left, y}, {right, y}, 1.5f), grid);
    const std::string label = fmt::format("{}%", static_cast<long long>(std::lround(v)));
    Write(canvas, label, left - 16 - TextWidth(label, 16), y + 8, 16, ink);
  }
  for (double v = 0; v <= targetTop + 1e-9; v += targetStep)
    Write(canvas, Thousands(v), right + 14, yTarget(v) + 8, 16, ink);

  // Bars: one slot per stage, one bar per policy.
  const float barW = slot * 0.8f / static_cast<float>(std::max<std::size_t>(1, summaries.size()));
  for (std::size_t p = 0; p < summaries.size(); ++p) {
    const PolicySummary& s = summaries[p];
    for (const auto& [stage, row] : s.stages) {
      if (row.lost == 0) continue;
      const float x0 =
          left + slot * static_cast<float>(stage - 1) + slot * 0.1f + barW * static_cast<float>(p);
      const float y = yShare(100.0 * row.lost / std::max(1, s.matches));
      canvas.Fill(RoundRect(x0 + barW / 2, (y + bottom) / 2, std::max(0.5f, barW / 2 - 1), (bottom - y) / 2,
                            std::min(3.f, barW / 4)),
                  PolicyColour(s.policy));
    }
  }

  // The target curve.
  std::vector<Vector2> curve;
  for (int st = 1; st <= last; ++st)
    curve.push_back({left + slot * (static_cast<float>(st) - 0.5f), yTarget(levels.GetTargetPoint(st - 1))});
  if (curve.size() > 1) canvas.Fill(Polyline(curve, 3.f), ink);
  for (Vector2 p : curve) canvas.Fill(Circle(p.x, p.y, 4.5f), ink);

  // Axes and the stage numbers under the slots (every k-th when there are many).
  canvas.Fill(Segment({left, bottom}, {right, bottom}, 2.5f), ink);
  canvas.Fill(Segment({left, bottom}, {left, top}, 2.5f), ink);
  canvas.Fill(Segment({right, bottom}, {right, top}, 2.5f), ink);
  const int every = std::max(1, static_cast<int>(std::ceil(last * 3 * 16.0 / (right - left))));
  for (int st = 1; st <= last; st += every) {
    const std::string label = std::to_string(st);
    Write(canvas, label, left + slot * (static_cast<float>(st) - 0.5f) - TextWidth(label, 16) / 2 + 2,
          bottom + 30, 16, ink);
  }
  Write(canvas, "STAGE REACHED", (left + right) / 2 - TextWidth("STAGE REACHED", 20) / 2, kH - 22, 20, ink);
  Write(canvas, "MATCHES", left - 60, top - 30, 16, ink);
  Write(canvas, "TARGET", right - 40, top - 30, 16, ink);

  // Legend.
  float x = left + 20;
  for (const PolicySummary& s : summaries) {
    canvas.Fill(RoundRect(x + 14, 50, 14, 14, 4), PolicyColour(s.policy));
    Write(canvas, s.policy, x + 38, 60, 20, ink);
    x += 38 + TextWidth(s.policy, 20) + 40;
  }
  canvas.Fill(Segment({x, 50}, {x + 28, 50}, 3.f), ink);
  canvas.Fill(Circle(x + 14, 50, 4.5f), ink);
  Write(canvas, "TARGET", x + 38, 60, 20, ink);
  return canvas.ToImage();
}

}  // namespace Tessel::Sim
