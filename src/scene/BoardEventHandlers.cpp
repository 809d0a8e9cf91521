#include "scene/BoardEventHandlers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "core/Locator.h"
#include "core/SignalHub.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/tween/Shortcuts.h"
#include "rules/GameUtils.h"
#include "rules/Wallet.h"
#include "scene/BoardPresentation.h"
#include "ui/ArtSprites.h"
#include "ui/PresentationSignals.h"
#include "ui/QuickPlay.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

// The old selection gets its normal look back before the new one is shown. An empty selection
// stops there, with no hop and no signal.
void TapOnTileEventHandler::Handle(const TapOnTileEvent& event) {
  MainGameSharedData& data = *Data();
  for (TileRenderer* view : data.selectingTileRenderers)
    if (view->Tile())
      GameUtils::ShowNormalSprite(data, data.CurrentTileRendererConfig(), view, *view->Tile());
  data.selectingTileRenderers.clear();
  if (event.selectingTiles.empty()) return;
  const VisualHelper* helper = data.visualHelper;
  // A hop is 8 percent of a tile's height, which counts as 1 when there is no helper.
  const float hop = 0.08f * (helper ? helper->TileSize().y : 1.f);
  for (const TileRef& tile : event.selectingTiles) {
    TileRenderer* view = data.ViewOf(tile);
    if (!view) continue;
    view->SetSelecting(event.isSelecting);
    data.selectingTileRenderers.push_back(view);
    Eng::Node* node = view->GetNode();
    // Measured from the cell, not from wherever an earlier hop has got to, so overlapping hops
    // still land on it.
    Tw::Tweens::Kill(view);
    const float rest = helper ? helper->BoardPos(tile->pos.col, tile->pos.row, 0).y : node->Position().y;
    auto seq = Tw::Tweens::NewSequence();
    seq->Append(Tw::MoveY(node, rest + hop, 0.1f)).Append(Tw::MoveY(node, rest, 0.1f));
    // The view is the target so that the Kill above finds this sequence on the next tap.
    seq->SetTarget(view).SetLifeGuard(node->weak_from_this());
    seq->Play();
  }
  SignalHub::Fire(SelectTileSignal{});
}

// Grows evenly with the group and then stops: 2 tiles give 1, 11 give 2, and 20 or more give 3.
float DestroyTilesEventHandler::LastBurstPunch(int tiles) {
  return 1.f + static_cast<float>(std::clamp(tiles - 2, 0, 18)) / 9.f;
}

// Sorts by steps in columns plus rows from the main tile, which comes first itself at distance 0.
// The stable sort keeps tiles at equal distance in their given order, so the burst looks the same
// for the same input.
std::vector<TileRef> DestroyTilesEventHandler::BurstOrder(const std::vector<TileRef>& tiles,
                                                          const Tile& mainTile) {
  std::vector<TileRef> ordered = tiles;
  auto distance = [&](const TileRef& t) {
    return std::abs(t->pos.col - mainTile.pos.col) + std::abs(t->pos.row - mainTile.pos.row);
  };
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&](const TileRef& a, const TileRef& b) { return distance(a) < distance(b); });
  return ordered;
}

