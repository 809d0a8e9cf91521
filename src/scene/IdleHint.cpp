#include "scene/IdleHint.h"

#include <time.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <numbers>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/threads/ThreadPool.h"
#include "rules/BoardGroups.h"
#include "scene/MainGameSharedData.h"
#include "sim/SearchPlayer.h"
#include "ui/HintSetting.h"

namespace Tessel {

namespace Eng = Platform::Engine;

// Filled in by the worker, read by the frame that finds it done.
struct IdleHint::Request {
  std::mutex mutex;
  bool done = false;
  std::optional<TilePos> pos;
  double milliseconds = 0;
  double cpuMilliseconds = 0;
};

namespace {

// The calling thread's own processor time, which a busy machine does not inflate; 0 where unknown.
double ThreadCpuMilliseconds() {
  timespec t{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

}  // namespace

IdleHint::IdleHint(std::shared_ptr<MainGameSharedData> data) : _data(std::move(data)) {}

IdleHint::~IdleHint() = default;

std::optional<TilePos> IdleHint::Recommend(const Sim::CompactBoard& board) {
  // Seeded by the board alone: the same board gets the same hint, and no stream of the game is drawn.
  std::uint64_t seed = 0xcbf29ce484222325ull;
  for (auto cell : board.cells) seed = (seed ^ static_cast<std::uint8_t>(cell)) * 0x100000001b3ull;
  Sim::SearchPlayer player(seed);
  Sim::SearchLimits limits;
  limits.playouts = kPlayouts;
  limits.threads = 1;
  const auto move = player.Choose(board, limits);
  if (!move) return std::nullopt;
  return move->pos;
}

void IdleHint::Update(float dt) {
  if (TappedThisFrame() || !PlayerCanAct()) {
    Stop();
    _idle = 0;
    return;
  }
  const MainGameData& match = *_data->MainGameData();
  if (_board && !(*_board == Sim::CompactBoard::From(match))) {
    Stop();
    _idle = 0;
    return;
  }
  if (Showing()) {
    _phase += dt;
    Pulse();
    return;
  }
  if (_request) {
    std::optional<TilePos> pos;
    double ms = 0, cpuMs = 0;
    {
      std::lock_guard lock(_request->mutex);
      if (!_request->done) return;
      pos = _request->pos;
      ms = _request->milliseconds;
      cpuMs = _request->cpuMilliseconds;
    }
    _request.reset();
    if (pos) Show(*pos, ms, cpuMs);
    return;
  }
  _idle += dt;
  if (_idle >= kIdleSeconds && !_board) Ask(Sim::CompactBoard::From(match));
}

// The scene goes with its tiles: nothing to put back, nothing to say.
void IdleHint::OnDestroy() {
  _pulsing.clear();
  _request.reset();
  _board.reset();
}

bool IdleHint::PlayerCanAct() const {
  if (!_data || !HintSetting::Enabled()) return false;
  const MainGameData* match = _data->MainGameData();
  if (!match || match->GameState() != GameCore::GameState::Playing) return false;
  if (_data->lockTouch || _data->isInTutorial || _data->selectingPowerup != PowerupType::None) return false;
  if (_data->animController && _data->animController->IsPlaying()) return false;
  return !(_data->uiController && _data->uiController->IsPopupOpen());
}

bool IdleHint::TappedThisFrame() const {
  const Eng::Engine* engine = Eng::Engine::Current();
  if (!engine) return false;
  const Eng::Input& input = engine->GetInput();
  if (input.MouseButtonDown(0)) return true;
  for (const Eng::Touch& touch : input.Touches())
    if (touch.phase == Eng::TouchPhase::Began) return true;
  return false;
}

void IdleHint::Ask(const Sim::CompactBoard& board) {
  _board = board;
  auto request = std::make_shared<Request>();
  _request = request;
  Platform::ThreadPool::Shared().Enqueue([request, board] {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuMilliseconds();
    const auto pos = Recommend(board);
    const double cpu = ThreadCpuMilliseconds() - cpuStart;
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::lock_guard lock(request->mutex);
    request->pos = pos;
    request->milliseconds = ms;
    request->cpuMilliseconds = cpu;
    request->done = true;
  });
}

void IdleHint::Show(TilePos pos, double searchMs, double cpuMs) {
  const MainGameData& match = *_data->MainGameData();
  for (const TileRef& tile : BoardGroups::GroupAt(match, pos)) {
    TileRenderer* view = _data->ViewOf(tile);
    if (!view || !view->_sprRenderer) continue;
    Eng::Node* node = view->GetNode();
    _pulsing.push_back(
        {node->weak_from_this(), view->_sprRenderer, node->LocalScale(), view->_sprRenderer->color});
  }
  if (_pulsing.empty()) return;
  _phase = 0;
  Platform::Log::Info(
      "Hint shown: a group of {} at ({}, {}), found in {:.1f} ms ({:.1f} ms of its thread's time)",
      _pulsing.size(), pos.col, pos.row, searchMs, cpuMs);
}

void IdleHint::Pulse() {
  // 0 at rest, 1 at the top of a beat; a beat starts from the tiles' own look.
  const float beat = 0.5f - 0.5f * std::cos(2 * std::numbers::pi_v<float> * _phase / kPulseSeconds);
  const float grow = 1 + kPulseScale * beat;
  const float light = 1 - kPulseDim * (1 - beat) * std::min(1.f, _phase / kPulseSeconds * 2);
  for (const Pulsing& p : _pulsing) {
    auto node = p.node.lock();
    if (!node || node->IsDestroyed()) continue;
    node->SetLocalScale({p.scale.x * grow, p.scale.y * grow, p.scale.z});
    p.sprite->color = {p.color.r * light, p.color.g * light, p.color.b * light, p.color.a};
  }
}

void IdleHint::Stop() {
  if (!_pulsing.empty()) {
    for (const Pulsing& p : _pulsing) {
      auto node = p.node.lock();
      if (!node || node->IsDestroyed()) continue;
      node->SetLocalScale(p.scale);
      p.sprite->color = p.color;
    }
    _pulsing.clear();
    Platform::Log::Info("Hint hidden");
  }
  _request.reset();
  _board.reset();
}

}  // namespace Tessel
