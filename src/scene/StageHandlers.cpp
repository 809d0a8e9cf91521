#include "scene/StageHandlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "hub/IGameHub.h"
#include "persistence/DailyRecord.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/tween/Shortcuts.h"
#include "rules/GameRequests.h"
#include "rules/GameSignals.h"
#include "rules/GameUtils.h"
#include "scene/BoardPresentation.h"
#include "scene/MainGameController.h"
#include "ui/DailyResultPopupUI.h"
#include "ui/LosePopupUI.h"
#include "ui/PresentationSignals.h"
#include "ui/QuickPlay.h"
#include "ui/RatePopupUI.h"
#include "ui/UiCommon.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

namespace {

UserData* PlayerRecord() {
  auto system = GameCore::Locator<IDataSystem>::Instance();
  return system ? system->Get<UserData>() : nullptr;
}

// What the theme in use calls `count` tiles, in lower case: "cats", "1 gem", else "tiles".
std::string TileWord(const MainGameSharedData& data, int count) {
  if (!data.tileRendererConfig || data.tileRendererConfig->themeConfigs.empty())
    return count == 1 ? "tile" : "tiles";
  const Platform::Art::TileThemeConfig& theme = data.CurrentTileRendererConfig();
  return count == 1 ? theme.tile : theme.tiles;
}

std::string Capitalised(std::string word) {
  if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}

std::string Upper(std::string word) {
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// A count written through a label's text that, unlike the shortcut, leaves the label alone until
// it plays.
std::shared_ptr<Tw::ValueTween<int>> CountText(Eng::Text* label, int from, int to, float duration,
                                               std::function<std::string(int)> format) {
  auto value = std::make_shared<int>(from);
  auto tween = Tw::Tweens::To<int>([value] { return *value; },
                                   [value, label, format](int v) {
                                     *value = v;
                                     label->SetText(format(v));
                                   },
                                   to, duration);
  tween->SetTarget(label);
  return tween;
}

}  // namespace

// ---- Score ----------------------------------------------------------------------------------

UpdateScoreEventHandler::~UpdateScoreEventHandler() {
  if (currentTween) currentTween->Kill(false);
}

int UpdateScoreEventHandler::CountedScore(int from, int to, float t) {
  t = std::clamp(t, 0.f, 1.f);
  const float u = 1 - t;
  // Half the default ease's start and half a steady count: as quick off the mark, and the last
  // digits still tick at half speed instead of crawling to a stop.
  const float eased = 0.5f * t + 0.5f * (1 - u * u * u);
  return from + static_cast<int>(std::lround(static_cast<float>(to - from) * eased));
}

void UpdateScoreEventHandler::Handle(const UpdateScoreEvent& event) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  Eng::Text* label = ui ? ui->textScore : nullptr;
  if (!label) return;
  // A count still running would overwrite the score set here.
  if (currentTween) {
    currentTween->Kill(false);
    currentTween = nullptr;
  }
  if (!event.anim) {
    ui->ShowScore(event.newScore, false);
    return;
  }
  const int from = event.oldScore, to = event.newScore;
  ui->ExpectScore(to);
  ui->ShowScore(from, true);
  auto progress = std::make_shared<int>(0);
  currentTween = Tw::Tweens::To<int>([progress] { return *progress; },
                                     [progress, ui, from, to](int p) {
                                       *progress = p;
                                       ui->ShowScore(CountedScore(from, to, p / kCountSteps), true);
                                     },
                                     static_cast<int>(kCountSteps), kCountSeconds);
  currentTween->SetEase(Tw::Ease::Linear).SetTarget(label);
  data.scoreCount = currentTween;
  Tw::ValueTween<int>* self = currentTween.get();
  currentTween->OnComplete([this, self, label] {
    if (currentTween.get() != self) return;
    currentTween = nullptr;
    // The total lands with a little bounce.
    UiCommon::Bounce(label->GetNode(), 1.15f, 0.08f, 0.14f);
  });
}

void UpdateScoreDescriptionEventHandler::Handle(const UpdateScoreDescriptionEvent& event) {
  MainGameSharedData& data = *Data();
  Eng::Text* label = data.uiController ? data.uiController->textScoreDesc : nullptr;
  if (!label) return;
  if (event.total < 2) {
    label->SetText("");
    return;
  }
  label->SetText(fmt::format("{} {} {} Points", event.total, Capitalised(TileWord(data, event.total)),
                             GameUtils::CalculateScore(event.total)));
}

// ---- Stage ----------------------------------------------------------------------------------

void UpdateStageEventHandler::Handle(const UpdateStageEvent&) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared] { GameUtils::ShowStageAndTarget(*shared); });
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

