/*
 * Gives the rules checked access to shared services and match data, turning a missing one into an
 * exception instead of a null dereference.
 */
#include "rules/RuleServices.h"

#include <stdexcept>

#include "core/Locator.h"
#include "persistence/IDataSystem.h"

namespace Tessel::RuleServices {

UserData& PlayerRecord() {
  const auto system = GameCore::Locator<IDataSystem>::Instance();
  if (!system) throw std::logic_error("IDataSystem is not registered!");
  return *system->Get<UserData>();
}

const LevelConfig& Levels() {
  const auto config = GameCore::Locator<LevelConfig>::Instance();
  if (!config) throw std::logic_error("LevelConfig is not registered!");
  return *config;
}

MainGameData& GameData(GameCore::IDataSource& source) {
  // The cast yields null both for absent data and for another type, so one test covers both.
  auto* data = dynamic_cast<MainGameData*>(source.Data().get());
  if (data == nullptr) throw std::logic_error("Game data is not MainGameData!");
  return *data;
}

}  // namespace Tessel::RuleServices
