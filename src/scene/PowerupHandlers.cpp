#include "scene/PowerupHandlers.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/Locator.h"
#include "core/Runner.h"
#include "core/SignalHub.h"
#include "hub/IGameHub.h"
#include "persistence/IDataSystem.h"
#include "persistence/UserData.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Shortcuts.h"
#include "rules/GameRequests.h"
#include "rules/Wallet.h"
#include "scene/BoardPresentation.h"
#include "scene/CameraAutoSize.h"
#include "scene/MainGameController.h"
#include "ui/ArtSprites.h"
#include "ui/PresentationSignals.h"
#include "ui/TutorialTipPopupUI.h"
#include "ui/UnlockItemPopupUI.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using GameCore::SignalHub;

namespace {

constexpr float kHandLift = 1.5f;
constexpr float kHandTravel = 0.5f;

void SetAllSortingOrders(MainGameSharedData& data, int order) {
  for (TileRenderer* view : data.tileRenderers)
    if (view) view->SetSortingOrder(order);
}

GameCore::IGameHub* HubOf(GameCore::IDataSource* source) { return dynamic_cast<GameCore::IGameHub*>(source); }

// The tutorials talk about the tiles up to the row the hand points at next (the change-colour
// blocks reach it too): the tip stays above them.
std::optional<float> TipClearAbove(const MainGameSharedData& data) {
  const VisualHelper* helper = data.visualHelper;
  if (!helper) return std::nullopt;
  return helper->BoardPos(0, GenericTutorialEventHandler::kRow, 0).y + helper->TileSize().y / 2 +
         helper->tilePaddingEachOther;
}

// Leaves behind a trail of small puffs while it flies.
class RocketTrail final : public Eng::Component {
 public:
  explicit RocketTrail(std::shared_ptr<Platform::IRandom> random) : _random(std::move(random)) {}
  void Update(float dt) override {
    _since += dt;
    if (_since < 0.05f) return;
    _since = 0;
    Eng::Engine* engine = Eng::Engine::Current();
    if (!engine) return;
    Eng::ParticleBurst::Settings s;
    s.count = 5;
    s.speedMin = 0.3f;
    s.speedMax = 1.2f;
    s.gravity = 0;
    s.lifetime = 0.45f;
    s.color = {1.f, 0.7f, 0.25f, 1};
    s.startScale = 0.35f;
    s.endScale = 0.05f;
    s.sortingOrder = 9;
    Eng::Node* puff = engine->CreateNode("RocketPuff");
    const Platform::Vector3 p = GetNode()->Position();
    puff->SetPosition({p.x, p.y - 0.9f, p.z});
    puff->AddComponent<Eng::ParticleBurst>(s, _random);
  }

 private:
  std::shared_ptr<Platform::IRandom> _random;
  float _since = 0;
};

// Swells while its fuse burns, then bursts into sparks and disappears from view.
class BombFuse final : public Eng::Component {
 public:
  BombFuse(Eng::SpriteRenderer* sprite, std::shared_ptr<Platform::IRandom> random)
      : _sprite(sprite), _random(std::move(random)) {}
  void Update(float dt) override {
    _time += dt;
    if (_exploded) return;
    Eng::Node* node = GetNode();
    if (_time < BombPowerupEventHandler::kFuseSeconds) {
      const float pulse =
          1.f + 0.08f * std::sin(_time * 14.f) + 0.12f * _time / BombPowerupEventHandler::kFuseSeconds;
      node->SetLocalScale({_baseScale * pulse, _baseScale * pulse, 1});
      return;
    }
    _exploded = true;
    if (_sprite) _sprite->SetAlpha(0);
    Eng::Engine* engine = Eng::Engine::Current();
    if (!engine) return;
    for (int k = 0; k < 2; ++k) {
      Eng::ParticleBurst::Settings s;
      s.count = k == 0 ? 60 : 30;
      s.speedMin = k == 0 ? 3 : 1;
      s.speedMax = k == 0 ? 9 : 4;
      s.gravity = -4;
      s.lifetime = 0.8f;
      s.color = k == 0 ? Platform::Color{1.f, 0.6f, 0.15f, 1} : Platform::Color{1.f, 0.95f, 0.6f, 1};
      s.startScale = k == 0 ? 0.5f : 0.8f;
      s.endScale = 0.05f;
      s.sortingOrder = 10;
      Eng::Node* burst = engine->CreateNode("BombBurst");
      burst->SetPosition(node->Position());
      burst->AddComponent<Eng::ParticleBurst>(s, _random);
    }
  }
  float _baseScale = 1;

