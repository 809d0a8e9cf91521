/*
 * Parses fuzz text as test ad network settings, with ConfigError as the named exception type.
 */
#include "Fuzz.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/json/ConfigError.h"

TESSEL_FUZZ_TARGET(Platform::Json::ConfigError,
                   { (void)Platform::Ads::TestAdNetworkSettings::Parse(text, "test_ad_network.json"); })
