#pragma once

#include <memory>

#include "hub/IGameData.h"

namespace GameCore {

class IDataSource;

// The presentation side's shared object, handed to every event handler.
class IControllerData {
 public:
  virtual ~IControllerData() = default;

  virtual std::shared_ptr<IGameData> GameData() const = 0;
  virtual void SetGameData(std::shared_ptr<IGameData> data) = 0;

  // Called by the hub when the controller data is attached to it.
  virtual void Initialize(IDataSource* dataSource) = 0;
};

}  // namespace GameCore
