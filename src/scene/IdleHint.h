#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "rules/TilePos.h"
#include "sim/CompactBoard.h"

namespace Tessel {

class MainGameSharedData;

// After a while without a tap while the player could move, the group the search player would take
// pulses gently until the next tap. The search runs on a worker; a result for a board that has
// changed meanwhile is dropped.
class IdleHint final : public Platform::Engine::Component {
 public:
  static constexpr float kIdleSeconds = 8;
  // Playouts of the search per hint: a fixed amount of work, well within 50 ms of one core.
  static constexpr int kPlayouts = 1000;
  static constexpr float kPulseSeconds = 1.2f;
  static constexpr float kPulseScale = 0.12f;
  // How dark the tiles get between two beats.
  static constexpr float kPulseDim = 0.22f;

  explicit IdleHint(std::shared_ptr<MainGameSharedData> data);
  ~IdleHint() override;

  void Update(float dt) override;
  void OnDestroy() override;

  bool Showing() const { return !_pulsing.empty(); }

  // The cell of the group the search would take on this board; none without a group. Runs the
  // search at once, on the calling thread.
  static std::optional<TilePos> Recommend(const Sim::CompactBoard& board);

 private:
  struct Request;
  struct Pulsing {
    std::weak_ptr<Platform::Engine::Node> node;
    Platform::Engine::SpriteRenderer* sprite = nullptr;
    Platform::Vector3 scale;
    Platform::Color color;
  };

  bool PlayerCanAct() const;
  bool TappedThisFrame() const;
  void Ask(const Sim::CompactBoard& board);
  void Show(TilePos pos, double searchMs, double cpuMs);
  void Pulse();
  void Stop();

  std::shared_ptr<MainGameSharedData> _data;
  float _idle = 0;
  float _phase = 0;
  // The board the hint is for, asked or shown; its group is hinted only while the board is this one.
  std::optional<Sim::CompactBoard> _board;
  std::shared_ptr<Request> _request;
  std::vector<Pulsing> _pulsing;
};

}  // namespace Tessel