void StageClearEventHandler::Handle(const StageClearEvent& event) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  if (!ui || !ui->imgStageClear) return;
  Eng::Image* badge = ui->imgStageClear;
  Eng::Node* node = badge->GetNode();
  const Platform::Vector3 rest = ui->stageClearPoint ? ui->stageClearPoint->Position() : node->Position();

  if (!event.show) {
    if (!event.anim) {
      Tw::Tweens::Kill(badge);
      node->SetActive(false);
      return;
    }
    // Queued: the turn that reaches the target with its last move also starts the next stage,
    // and the badge's entrance, queued before, must play first. The fade itself plays at once
    // when its turn comes, so the new stage's intro is not held up.
    auto seq = GameUtils::NewBoardSequence(data);
    Eng::Text* words = ui->textStageClear;
    seq->AppendCallback([badge, node, words] {
      Tw::Tweens::Kill(badge);
      Tw::Fade(badge, 0.f, 0.25f)->OnComplete([node] { node->SetActive(false); });
      if (words) {
        Tw::Tweens::Kill(words);
        Tw::Fade(words, 0.f, 0.25f);
      }
    });
    GameUtils::EnqueueAnimation(data, seq);
    return;
  }
  // The words come back with the badge after an earlier fade took them away.
  if (ui->textStageClear) {
    Tw::Tweens::Kill(ui->textStageClear);
    ui->textStageClear->SetAlpha(1);
  }
  if (!event.anim) {
    Tw::Tweens::Kill(badge);
    Tw::Tweens::Kill(node);
    badge->SetAlpha(1);
    node->SetPosition(rest);
    node->SetLocalScale({kRestScale, kRestScale, kRestScale});
    node->SetActive(true);
    return;
  }
  node->SetActive(true);
  node->SetPosition({0, 0, 0});
  node->SetLocalScale({0, 0, 0});
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared, ui] {
    const int stage = shared->MainGameData() ? shared->MainGameData()->stage : 0;
    SignalHub::Fire(StageClearSignal(stage));
    // The pop's combo caption would stand across the badge: it makes way.
    if (ui->rootCombo) Tw::Tweens::Kill(ui->rootCombo, true);
  });
  const float pace = QuickPlay::WaitScale();
  seq->Append(Tw::Fade(badge, 1.f, 0.25f * pace));
  seq->Join(Tw::Scale(node, 0.8f, 0.25f * pace));
  seq->AppendInterval(1.f * pace);
  seq->Append(Tw::Scale(node, kRestScale, 0.5f * pace));
  seq->Join(Tw::Move(node, rest, 0.5f * pace));
  // The badge waits for the running score to reach the target, or for the count to stop short of
  // it: a count killed or skipped must not hold the board. When the badge's turn comes the count
  // runs on to its end quickly rather than at its own pace, so the wait stays short.
  const int target = data.MainGameData() && data.levelConfig
                         ? data.levelConfig->GetTargetPoint(data.MainGameData()->stage)
                         : 0;
  if (!data.animController) {
    GameUtils::EnqueueAnimation(data, seq, GameUtils::Playback::Skippable);
    return;
  }
  auto hurried = std::make_shared<bool>(false);
  auto reached = [shared, ui, target, hurried] {
    auto count = shared->scoreCount.lock();
    if (ui->ShownScore() >= target || !count || !count->IsPlaying()) return true;
    if (!*hurried) {
      *hurried = true;
      const float left = (count->Duration() - count->Elapsed()) / count->TimeScale();
      if (left > kHurrySeconds) count->SetTimeScale(count->TimeScale() * left / kHurrySeconds);
    }
    return false;
  };
  data.animController->EnqueueWhen(reached, seq, 0, true, true);
}

// ---- Bonus ----------------------------------------------------------------------------------

std::vector<CalculateBonusScoreEventHandler::BonusStep> CalculateBonusScoreEventHandler::Steps(
    const std::vector<TileRef>& remainTiles, std::vector<TileRef>& rest) {
  std::vector<TileRef> ordered = remainTiles;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TileRef& a, const TileRef& b) { return a->pos.row > b->pos.row; });
  std::vector<BonusStep> steps;
  int bonus = kBonusStart, step = 20;
  std::size_t i = 0;
  for (; i < ordered.size() && bonus > 0; ++i) {
    bonus -= step;
    step += 40;
    if (bonus < 0) bonus = 0;
    steps.push_back({ordered[i], bonus});
  }
  rest.assign(ordered.begin() + static_cast<std::ptrdiff_t>(i), ordered.end());
  return steps;
}

