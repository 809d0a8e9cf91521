#pragma once

#include "core/Job.h"

namespace Tessel {

class AnalyticsJob : public GameCore::Job {  // binds events over Platform::OutsideServices::Analytics()
 protected:
  void Execute() override;
};

}  // namespace Tessel