 private:
  Eng::SpriteRenderer* _sprite;
  std::shared_ptr<Platform::IRandom> _random;
  float _time = 0;
  bool _exploded = false;
};

// What sets the rocket's and the bomb's looks apart.
struct EffectLook {
  const char* imageName;
  const char* nodeName;
  // Tints the plain sprite that stands in when the art lacks the image.
  Platform::Color fallbackColor;
  // In world units, whatever the picture's size.
  float height;
};

// A template for a powerup effect's node; `animate` adds the effect's behaviour to each node made.
MainGameSharedData::NodeTemplate EffectTemplate(
    const Platform::Art::UiArt* art, EffectLook look,
    std::function<void(Eng::Node*, Eng::SpriteRenderer*, float scale)> animate) {
  const Platform::Art::ArtImage* image = art ? art->Find(look.imageName) : nullptr;
  Eng::SpritePtr sprite = image ? ArtSprites::Get(*image) : nullptr;
  return [sprite, look, animate](Eng::Node* parent) {
    Eng::Engine* engine = Eng::Engine::Current();
    if (!engine) return static_cast<Eng::Node*>(nullptr);
    Eng::Node* node = engine->CreateNode(look.nodeName, parent);
    auto* renderer = node->AddComponent<Eng::SpriteRenderer>();
    renderer->sprite = sprite;
    renderer->sortingOrder = 10;
    if (!sprite) renderer->color = look.fallbackColor;
    const float height = sprite ? sprite->WorldSize().y : 1;
    const float s = height > 0 ? look.height / height : 1;
    node->SetLocalScale({s, s, 1});
    animate(node, renderer, s);
    return node;
  };
}

}  // namespace

// ---- Helpers --------------------------------------------------------------------------------

namespace PowerupPresentation {

void BounceHand(Eng::Node* hand) {
  auto loop = Tw::Tweens::NewSequence();
  auto down = Tw::MoveY(hand, -kHandTravel, 0.5f);
  down->SetRelative();
  auto up = Tw::MoveY(hand, kHandTravel, 0.5f);
  up->SetRelative();
  loop->Append(down).Append(up);
  loop->SetTarget(hand).SetLoops(-1).SetLifeGuard(std::weak_ptr<const void>(hand->weak_from_this()));
  loop->Play();
}

void StopHand(MainGameSharedData& data) {
  if (!data.uiController || !data.uiController->imgHand) return;
  Eng::Node* hand = data.uiController->imgHand->GetNode();
  Tw::Tweens::Kill(hand, false);
  hand->SetActive(false);
}

void EndTutorial(MainGameSharedData& data) {
  if (!data.isInTutorial) return;
  StopHand(data);
  data.isInTutorial = false;
}

ChooserAnchor ColorChooserAnchor(const VisualHelper* helper, int col, int row) {
  const Platform::Vector3 p = helper ? helper->BoardPos(col, row, 0) : Platform::Vector3{};
  const float h = helper ? helper->TileSize().y : 1;
  const bool isUp = p.y > 0;
  return {{p.x, isUp ? p.y - h / 2 : p.y + h / 2, p.z}, isUp};
}

void BringToFront(MainGameSharedData& data, const TileRef& tile) {
  SetAllSortingOrders(data, 0);
  if (TileRenderer* view = data.ViewOf(tile)) view->SetSortingOrder(1);
}

MainGameSharedData::NodeTemplate RocketTemplate(const Platform::Art::UiArt* art,
                                                std::shared_ptr<Platform::IRandom> random) {
  return EffectTemplate(
      art, {"rocket", "Rocket", {1.f, 0.45f, 0.3f, 1}, 1.8f},
      [random](Eng::Node* node, Eng::SpriteRenderer*, float) { node->AddComponent<RocketTrail>(random); });
}

MainGameSharedData::NodeTemplate BombTemplate(const Platform::Art::UiArt* art,
                                              std::shared_ptr<Platform::IRandom> random) {
  return EffectTemplate(art, {"bomb", "Bomb", {0.2f, 0.2f, 0.25f, 1}, 1.6f},
                        [random](Eng::Node* node, Eng::SpriteRenderer* renderer, float scale) {
                          node->AddComponent<BombFuse>(renderer, random)->_baseScale = scale;
                        });
}

}  // namespace PowerupPresentation