void CalculateBonusScoreEventHandler::Handle(const CalculateBonusScoreEvent& event) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  UIController* ui = data.uiController;
  Eng::Text* bonusLabel = ui ? ui->textBonusScore : nullptr;
  Eng::Text* remainLabel = ui ? ui->textBonusRemainingTile : nullptr;
  const int remaining = static_cast<int>(event.remainTiles.size());
  std::vector<TileRenderer*> views;
  for (const TileRef& tile : event.remainTiles)
    if (TileRenderer* view = data.ViewOf(tile)) views.push_back(view);

  const float pace = QuickPlay::WaitScale();
  auto seq = GameUtils::NewBoardSequence(data);
  const std::string remainText = fmt::format("{} {} REMAINING", remaining, Upper(TileWord(data, remaining)));
  seq->AppendCallback([bonusLabel, remainLabel, remainText] {
    if (remainLabel) {
      remainLabel->SetText(remainText);
      remainLabel->GetNode()->SetActive(true);
    }
    if (bonusLabel) {
      Eng::Node* n = bonusLabel->GetNode();
      bonusLabel->SetText(fmt::format("BONUS {}", kBonusStart));
      n->SetLocalScale({1, 1, 1});
      n->SetPosition({0, 0, n->Position().z});
      n->SetActive(true);
    }
  });

  auto showAll = [views, remainLabel](bool shown) {
    for (TileRenderer* view : views) view->GetNode()->SetActive(shown);
    if (remainLabel) remainLabel->GetNode()->SetActive(shown);
  };
  for (int blink = 0; blink < 10; ++blink) {
    seq->AppendCallback([showAll] { showAll(false); });
    seq->AppendInterval(0.02f * pace);
    seq->AppendCallback([showAll] { showAll(true); });
    seq->AppendInterval(0.1f * pace);
  }
  seq->AppendInterval(0.5f * pace);

  std::vector<TileRef> rest;
  const std::vector<BonusStep> steps = Steps(event.remainTiles, rest);
  for (const BonusStep& step : steps) {
    TileRenderer* view = data.ViewOf(step.tile);
    const int bonus = step.bonus;
    seq->AppendCallback([shared, view, bonusLabel, bonus] {
      if (bonusLabel) bonusLabel->SetText(fmt::format("BONUS {}", bonus));
      if (view) GameUtils::DestroyTile(*shared, view, 0);
      SignalHub::Fire(DestroyTileSignal{});
    });
    if (bonusLabel) {
      seq->Append(Tw::Scale(bonusLabel->GetNode(), 1.1f, 0.15f * pace));
      seq->Append(Tw::Scale(bonusLabel->GetNode(), 1.f, 0.15f * pace));
    }
  }
  if (!rest.empty()) {
    std::vector<TileRenderer*> restViews;
    for (const TileRef& tile : rest)
      if (TileRenderer* view = data.ViewOf(tile)) restViews.push_back(view);
    const std::size_t count = rest.size();
    seq->AppendCallback([shared, restViews, count] {
      for (TileRenderer* view : restViews) GameUtils::DestroyTile(*shared, view, 0);
      for (std::size_t i = 0; i < count; ++i) SignalHub::Fire(DestroyTileSignal{});
    });
  }
  seq->AppendInterval(1.f * pace);

  const int finalBonus = steps.empty() ? kBonusStart : steps.back().bonus;
  if (finalBonus > 0 && bonusLabel) {
    Eng::Text* scoreLabel = ui->textScore;
    // Up towards the group description, but under the top band so that the target stays readable.
    const float descY = ui->bonusScorePoint ? ui->bonusScorePoint->Position().y
                        : ui->textScoreDesc ? ui->textScoreDesc->GetNode()->Position().y
                                            : bonusLabel->GetNode()->Position().y;
    const int newScore = data.MainGameData() ? data.MainGameData()->score : event.oldScore + finalBonus;
    seq->Append(Tw::MoveY(bonusLabel->GetNode(), descY, 1.f * pace));
    // The running count of the last pop has ended by now, unless the player skipped ahead: then it
    // must not overwrite the total.
    if (scoreLabel) seq->AppendCallback([scoreLabel] { Tw::Tweens::Kill(scoreLabel); });
    seq->Append(
        CountText(bonusLabel, finalBonus, 0, 2.f * pace, [](int n) { return fmt::format("BONUS {}", n); }));
    if (scoreLabel) {
      ui->ExpectScore(newScore);
      auto counted = std::make_shared<int>(event.oldScore);
      auto count = Tw::Tweens::To<int>([counted] { return *counted; },
                                       [counted, ui](int v) {
                                         *counted = v;
                                         ui->ShowScore(v, true);
                                       },
                                       newScore, 2.f * pace);
      count->SetTarget(scoreLabel);
      seq->Join(count);
    }
  }
  seq->AppendInterval(1.f * pace);
  seq->AppendCallback([bonusLabel, remainLabel] {
    if (bonusLabel) bonusLabel->GetNode()->SetActive(false);
    if (remainLabel) remainLabel->GetNode()->SetActive(false);
  });
  GameUtils::EnqueueAnimation(data, seq, GameUtils::Playback::Skippable);
}

