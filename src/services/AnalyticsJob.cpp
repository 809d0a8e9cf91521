#include "services/AnalyticsJob.h"

namespace Tessel {

// Placeholder until the analytics bindings land.
void AnalyticsJob::Execute() {}

}  // namespace Tessel
