#pragma once

#include "core/Job.h"

namespace Tessel {

// Binds one analytics event per signal over Platform::OutsideServices::Analytics().
class AnalyticsJob : public GameCore::Job {
 protected:
  void Execute() override;
};

}  // namespace Tessel
