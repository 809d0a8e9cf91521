#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace Tessel {

// Parses a JSON array of timed input entries; on failure returns nullopt and sets `error` naming the
// entry.
std::optional<std::vector<Platform::Engine::ScriptEntry>> ParseScript(const std::string& json,
                                                                      std::string& error);

}  // namespace Tessel