// ---- Lost stage -----------------------------------------------------------------------------

void EndGameEventHandler::Handle(const EndGameEvent& event) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  const int score = event.score, target = event.target;
  // The best score is stored by the turn that passed it; the rest of the record is saved now, so
  // that closing the game at the popup loses nothing.
  if (UserData* user = PlayerRecord()) user->Save(true);
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendInterval(1.f);
  seq->AppendCallback([this, shared, score, target] {
    SignalHub::Fire(GameOverSignal{});
    UIController* ui = shared->uiController;
    if (!ui) return;
    ui->ShowCover(0.5f);
    const int stage = shared->MainGameData() ? shared->MainGameData()->stage : 0;
    if (ui->losePopupUI)
      ui->losePopupUI->Show(
          score, target, stage, [this] { Continue(); }, [this] { Decline(); });
  });
  // The match is over: nothing may be armed or opened before the popup's cover is up.
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

void EndGameEventHandler::Continue() {
  MainGameSharedData& data = *Data();
  auto* match = data.MainGameData();
  auto* hub = dynamic_cast<GameCore::IGameHub*>(DataSource());
  if (!match || !hub) return;
  if (data.uiController) data.uiController->HideCover(0.25f);
  match->score = match->lastScore;
  hub->Process(std::make_shared<NewStateCommand>(false));
  hub->AddEvent(UpdateScoreEvent(0, match->lastScore, false));
}

void EndGameEventHandler::Decline() {
  if (auto* hub = dynamic_cast<GameCore::IGameHub*>(DataSource()))
    hub->Process(std::make_shared<DiscardLostMatchAction>(SaveGameFormat::kFileName));
}

void DailyEndEventHandler::Handle(const DailyEndEvent& event) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  DailyResultPopupUI::Result result{event.day, event.score, event.tilesLeft, event.score, 1};
  // The rules have recorded the board already.
  if (auto system = GameCore::Locator<IDataSystem>::Instance()) {
    const DailyRecord* record = system->Get<DailyRecord>();
    result.best = std::max(record->BestOf(event.day), event.score);
    result.streak = record->StreakOn(event.day);
  }
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendInterval(1.f);
  seq->AppendCallback([shared, result] {
    UIController* ui = shared->uiController;
    if (!ui) return;
    ui->ShowCover(0.5f);
    if (ui->dailyResultPopupUI) ui->dailyResultPopupUI->Show(result);
  });
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

// ---- New stage ------------------------------------------------------------------------------

void NewStateEventHandler::Handle(const NewStateEvent&) {
  MainGameSharedData& data = *Data();
  auto seq = GameUtils::NewBoardSequence(data);
  // A due rating prompt takes the place of the stage's follow-up, and so of its interstitial. A
  // stage that unlocks a powerup has its own popup and tutorial: the prompt waits for a later one.
  const UserData* user = PlayerRecord();
  const bool unlocking = user && user->unlockPopupOwed != PowerupType::None;
  if (RatePopupUI::IsDue(data.MainGameData() ? data.MainGameData()->stage : 0) && !unlocking) {
    UIController* ui = data.uiController;
    seq->AppendCallback([ui] {
      if (ui) ui->ShowRatePrompt();
    });
  } else {
    seq->AppendCallback([] { SignalHub::Fire(NewStageCompletedSignal{}); });
  }
  GameUtils::EnqueueAnimation(data, seq);
}

void RegisterStageHandlers() {
  using Slot = EventHandlerSlot;
  using Controller = MainGameController;
  Controller::SetEventHandler<NewStateEventHandler>(Slot::NewState);
  Controller::SetEventHandler<UpdateScoreEventHandler>(Slot::UpdateScore);
  Controller::SetEventHandler<UpdateScoreDescriptionEventHandler>(Slot::UpdateScoreDescription);
  Controller::SetEventHandler<UpdateStageEventHandler>(Slot::UpdateStage);
  Controller::SetEventHandler<EndGameEventHandler>(Slot::EndGame);
  Controller::SetEventHandler<CalculateBonusScoreEventHandler>(Slot::CalculateBonusScore);
  Controller::SetEventHandler<StageClearEventHandler>(Slot::StageClear);
  Controller::SetEventHandler<DailyEndEventHandler>(Slot::DailyEnd);
}

}  // namespace Tessel
