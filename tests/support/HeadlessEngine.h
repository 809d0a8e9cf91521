#pragma once

#include <memory>

#include "core/Frame.h"
#include "platform/engine/Engine.h"

namespace TestSupport {

// Wires the loop to the core frame the way the application does.
inline void WireToCore(Platform::Engine::Engine& engine) {
  engine.hooks.begin = [](float dt) { GameCore::Frame::Begin(dt); };
  engine.hooks.update = [] { GameCore::Frame::Run(GameCore::FramePhase::Update); };
  engine.hooks.lateUpdate = [] { GameCore::Frame::Run(GameCore::FramePhase::LateUpdate); };
  engine.hooks.endOfFrame = [] { GameCore::Frame::Run(GameCore::FramePhase::EndOfFrame); };
}

// A headless engine of that many pixels, wired to the core frame; null when it cannot start.
inline std::unique_ptr<Platform::Engine::Engine> HeadlessEngine(int width, int height) {
  Platform::Engine::EngineOptions options;
  options.headless = true;
  options.width = width;
  options.height = height;
  auto engine = std::make_unique<Platform::Engine::Engine>(options);
  if (!engine->Init()) return nullptr;
  WireToCore(*engine);
  return engine;
}

}  // namespace TestSupport
