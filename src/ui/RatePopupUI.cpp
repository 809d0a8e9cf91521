/*
 * Asks the player for a rating and stores the answer. IsDue decides beforehand whether to ask; the
 * two buttons then save a status through Answer and close the prompt, which destroys its node once
 * hidden.
 */
#include "ui/RatePopupUI.h"

#include "core/Locator.h"
#include "persistence/AppInfos.h"
#include "persistence/IDataSystem.h"
#include "persistence/RateConfig.h"
#include "persistence/RateData.h"
#include "platform/os/Address.h"
#include "ui/UIController.h"

namespace Tessel {

namespace Eng = Platform::Engine;

namespace {

// Without a data system the answer is dropped, yet the callers still close the prompt.
void Answer(RateStatus status) {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  if (!system) return;
  RateData* rate = system->Get<RateData>();
  rate->status = status;
  rate->Save(true);
}

}  // namespace

RatePopupUI::RatePopupUI(Eng::Image* imgCover, Eng::Node* transformPanel, Eng::Button* buttonRate,
                         Eng::Button* buttonLater)
    : BasePopupUI(imgCover, transformPanel, kRateCoverAlpha) {
  if (buttonRate) buttonRate->onClick.AddListener([this] { OnRate(); });
  if (buttonLater) buttonLater->onClick.AddListener([this] { OnLater(); });
}

bool RatePopupUI::IsDue(int stage) {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  if (!system) return false;
  RateData* rate = system->Get<RateData>();
  // Set before the question, so that CanShowRate runs on a record that already holds the new
  // stage.
  rate->playedState = stage;
  return rate->CanShowRate(*system->Get<RateConfig>());
}

std::string RatePopupUI::RateUrl() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<AppInfos>()->RateUrl() : std::string();
}

void RatePopupUI::OnRate() {
  // One answer: a second press while the prompt closes does nothing.
  if (!IsOpen()) return;
  Answer(RateStatus::Rated);
  Platform::Os::OpenAddress(RateUrl());
  Close();
}

void RatePopupUI::OnLater() {
  // The same guard as in OnRate keeps a late press from overwriting the answer already saved.
  if (!IsOpen()) return;
  Answer(RateStatus::WaiveOnThisVersion);
  Close();
}

void RatePopupUI::Close() { Hide(); }

// Destroyed here and not in Close, so the node lasts until the hiding is over.
void RatePopupUI::OnHidden() { GetNode()->Destroy(); }

}  // namespace Tessel
