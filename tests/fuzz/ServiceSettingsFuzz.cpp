#include "Fuzz.h"
#include "platform/app/ServiceSettings.h"
#include "platform/json/ConfigError.h"

// The remote configuration and analytics addresses, limits and time-outs.
TESSEL_FUZZ_TARGET(Platform::Json::ConfigError,
                   { (void)Platform::ServiceSettings::Parse(text, "services.json"); })