// ---- Arming ---------------------------------------------------------------------------------

void SelectPowerupEventHandler::Handle(const SelectPowerupEvent& event) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  Eng::Image* cover = ui ? ui->imgCover : nullptr;
  // A disarm still fading hands its button back first (its kill callback runs here).
  if (cover) Tw::Tweens::Kill(cover, false);

  if (event.type != PowerupType::None) {
    if (PowerupCellUI* cell = ui ? ui->GetPowerupCellUI(event.type) : nullptr) cell->SetSelected(true);
    data.selectingPowerup = event.type;
    if (ui && ui->powerupDescriptionUI) ui->powerupDescriptionUI->Show(event.type);
    if (cover) {
      cover->GetNode()->SetActive(true);
      cover->color = {0, 0, 0, 0};
      Tw::Fade(cover, UIController::kCoverAlpha, kFade);
    }
    SetAllSortingOrders(data, 1);
    return;
  }

  PowerupCellUI* armed = ui ? ui->GetPowerupCellUI(data.selectingPowerup) : nullptr;
  data.selectingPowerup = PowerupType::None;
  MainGameSharedData* shared = &data;
  if (cover) {
    Eng::Node* coverNode = cover->GetNode();
    // The button and the tiles come back even when something else takes the cover over mid-fade.
    Tw::Fade(cover, 0.f, kFade)
        ->OnComplete([coverNode] { coverNode->SetActive(false); })
        .OnKill([shared, armed] {
          if (armed) armed->SetSelected(false);
          SetAllSortingOrders(*shared, 0);
        });
  } else {
    if (armed) armed->SetSelected(false);
    SetAllSortingOrders(data, 0);
  }
  if (ui && ui->powerupDescriptionUI) ui->powerupDescriptionUI->Hide();
  if (ui && ui->changeTileColorUI && ui->changeTileColorUI->IsShowing()) ui->changeTileColorUI->Hide();
}

void UpdatePowerupStateEventHandler::Refresh(MainGameSharedData& data) {
  UIController* ui = data.uiController;
  if (!ui) return;
  auto system = GameCore::Locator<IDataSystem>::Instance();
  UserData* user = system ? system->Get<UserData>() : nullptr;
  auto wallet = GameCore::Locator<Wallet>::Instance();
  for (PowerupType type : kPowerups) {
    PowerupCellUI* cell = ui->GetPowerupCellUI(type);
    if (!cell) continue;
    bool unlocked = false;
    // Shown locked until its popup has announced it.
    if (user)
      if (auto it = user->powerupUnlocked.find(type); it != user->powerupUnlocked.end())
        unlocked = it->second && user->unlockPopupOwed != type;
    cell->SetQuantity(unlocked, wallet ? wallet->Stock(type) : 0);
  }
}

