#pragma once

#include <vector>

#include "core/Job.h"
#include "core/SignalBinding.h"

namespace Tessel {

// Binds one analytics event per signal over Platform::OutsideServices::Analytics(), for as long as
// the job lives.
class AnalyticsJob : public GameCore::Job {
 protected:
  void Execute() override;

 private:
  std::vector<GameCore::SignalBinding> _events;
};

}  // namespace Tessel
