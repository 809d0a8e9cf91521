#pragma once

#include <vector>

#include "platform/math/PixelImage.h"
#include "rules/LevelConfig.h"
#include "sim/TuningReport.h"

namespace Tessel::Sim {

// The stage-reached distribution of each policy as bars (share of its matches lost in each stage),
// with the target of each stage as a curve on the right-hand scale. Drawn by the game's rasterizer;
// its labels are strokes of its own, since the game's text needs the engine.
Platform::PixelImage StageChart(const std::vector<PolicySummary>& summaries, const LevelConfig& levels);

}  // namespace Tessel::Sim