void UpdatePowerupStateEventHandler::Handle(const UpdatePowerupStateEvent& event) {
  MainGameSharedData& data = *Data();
  if (!event.queue) {
    Refresh(data);
    return;
  }
  MainGameSharedData* shared = &data;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared] { Refresh(*shared); });
  GameUtils::EnqueueAnimation(data, seq);
}

// ---- Effects --------------------------------------------------------------------------------

void ChangeColorPowerupEventHandler::Handle(const ChangeColorPowerupEvent& event) {
  MainGameSharedData& data = *Data();
  TileRenderer* view = data.ViewOf(event.tile);
  if (!view) return;
  MainGameSharedData* shared = &data;
  Eng::Node* node = view->GetNode();
  const TileRef tile = event.tile;
  const float scale = data.visualHelper ? data.visualHelper->TileScale() : node->LocalScale().x;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([] { SignalHub::Fire(ChangeColorSignal{}); });
  seq->Append(Tw::Scale(node, 0.f, 0.2f));
  seq->AppendCallback([shared, view, tile] {
    GameUtils::ShowNormalSprite(*shared, shared->CurrentTileRendererConfig(), view, *tile);
    if (shared->uiController) shared->uiController->HideCover(0.5f);
  });
  seq->Append(Tw::Scale(node, scale, 0.2f));
  // A tap during the swap would act on a colour not shown yet.
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
}

void ShuffleBoardPowerupEventHandler::Handle(const ShuffleBoardPowerupEvent&) {
  MainGameSharedData& data = *Data();
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([] { SignalHub::Fire(ShuffleSignal{}); });
  auto* match = data.MainGameData();
  bool first = true;
  if (match && data.visualHelper) {
    for (int c = 0; c < MainGameData::kBoardWidth; ++c)
      for (int r = 0; r < MainGameData::kBoardHeight; ++r) {
        const TileRef& tile = match->tiles[c][r];
        TileRenderer* view = data.ViewOf(tile);
        if (!view) continue;
        auto move =
            Tw::Move(view->GetNode(), data.visualHelper->BoardPos(tile->pos.col, tile->pos.row, 0), 0.5f);
        first ? seq->Append(move) : seq->Join(move);
        first = false;
      }
  }
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
  PowerupPresentation::EndTutorial(data);
}

RocketPowerupEventHandler::~RocketPowerupEventHandler() {
  if (!GameCore::Runner::IsInitialized()) return;
  for (const auto& handle : _routines) GameCore::Runner::StopRoutine(handle);
}

GameCore::Routine RocketPowerupEventHandler::OnRocketFlying(MainGameSharedData* data,
                                                            std::weak_ptr<Eng::Node> rocket,
                                                            std::vector<TileRef> tiles, int score) {
  TileRenderer* last = nullptr;
  for (const TileRef& tile : tiles) {
    TileRenderer* view = data->ViewOf(tile);
    const float y = data->visualHelper ? data->visualHelper->BoardPos(tile->pos.col, tile->pos.row, 0).y : 0;
    for (;;) {
      auto r = rocket.lock();
      if (!r || r->IsDestroyed() || r->Position().y >= y) break;
      co_await GameCore::NextFrame();
    }
    if (view) GameUtils::DestroyTile(*data, view, 0);
    last = view;
  }
  if (last) GameUtils::ShowLargeScore(*data, last, score);
}

