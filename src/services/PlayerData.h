#pragma once

#include <memory>

#include "persistence/IDataSystem.h"

namespace Tessel {

// Registers the data system and a wallet over its player record in the locator, replacing the
// earlier pair; null clears both.
void InstallPlayerData(std::shared_ptr<IDataSystem> system);

}  // namespace Tessel
