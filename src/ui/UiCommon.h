#pragma once

#include <string>
#include <vector>

#include "persistence/UserData.h"
#include "platform/art/TileArt.h"
#include "platform/engine/Components.h"
#include "rules/Wallet.h"

namespace Tessel::UiCommon {

// The player record of the registered data system, or nullptr while there is none.
UserData* PlayerRecordOrNull();
// The wallet over that record, or nullptr while there is none.
Wallet* WalletOrNull();

// The engine sprite of a generated image, shared with the board's (one texture per image).
Platform::Engine::SpritePtr SpriteOf(const Platform::Art::ArtImage& image);

// Same text into every label.
void SetTexts(const std::vector<Platform::Engine::Text*>& labels, const std::string& text);

// Pops `notice` up with `text` in `label` and hides it again after `seconds`.
void FlashNotice(Platform::Engine::Node* notice, Platform::Engine::Text* label, const std::string& text,
                 float seconds);

// Scales `node` up to `peak` in `up` seconds and back to 1 in `down`: a number landing.
void Bounce(Platform::Engine::Node* node, float peak, float up, float down);

}  // namespace Tessel::UiCommon