void RocketPowerupEventHandler::Handle(const RocketPowerupEvent& event) {
  MainGameSharedData& data = *Data();
  if (event.tiles.empty()) return;
  MainGameSharedData* shared = &data;
  auto sizer = GameCore::Locator<GameCore::CameraAutoSize>::Instance();
  const float bottom = sizer ? sizer->Bottom() : -9.6f;
  const float top = sizer ? sizer->Top() : 9.6f;
  const TileRef& first = event.tiles.front();
  const float x = data.visualHelper ? data.visualHelper->BoardPos(first->pos.col, 0, 0).x : 0;

  Eng::Node* rocket = data.rocketPrefab ? data.rocketPrefab(nullptr) : nullptr;
  if (!rocket)
    if (Eng::Engine* engine = Eng::Engine::Current()) rocket = engine->CreateNode("Rocket");
  std::weak_ptr<Eng::Node> weakRocket;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([] { SignalHub::Fire(RocketSignal{}); });
  if (rocket) {
    rocket->SetPosition({x, bottom - 2, -1});
    weakRocket = rocket->weak_from_this();
    seq->Append(Tw::MoveY(rocket, top + 10, kFlightSeconds));
    seq->AppendCallback([weakRocket] {
      if (auto r = weakRocket.lock(); r && !r->IsDestroyed()) r->Destroy();
    });
  }
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);

  std::vector<TileRef> tiles = event.tiles;
  std::stable_sort(tiles.begin(), tiles.end(),
                   [](const TileRef& a, const TileRef& b) { return a->pos.row < b->pos.row; });
  std::erase_if(_routines, [](const GameCore::RoutineHandle& h) { return !h.IsRunning(); });
  _routines.push_back(
      GameCore::Runner::StartRoutine(OnRocketFlying(shared, weakRocket, std::move(tiles), event.score)));
  PowerupPresentation::EndTutorial(data);
}

void BombPowerupEventHandler::Handle(const BombPowerupEvent& event) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  const TileRef mainTile = event.mainTile;
  const std::vector<TileRef> tiles = event.tiles;
  const int score = event.score;
  Platform::Vector3 at{};
  if (data.visualHelper && mainTile)
    at = data.visualHelper->BoardPos(mainTile->pos.col, mainTile->pos.row, 0);

  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared, at] {
    Eng::Node* bomb = shared->bombPrefab ? shared->bombPrefab(nullptr) : nullptr;
    if (!bomb) return;
    bomb->SetPosition({at.x, at.y, -1});
    std::weak_ptr<Eng::Node> weak = bomb->weak_from_this();
    auto life = Tw::Tweens::NewSequence();
    life->AppendInterval(kLifeSeconds);
    life->AppendCallback([weak] {
      if (auto b = weak.lock(); b && !b->IsDestroyed()) b->Destroy();
    });
    life->SetLifeGuard(weak);
    life->Play();
  });
  seq->AppendInterval(kFuseSeconds);
  seq->AppendCallback([] { SignalHub::Fire(BombSignal{}); });
  seq->AppendCallback([shared, tiles, mainTile, score] {
    for (const TileRef& tile : tiles)
      if (TileRenderer* view = shared->ViewOf(tile)) GameUtils::DestroyTile(*shared, view, 0);
    if (TileRenderer* view = shared->ViewOf(mainTile)) GameUtils::ShowLargeScore(*shared, view, score);
  });
  GameUtils::EnqueueAnimation(data, seq, GameUtils::kBlocking);
  PowerupPresentation::EndTutorial(data);
}

// ---- Tutorials ------------------------------------------------------------------------------

