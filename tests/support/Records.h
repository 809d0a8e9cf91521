#pragma once

#include <filesystem>
#include <memory>

#include "persistence/DataSystem.h"
#include "persistence/IDataSerializer.h"

namespace TestSupport {

// The records of the data folder `dir`, loaded as the game loads them, their writes done in the
// calling test's own time.
inline std::shared_ptr<Tessel::DataSystem> LoadedRecords(const std::filesystem::path& dir) {
  auto system = std::make_shared<Tessel::DataSystem>(dir);
  system->SetSyncWrites(false);
  system->SetDataSerializer(std::make_shared<Tessel::JsonDataSerializer>());
  system->Load();
  return system;
}

}  // namespace TestSupport
