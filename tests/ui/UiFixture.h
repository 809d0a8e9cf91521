#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/Frame.h"
#include "core/Locator.h"
#include "core/Runner.h"
#include "core/SignalBinding.h"
#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"
#include "persistence/UserData.h"
#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/engine/Space.h"
#include "platform/tween/Tween.h"
#include "services/PlayerData.h"
#include "support/Records.h"
#include "support/TempDir.h"

namespace UiTest {

using namespace Tessel;
namespace Eng = Platform::Engine;

// A scene stepped the way the engine's frame loop does (no window), with or without a player record.
class UiFixture : public ::testing::Test {
 protected:
  static constexpr float kDt = 1.f / 60;

  void SetUp() override {
    Eng::Space::Set(Eng::Space::Mapping{});
    GameCore::Runner::InitRunner();
  }

  // Ends what the fixture's loop drove, as the engine does when it goes: its tweens (coin flights
  // outlive their popups on purpose) and the frame in flight, so that signals the test left queued
  // reach no later test; and takes the player record it put in the locator out again.
  void TearDown() override {
    listening.clear();
    scene.DestroyAll();
    Platform::Tweening::Tweens::KillAll();
    Step(0);
    InstallPlayerData(nullptr);
  }

  UserData& LoadPlayer() {
    system = TestSupport::LoadedRecords(dir.Path());
    InstallPlayerData(system);
    return *system->Get<UserData>();
  }

  // Tweens move after Update and before LateUpdate, so late code sees this frame's animated
  // values. Destroyed nodes are collected last, when no phase is still running over them.
  void Step(float dt = kDt) {
    GameCore::Frame::Begin(dt);
    scene.Update(dt);
    GameCore::Frame::Run(GameCore::FramePhase::Update);
    Platform::Tweening::Tweens::Update(dt);
    scene.LateUpdate(dt);
    GameCore::Frame::Run(GameCore::FramePhase::LateUpdate);
    GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame);
    scene.CollectDestroyed();
  }
  // Whole frames covering `seconds` (plus one, so a tween of exactly that length has ended).
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame, so a quotient just under a whole number is not cut
    // short. Run(0.25f) gives 15 + 1 = 16 frames, about 0.267 s.
    int frames = static_cast<int>(seconds / kDt + 0.5f) + 1;
    for (int i = 0; i < frames; ++i) Step();
  }

  // An interface node under a canvas root laid out on the reference canvas.
  Eng::Node* CanvasRoot() {
    // Made on first use and then shared, so nodes created without a parent are siblings on one
    // canvas.
    if (!_canvas) {
      _canvas = scene.CreateNode("Canvas");
      auto& r = _canvas->Rect();
      r.pivot = {0, 0};
      r.anchorMin = r.anchorMax = {0, 0};
      r.sizeDelta = {1080, 1920};
      _canvas->AddComponent<Eng::Canvas>();
    }
    return _canvas;
  }
  Eng::Node* UiNode(const std::string& name, Eng::Node* parent = nullptr) {
    Eng::Node* n = scene.CreateNode(name, parent ? parent : CanvasRoot());
    // The returned rect is not needed here; the call is made so that the node has one.
    n->Rect();
    return n;
  }

  Eng::Scene scene{"UiTest"};
  TestSupport::TempDir dir;
  std::shared_ptr<DataSystem> system;
  // What the test listens to, unbound when it ends.
  std::vector<GameCore::SignalBinding> listening;

 private:
  Eng::Node* _canvas = nullptr;
};

}  // namespace UiTest