void UnlockItemEventHandler::Handle(const UnlockItemEvent& event) {
  MainGameSharedData& data = *Data();
  MainGameSharedData* shared = &data;
  GameCore::IGameHub* hub = HubOf(DataSource());
  const PowerupType type = event.type;
  auto seq = GameUtils::NewBoardSequence(data);
  seq->AppendCallback([shared, hub, type] {
    UIController* ui = shared->uiController;
    if (!ui || !ui->unlockItemPopupUI) return;
    ui->unlockItemPopupUI->Show(type, [shared, hub, type] {
      if (hub) hub->AddEvent(UpdatePowerupStateEvent(false));
      SignalHub::Fire(UnlockItemSignal{});
      shared->isInTutorial = true;
      UIController* ui = shared->uiController;
      if (!ui) return;
      if (ui->tutorialTipPopupUI) ui->tutorialTipPopupUI->Show(type, TipClearAbove(*shared));
      ui->ShowCover(0.5f);
      PowerupCellUI* cell = ui->GetPowerupCellUI(type);
      if (cell) cell->SetSelected(true);
      if (cell && ui->imgHand) {
        Eng::Node* hand = ui->imgHand->GetNode();
        Tw::Tweens::Kill(hand, false);
        const Platform::Vector3 p = cell->GetNode()->Position();
        hand->SetActive(true);
        hand->SetPosition({p.x, p.y + kHandLift, 0});
        PowerupPresentation::BounceHand(hand);
      }
    });
  });
  GameUtils::EnqueueAnimation(data, seq);
}

void ChangeColorTutorialEventHandler::Handle(const ChangeColorTutorialEvent&) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  GameCore::IGameHub* hub = HubOf(DataSource());
  const auto [anchor, isUp] = PowerupPresentation::ColorChooserAnchor(data.visualHelper, kCol, kRow);

  data.selectingPowerup = PowerupType::ChangeColor;
  if (ui && ui->tutorialTipPopupUI) ui->tutorialTipPopupUI->Hide();
  PowerupPresentation::StopHand(data);
  MainGameSharedData* shared = &data;
  if (ui && ui->changeTileColorUI)
    ui->changeTileColorUI->ShowTutorial(anchor, kAllowedType, isUp, [shared, hub](int typeId) {
      if (hub) {
        hub->Process(std::make_shared<ChangeColorPowerupCommand>(TilePos(kCol, kRow), typeId));
        hub->AddEvent(SelectPowerupEvent(PowerupType::None));
      }
      shared->isInTutorial = false;
    });
  if (auto* match = data.MainGameData()) PowerupPresentation::BringToFront(data, match->tiles[kCol][kRow]);
}

void GenericTutorialEventHandler::Handle(const GenericTutorialEvent& event) {
  MainGameSharedData& data = *Data();
  UIController* ui = data.uiController;
  data.selectingPowerup = event.type;
  if (!ui) return;
  if (ui->tutorialTipPopupUI) ui->tutorialTipPopupUI->Hide();
  if (ui->imgCover) ui->imgCover->raycastTarget = false;
  if (ui->imgHand) {
    Eng::Node* hand = ui->imgHand->GetNode();
    Tw::Tweens::Kill(hand, true);
    const Platform::Vector3 p =
        data.visualHelper ? data.visualHelper->BoardPos(kCol, kRow, 0) : Platform::Vector3{};
    hand->SetActive(true);
    hand->SetPosition({p.x, p.y + kHandLift, 0});
    PowerupPresentation::BounceHand(hand);
  }
}

void RegisterPowerupHandlers() {
  using Slot = EventHandlerSlot;
  using Controller = MainGameController;
  Controller::SetEventHandler<UpdatePowerupStateEventHandler>(Slot::UpdatePowerupState);
  Controller::SetEventHandler<ChangeColorPowerupEventHandler>(Slot::ChangeColorPowerup);
  Controller::SetEventHandler<ShuffleBoardPowerupEventHandler>(Slot::ShuffleBoardPowerup);
  Controller::SetEventHandler<RocketPowerupEventHandler>(Slot::RocketPowerup);
  Controller::SetEventHandler<BombPowerupEventHandler>(Slot::BombPowerup);
  Controller::SetEventHandler<SelectPowerupEventHandler>(Slot::SelectPowerup);
  Controller::SetEventHandler<UnlockItemEventHandler>(Slot::UnlockItem);
  Controller::SetEventHandler<ChangeColorTutorialEventHandler>(Slot::ChangeColorTutorial);
  Controller::SetEventHandler<GenericTutorialEventHandler>(Slot::GenericTutorial);
}

}  // namespace Tessel
