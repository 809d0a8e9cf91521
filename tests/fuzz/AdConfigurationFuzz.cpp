/*
 * Feeds arbitrary text to the ad configuration parser, which may refuse it.
 */
#include "Fuzz.h"
#include "ads/VADConfiguration.h"

TESSEL_FUZZ_TARGET(Tessel::VADConfigurationError,
                   { (void)Tessel::VADConfiguration::Parse(text, "vad_configuration.json"); })
