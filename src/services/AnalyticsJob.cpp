#include "services/AnalyticsJob.h"

#include <tuple>

#include "platform/analytics/AnalyticsService.h"
#include "platform/app/OutsideServices.h"
#include "platform/log/Log.h"
#include "rules/GameSignals.h"
#include "ui/PresentationSignals.h"

namespace Tessel {

namespace {

template <typename Signal>
struct AnalyticsEvent {
  const char* name;
  // The event's one integer parameter, taken from the signal; none when null.
  const char* parameter = nullptr;
  int Signal::*value = nullptr;
};

constexpr std::tuple kAnalyticsEvents{
    AnalyticsEvent<NewStageSignal>{"new_stage", "stage", &NewStageSignal::stage},
    AnalyticsEvent<SpinCompletedSignal>{"spin"},
    AnalyticsEvent<GiftOpenSignal>{"open_gift"},
    AnalyticsEvent<ChestOpenSignal>{"open_chest"},
    AnalyticsEvent<ChangeColorSignal>{"item_change_color"},
    AnalyticsEvent<ShuffleSignal>{"item_shuffle"},
    AnalyticsEvent<RocketSignal>{"item_rocket"},
    AnalyticsEvent<BombSignal>{"item_bomb"},
    AnalyticsEvent<LevelUpRewardAdSignal>{"ad_rewarded_level_up"},
    AnalyticsEvent<ShopIAPRewardAdSignal>{"ad_rewarded_shop_iap"},
    AnalyticsEvent<UpdateThemeSignal>{"select_theme"},
};

template <typename Signal>
void Report(const AnalyticsEvent<Signal>& event, const Signal& signal) {
  // A handler that threw would leave its signals queued, to throw again every frame.
  if (!Platform::OutsideServices::IsInitialized()) {
    Platform::Log::Warning("Analytics: services are not initialized; {} is dropped", event.name);
    return;
  }
  auto& analytics = Platform::OutsideServices::Analytics();
  if (event.value) {
    analytics.LogEvent(event.name, event.parameter, signal.*event.value);
  } else {
    analytics.LogEvent(event.name);
  }
}

// A single listener: every signal logs its own event.
template <typename Signal>
GameCore::SignalBinding Bind(AnalyticsEvent<Signal> event) {
  return GameCore::SignalBinding(
      GameCore::SignalHandler<Signal>([event](const Signal& signal) { Report(event, signal); }), false);
}

}  // namespace

void AnalyticsJob::Execute() {
  std::apply([this](auto... event) { (_events.push_back(Bind(event)), ...); }, kAnalyticsEvents);
}

}  // namespace Tessel
