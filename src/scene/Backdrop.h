#pragma once

#include "platform/art/ArtImage.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Engine.h"

namespace Tessel::GameScenes {

// Behind every scene: the sky colour and the background picture (the one resampled to the screen
// when there is one, else the interface art's own).
Platform::Engine::Node* AddBackdrop(Platform::Engine::Engine& engine, const Platform::Art::UiArt* ui,
                                    const Platform::Art::ArtImage& screenBackground, float pixelsPerUnit);

}  // namespace Tessel::GameScenes