void DestroyTilesEventHandler::Handle(const DestroyTilesEvent& event) {
  MainGameSharedData& data = *Data();
  const int n = static_cast<int>(event.tiles.size());
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  std::vector<TileRef> ordered =
      event.mainTile ? BurstOrder(event.tiles, *event.mainTile) : std::vector<TileRef>(event.tiles);
  const float step = QuickPlay::BurstStep(n, kBurstStep);
  for (const TileRef& tile : ordered) {
    TileRenderer* view = data.ViewOf(tile);
    // The group's last tile goes with a bang that grows with the group.
    const bool last = tile == ordered.back();
    const float punch = last ? LastBurstPunch(n) : 1.f;
    seq->AppendCallback([shared, view, n, punch, last] {
      if (!view) return;
      view->GetNode()->SetActive(false);
      GameUtils::DestroyTile(*shared, view, GameUtils::ScorePerTile(n), punch);
      if (last && n >= kShakeFromTiles) GameUtils::ShakeCamera(kShakeAmplitude, kShakeSeconds);
      SignalHub::Fire(DestroyTileSignal{});
    });
    seq->AppendInterval(step);
  }
  TileRenderer* mainView = data.ViewOf(event.mainTile);
  seq->AppendCallback([shared, mainView, n] {
    GameUtils::ShowLargeScore(*shared, mainView, GameUtils::CalculateScore(n));
    if (const Platform::Art::ArtImage* image = shared->GetComboText(n))
      ShowCombo(*shared, *image, shared->ComboWords(n));
  });
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

void DestroyTilesEventHandler::ShowCombo(MainGameSharedData& data, const Platform::Art::ArtImage& image,
                                         const std::string& words) {
  // Fired before the checks, so listeners hear of the combo even when there is no caption to show.
  SignalHub::Fire(MakeComboSignal{});
  UIController* ui = data.uiController;
  if (!ui || !ui->rootCombo) return;
  if (ui->imgCombo) ui->imgCombo->sprite = ArtSprites::Get(image);
  if (ui->textCombo) ui->textCombo->SetText(words);
  Eng::CanvasGroup* group = ui->rootCombo;
  Eng::Node* node = group->GetNode();
  // The running caption is jumped to its end first: its last step hides the root.
  Tw::Tweens::Kill(group, true);
  group->alpha = 1;
  node->SetLocalScale({1.5f, 1.5f, 1.5f});
  node->SetActive(true);
  auto seq = Tw::Tweens::NewSequence();
  seq->SetTarget(group);
  seq->Append(Tw::Scale(node, 0.5f, 0.25f));
  seq->AppendInterval(0.2f);
  // Two blinks of 0.1 seconds off and 0.1 on are followed by a third that stays on for a full
  // second. With the scaling, the pause and the fade, the caption lasts 2.45 seconds.
  for (int blink = 0; blink < 3; ++blink) {
    seq->AppendCallback([group] { group->alpha = 0; });
    seq->AppendInterval(0.1f);
    seq->AppendCallback([group] { group->alpha = 1; });
    seq->AppendInterval(blink < 2 ? 0.1f : 1.0f);
  }
  seq->Append(Tw::Fade(group, 0.f, 0.5f));
  seq->AppendCallback([node] { node->SetActive(false); });
  seq->SetLifeGuard(node->weak_from_this());
  seq->Play();
}

// Plays a move in up to two steps: with easeBack the tiles first rise together by half a tile,
// then they all travel to their new cells.
void MoveTilesEventHandler::Handle(const MoveTilesEvent& event) {
  MainGameSharedData& data = *Data();
  auto seq = GameUtils::NewBoardSequence(data);
  const VisualHelper* helper = data.visualHelper;
  if (event.easeBack) {
    const float lift = 0.5f * (helper ? helper->TileSize().y : 1.f);
    bool first = true;
    for (const TileRef& tile : event.tiles) {
      TileRenderer* view = data.ViewOf(tile);
      if (!view) continue;
      auto up = Tw::MoveY(view->GetNode(), lift, 0.1f);
      // Relative makes lift an offset from the height the tile has, not a height on the board.
      up->SetRelative().SetEase(Tw::Ease::OutSine);
      // Append opens a new step and Join runs beside it, so the first tile with a view sets the
      // start and the others move with it.
      first ? seq->Append(up) : seq->Join(up);
      first = false;
    }
  }
  bool first = true;
  for (const TileRef& tile : event.tiles) {
    TileRenderer* view = data.ViewOf(tile);
    if (!view || !helper) continue;
    // The tile's pos already names the new cell, and the target is worked out now, not when the
    // sequence plays.
    auto move = Tw::Move(view->GetNode(), helper->BoardPos(tile->pos.col, tile->pos.row, 0), 0.2f);
    move->SetEase(Tw::Ease::InSine);
    first ? seq->Append(move) : seq->Join(move);
    first = false;
  }
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

void UpdateBoardEventHandler::Handle(const UpdateBoardEvent&) {
  MainGameSharedData& data = *Data();
  // The theme is chosen as the event is handled, but the board is read in the callback, so the
  // views show the match as it stands when the refresh plays.
  const Platform::Art::TileThemeConfig* theme = &data.CurrentTileRendererConfig();
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared, theme] {
    // Hiding all views first leaves those without a tile on the board hidden.
    for (TileRenderer* view : shared->tileRenderers) view->GetNode()->SetActive(false);
    auto* match = shared->MainGameData();
    if (!match || !shared->visualHelper) return;
    for (int c = 0; c < MainGameData::kBoardWidth; ++c)
      for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
        const TileRef& tile = match->tiles[c][r];
        TileRenderer* view = shared->ViewOf(tile);
        // This also has to skip empty cells, because the tile is dereferenced below.
        if (!view) continue;
        view->GetNode()->SetName(fmt::format("Tile {} - {}", tile->id, tile->typeId));
        view->GetNode()->SetPosition(shared->visualHelper->BoardPos(c, r, 0));
        view->SetTile(tile);
        view->GetNode()->SetActive(true);
        GameUtils::ShowNormalSprite(*shared, *theme, view, *tile);
      }
  });
  GameUtils::EnqueueAnimation(data, seq);
}

