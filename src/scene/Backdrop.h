#pragma once

#include "platform/art/ArtImage.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Engine.h"

namespace Tessel::GameScenes {

// Behind every scene: the sky colour and the interface art's background picture, stretched by the
// renderer with filtering to cover the screen.
Platform::Engine::Node* AddBackdrop(Platform::Engine::Engine& engine, const Platform::Art::UiArt* ui);

}  // namespace Tessel::GameScenes
