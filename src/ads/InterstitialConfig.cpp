/*
 * Turns the interstitial settings into JSON text and back, with VisitFields naming the keys for
 * both directions.
 */
#include "ads/InterstitialConfig.h"

#include "platform/json/Json.h"

namespace Tessel {

std::string InterstitialConfig::ToJson() const { return Platform::Json::Dump(Platform::Json::Write(*this)); }

InterstitialConfig InterstitialConfig::FromJson(std::string_view text) {
  InterstitialConfig config;
  Platform::Json::ReadText(text, config);
  return config;
}

}  // namespace Tessel
