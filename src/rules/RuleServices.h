#pragma once

#include "hub/IDataSource.h"
#include "persistence/UserData.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"

namespace Tessel::RuleServices {

// The player record of the data system held by the service locator. Throws std::logic_error when no
// data system is registered: the rules cannot run without one.
UserData& PlayerRecord();
// The tuning asset held by the service locator; throws std::logic_error when there is none.
const LevelConfig& Levels();
// The hub's game data; the rules only ever run on a hub over MainGameData.
MainGameData& GameData(GameCore::IDataSource& source);

}  // namespace Tessel::RuleServices
