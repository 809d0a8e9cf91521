#include "app/Autoplay.h"

#include <utility>
#include <vector>

#include "app/BoardTaps.h"
#include "platform/engine/Engine.h"
#include "rules/GameExecutors.h"
#include "scene/MainGameController.h"
#include "scene/SceneNames.h"

namespace Tessel {

namespace Eng = Platform::Engine;

namespace {

// Every so many frames: slower than the board's animations, so that taps are rarely ignored.
constexpr int kFramesPerTap = 12;
constexpr float kReferenceWidth = 1080;
constexpr float kReferenceHeight = 1920;

struct Group {
  int col;
  int row;
  std::size_t size;
};

// Holds one entry per cell with a selection, not per group, so a random pick leans towards large
// groups.
std::vector<Group> Groups(const MainGameData& data) {
  std::vector<Group> groups;
  for (int c = 0; c < MainGameData::kBoardWidth; ++c)
    for (int r = 0; r < MainGameData::kBoardHeight; ++r)
      if (const auto group = TapOnTileActionExecutor::GetSelectingTiles(data, c, r); !group.empty())
        groups.push_back({c, r, group.size()});
  return groups;
}

}  // namespace

std::optional<Autoplay::Style> Autoplay::StyleNamed(const std::string& name) {
  if (name == "greedy") return Style::Greedy;
  if (name == "random") return Style::Random;
  return std::nullopt;
}

Autoplay::Autoplay(Style style, std::shared_ptr<Platform::IRandom> random)
    : _style(style), _random(std::move(random)) {}

void Autoplay::Step(Eng::Engine& engine) {
  // A press, then its release two frames later: a touch the input path sees as a tap.
  if (_pressed) {
    if (++_frames % kFramesPerTap == 2) {
      engine.InjectPointer(Eng::ScriptEntry::Kind::Up, *_pressed);
      _pressed.reset();
    }
    return;
  }
  if (++_frames % kFramesPerTap != 0) return;
  std::vector<Group> groups;
  const MainGameController* controller = GameScenes::FindController(engine.ActiveScene());
  const VisualHelper* helper =
      controller && controller->SharedData() ? controller->SharedData()->visualHelper : nullptr;
  if (controller && controller->Hub() && helper && helper->cameraAutoSize &&
      controller->Hub()->GameData()->GameState() == GameCore::GameState::Playing)
    groups = Groups(*controller->Hub()->GameData());

  Platform::Vector2 target;
  if (groups.empty()) {
    target = {_random->Value() * kReferenceWidth, _random->Value() * kReferenceHeight};
  } else {
    Group chosen = groups[static_cast<std::size_t>(_random->Range(0, static_cast<int>(groups.size())))];
    if (_style == Style::Greedy)
      for (const Group& group : groups)
        if (group.size > chosen.size) chosen = group;
    target = CellTapPoint(*helper, TilePos(chosen.col, chosen.row));
  }
  engine.InjectPointer(Eng::ScriptEntry::Kind::Down, target);
  _pressed = target;
}

}  // namespace Tessel
