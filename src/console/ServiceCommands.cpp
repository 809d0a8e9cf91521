#include <fmt/format.h>

#include <string>

#include "ads/VAD.h"
#include "console/ConsoleContext.h"
#include "core/Locator.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/ads/TestAdNetwork.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/remote/RemoteConfigService.h"
#include "rules/GameEvents.h"
#include "rules/GameRequests.h"
#include "rules/LevelConfig.h"
#include "scene/MainGameController.h"
#include "scene/SceneNames.h"

namespace Tessel::Console {

namespace {

// Reads the current settings, replaces the three fill rates and writes the whole set back, so the
// other settings keep their values. On is a rate of 1 and off is 0.
Reply AdsFill(bool fill) {
  // A pointer dynamic_cast gives nullptr when another network is in use, which becomes an error
  // reply; a reference cast would throw.
  auto* network = dynamic_cast<Platform::Ads::TestAdNetwork*>(&Platform::Ads::AdMediation::Sdk());
  if (!network) return Reply::Error("the ad network in use is not the test network");
  Platform::Ads::TestAdNetworkSettings settings = network->Settings();
  const double rate = fill ? 1 : 0;
  settings.banner.fillRate = settings.interstitial.fillRate = settings.rewarded.fillRate = rate;
  network->SetSettings(settings);
  return Reply::Done(fill ? "test ads now always fill" : "test ads now never fill");
}

// The kind is checked before anything else, so a mistyped word never starts the ad layer.
Reply AdsShow(const std::string& kind) {
  if (kind != "interstitial" && kind != "rewarded" && kind != "banner")
    return Reply::Error(fmt::format("unknown ad '{}'; expected interstitial, rewarded or banner", kind));
  // The first call only starts the layer and reports an error, so the command has to be entered
  // again once an ad has loaded.
  if (!VAD::IsInitialized()) {
    VAD::Initialize();
    return Reply::Error(
        "the ad layer was not started; it starts now and loads once consent is given (ads consent)");
  }
  if (kind == "banner") {
    // Unlike the other two kinds, a banner has no readiness test and may be requested before it
    // has loaded.
    VAD::ShowBanner();
    return Reply::Done("banner shown (it appears once loaded)");
  }
  if (kind == "interstitial") {
    if (!VAD::IsInterstitialReady())
      return Reply::Error("no interstitial is loaded yet; try again in a moment");
    VAD::ShowInterstitial();
    return Reply::Done("interstitial shown");
  }
  if (!VAD::IsRewardedReady()) return Reply::Error("no rewarded ad is loaded yet; try again in a moment");
  // The callbacks capture nothing, so they stay valid if they run after this function has
  // returned.
  VAD::ShowRewarded(
      [](const std::string& label, float amount) {
        Platform::Log::Info("[Console] rewarded ad paid {} {}", amount, label);
      },
      [] { Platform::Log::Info("[Console] rewarded ad closed without pay"); });
  return Reply::Done("rewarded ad shown");
}

// The chest goes through the rules' own check, which offers it only once the match has reached its
// stage; the gift is raised as the end-of-turn draw raises it when it comes up.
Reply OfferReward(ConsoleContext& context, bool chest) {
  // No engine, a scene without a controller and a controller without a hub all end in the same
  // error.
  MainGameController* controller =
      context.engine ? GameScenes::FindController(context.engine->ActiveScene()) : nullptr;
  if (!controller || !controller->Hub())
    return Reply::Error("no match is running; start one with stage N or scene MainGame");
  auto* hub = controller->Hub();
  if (!chest) {
    hub->AddEvent(ShowRandomGiftEvent{});
    return Reply::Done("random gift offered");
  }
  auto levels = GameCore::Locator<LevelConfig>::Instance();
  auto system = GameCore::Locator<IDataSystem>::Instance();
  if (!levels || !system) return Reply::Error("the level tuning is not loaded");
  // Stages count from 0 in the data and from 1 in the replies. With a due stage of 9 and the match
  // at 7, 7 < 9 refuses the chest and the text says stage 10 and stage 8; at 9 the action goes to
  // the hub.
  const int due = levels->GetNextReward(system->Get<UserData>()->lastReceivedRewardStage).stage;
  if (hub->GameData()->stage < due)
    return Reply::Error(fmt::format("the next chest is due at stage {}; this match is at stage {}", due + 1,
                                    hub->GameData()->stage + 1));
  hub->Process(std::make_shared<CheckShowChestAction>());
  return Reply::Done("stage chest offered");
}

}  // namespace

void AddServiceCommands(CommandRegistry& registry, ConsoleContext& context) {
  registry.Add({"gift", "", "offer the random gift now", 0, 0,
                [&context](const Args&) { return OfferReward(context, false); }});
  registry.Add({"chest", "", "offer the stage-reward chest now, when this match has reached it", 0, 0,
                [&context](const Args&) { return OfferReward(context, true); }});

  registry.Add({"ads", "fill on|off | show interstitial|rewarded|banner | consent",
                "drive the test ad network and the ad layer", 1, 2,
                [](const Args& a) {
                  // Each form must match its first word and its argument count. Anything else,
                  // such as fill without on or off, falls through to the error at the end.
                  if (a[0] == "fill" && a.size() == 2 && (a[1] == "on" || a[1] == "off"))
                    return AdsFill(a[1] == "on");
                  if (a[0] == "show" && a.size() == 2) return AdsShow(a[1]);
                  if (a[0] == "consent" && a.size() == 1) {
                    // Starting the layer here lets consent be the first ads command entered.
                    if (!VAD::IsInitialized()) VAD::Initialize();
                    VAD::AcceptGDPR();
                    return Reply::Done("ad consent given, as on the consent screen");
                  }
                  return Reply::Error("expected fill on|off, show interstitial|rewarded|banner, or consent");
                },
                [](std::size_t index, const Args& before) -> std::vector<std::string> {
                  if (index == 0) return {"fill", "show", "consent"};
                  // Index 0 has returned above, so this read relies on later positions coming with
                  // at least the first word in before.
                  if (before[0] == "fill") return {"on", "off"};
                  if (before[0] == "show") return {"interstitial", "rewarded", "banner"};
                  return {};
                }});

  // Converting -1 to std::size_t gives its largest value, so in practice the argument count has no
  // upper limit. A value with spaces needs this, as it arrives in several arguments.
  registry.Add({"remote", "KEY VALUE | clear", "override a remote value for this run; no argument lists them",
                0, static_cast<std::size_t>(-1),
                [](const Args& a) {
                  if (a.empty()) {
                    const auto& all = Platform::RemoteOverrides::All();
                    if (all.empty()) return Reply::Done("no remote value is overridden");
                    std::string text = "overridden:";
                    for (const auto& [key, value] : all) text += fmt::format(" {}={}", key, value);
                    return Reply::Done(text);
                  }
                  // Only clear on its own empties the overrides. Followed by another word, as in
                  // clear 5, it is taken as a key and set to 5.
                  if (a.size() == 1 && a[0] == "clear") {
                    Platform::RemoteOverrides::Clear();
                    return Reply::Done("remote overrides cleared");
                  }
                  if (a.size() < 2) return Reply::Error("expected KEY VALUE, or clear");
                  // The value may hold spaces (a JSON text).
                  std::string value = a[1];
                  // Rejoins the words with single spaces: the arguments cfg, a and b give the key
                  // cfg the value "a b".
                  for (std::size_t i = 2; i < a.size(); ++i) value += " " + a[i];
                  Platform::RemoteOverrides::Set(a[0], value);
                  return Reply::Done(fmt::format("remote {} = {} for this run", a[0], value));
                },
                [](std::size_t index, const Args&) -> std::vector<std::string> {
                  if (index == 0) return {"clear"};
                  return {};
                }});
}

}  // namespace Tessel::Console