void NewGameEventHandler::Handle(const NewGameEvent&) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  // The top band names the stage the intro announces, not the one just played.
  seq->AppendCallback([shared] { GameUtils::ShowStageAndTarget(*shared); });
  // A match brought back from disk was announced when it began: its board just drops in.
  if (!data.resumingMatch) GameUtils::ShowIntroStage(data, seq);
  float t = seq->Duration(false);
  const float pace = QuickPlay::WaitScale();
  auto* match = data.MainGameData();
  const VisualHelper* helper = data.visualHelper;
  auto sizer = GameCore::Locator<GameCore::CameraAutoSize>::Instance();
  const float top = sizer ? sizer->Top() : 9.6f;
  // A board with empty cells (a loaded one) leaves no view of the old board behind.
  seq->InsertCallback(t, [shared] {
    for (TileRenderer* view : shared->tileRenderers) view->GetNode()->SetActive(false);
  });
  for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
    for (int c = 0; c < MainGameData::kBoardWidth; ++c) {
      const TileRef tile = match ? match->tiles[c][r] : nullptr;
      TileRenderer* view = data.ViewOf(tile);
      if (!view || !helper) continue;
      const Platform::Vector3 target = helper->BoardPos(c, r, 0);
      seq->InsertCallback(t, [shared, view, tile, target, top] {
        view->GetNode()->SetName(fmt::format("Tile {} - {}", tile->id, tile->typeId));
        view->SetTile(tile);
        GameUtils::ShowNormalSprite(*shared, shared->CurrentTileRendererConfig(), view, *tile);
        view->GetNode()->SetPosition({target.x, top + 5, target.z});
        view->GetNode()->SetActive(true);
      });
      const float jitter = data.PresentationRandom()->Value() * 0.08f * pace;
      seq->Insert(t + jitter, Tw::MoveY(view->GetNode(), target.y, 0.75f * pace));
    }
    seq->InsertCallback(t + 0.75f * pace, [] { SignalHub::Fire(TileFallSignal{}); });
    t += 0.1f * pace;
  }
  GameUtils::HideIntroStage(data, seq);
  GameUtils::EnqueueAnimation(data, seq, GameUtils::Playback::Skippable);
}

void UpdateCoinEventHandler::Handle(const UpdateCoinEvent&) {
  MainGameSharedData& data = *Data();
  if (!data.uiController || !data.uiController->bankrollUI) return;
  auto wallet = GameCore::Locator<Wallet>::Instance();
  data.uiController->bankrollUI->SetCoin(wallet ? wallet->Coins() : 0);
}

void UpdateMatchRecordEventHandler::Handle(const UpdateMatchRecordEvent&) {
  MainGameSharedData& data = *Data();
  auto system = GameCore::Locator<IDataSystem>::Instance();
  auto* match = data.MainGameData();
  // A daily is no stored match: the player's records stay as they are.
  if (!system || !match || data.dailyDay) return;
  UserData& user = *system->Get<UserData>();
  MatchRecord* record = user.PlayingMatchRecord();
  if (!record) return;
  record->stage = match->stage;
  record->score = match->score;
  std::stable_sort(user.matchRecords.begin(), user.matchRecords.end(),
                   [](const MatchRecord& a, const MatchRecord& b) { return a.score > b.score; });
  user.Save(true);
}

}  // namespace Tessel
