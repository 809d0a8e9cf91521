#pragma once

#include <array>

// The moments the start-up names to the engine as it reaches them (Engine::Reach), so that a run can
// start counting its frames at one: a test then waits for the game, not for a number of frames.
namespace Tessel::StartupMoments {

inline constexpr const char* kConsent = "consent";               // the consent screen waits for PLAY
inline constexpr const char* kUpdate = "update";                 // the forced-update popup holds the game
inline constexpr const char* kUpdateFetched = "update-fetched";  // ... and has asked the server again
inline constexpr const char* kFirstScene = "first-scene";        // the first real scene has been drawn
inline constexpr const char* kStartupDone = "startup-done";      // every start-up job has finished
inline constexpr std::array kAll{kConsent, kUpdate, kUpdateFetched, kFirstScene, kStartupDone};

}  // namespace Tessel::StartupMoments
