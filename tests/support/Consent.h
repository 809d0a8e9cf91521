#pragma once

#include <filesystem>

namespace TestSupport {

// As if the player had accepted the consent screen in an earlier launch, so that the full
// start-up goes straight on to the first scene.
void GiveConsent(const std::filesystem::path& dataDir);

}  // namespace TestSupport
