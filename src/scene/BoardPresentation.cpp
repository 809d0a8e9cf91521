#include "scene/BoardPresentation.h"

#include <fmt/format.h>

#include <cmath>
#include <string>
#include <string_view>

#include "core/Locator.h"
#include "platform/engine/Engine.h"
#include "platform/tween/Shortcuts.h"
#include "rules/DailyBoard.h"
#include "scene/CameraAutoSize.h"
#include "ui/ArtSprites.h"

namespace Tessel::GameUtils {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

void ShowNormalSprite(const MainGameSharedData& data, const Platform::Art::TileThemeConfig& theme,
                      TileRenderer* view, const Tile& tile) {
  // at() throws for a typeId outside the theme's list, so the theme must have an entry for each
  // tile type on the board.
  const auto& colour = theme.spriteConfigs.at(static_cast<std::size_t>(tile.typeId));
  int index = 0;
  // Which picture a type uses is stored in the match. Without a match, or without an entry for the
  // type, the first picture (index 0) is shown.
  if (auto* match = data.MainGameData()) {
    auto it = match->sprIndice.find(tile.typeId);
    if (it != match->sprIndice.end()) index = it->second;
  }
  view->SetSprite(colour.GetSprite(index), colour.selectedSpr, false);
}

// The first view's node stands for the whole board. Without views the tween stays unguarded and
// plays on.
void GuardWithBoard(const MainGameSharedData& data, Tw::Tween& tween) {
  if (data.tileRenderers.empty() || !data.tileRenderers.front()->GetNode()) return;
  tween.SetLifeGuard(data.tileRenderers.front()->GetNode()->weak_from_this());
}

namespace {

// Floating scores are read below the top band and inside the view.
TextScoreUI::Bounds ScoreBounds(const MainGameSharedData& data) {
  // Without a sizer the limits are a million units away, so they hold nothing back.
  auto sizer = GameCore::Locator<GameCore::CameraAutoSize>::Instance();
  if (!sizer) return {-1e6f, 1e6f, 1e6f};
  const float band = data.visualHelper ? data.visualHelper->tileBandTop : 0;
  constexpr float kMargin = 0.1f;
  // The ceiling is the lower edge of the top band: a view top of 9.6 and a band of 2 give 7.6.
  return {sizer->Left() + kMargin, sizer->Right() - kMargin, sizer->Top() - band};
}

}  // namespace

namespace {

// Shakes the camera by up to `amplitude` world units, dying away over `seconds`, then puts it back.
class CameraShake final : public Eng::Component {
 public:
  CameraShake(float amplitude, float seconds) : _amplitude(amplitude), _seconds(seconds) {}
  void Update(float dt) override {
    Eng::Engine* engine = Eng::Engine::Current();
    if (!engine) return;
    _time += dt;
    // The end is tested before the position is written, so the last frame leaves the camera
    // exactly at the origin.
    if (_time >= _seconds) {
      engine->MainCamera().position = {};
      GetNode()->Destroy();
      return;
    }
    // Two unrelated frequencies: a jolt, not a sway.
    const float k = _amplitude * (1 - _time / _seconds);
    // The position is overwritten, not added to, so the camera must have its resting place at the
    // origin. The reach falls linearly: an amplitude of 0.06 over 0.3 seconds is down to 0.03
    // after 0.15 seconds.
    engine->MainCamera().position = {k * std::sin(_time * 83.f), k * std::sin(_time * 61.f + 1.3f)};
  }
  // Covers a shake cut short before its time, such as one that ShakeCamera replaces.
  void OnDestroy() override {
    if (Eng::Engine* engine = Eng::Engine::Current()) engine->MainCamera().position = {};
  }

 private:
  float _amplitude, _seconds, _time = 0;
};

// Finds an image by the end of its name and falls back to the first one; null only when the
// particle has no images. The pointer refers into the particle's own list.
const Platform::Art::ArtImage* ParticleImage(const Platform::Art::ExplosionParticle& particle,
                                             std::string_view name) {
  for (const auto& image : particle.images)
    if (image.name.ends_with(name)) return &image;
  return particle.images.empty() ? nullptr : &particle.images.front();
}

Platform::Color Lighter(Platform::Color c, float towardsWhite) {
  return {c.r + (1 - c.r) * towardsWhite, c.g + (1 - c.g) * towardsWhite, c.b + (1 - c.b) * towardsWhite,
          c.a};
}

void AddBurst(Eng::Engine& engine, const MainGameSharedData& data, Platform::Vector3 at,
              const Eng::ParticleBurst::Settings& settings) {
  Eng::Node* node = engine.CreateNode("Explosion");
  node->SetPosition(at);
  node->AddComponent<Eng::ParticleBurst>(settings, data.PresentationRandom());
}

// The tile's picture squashes, then pops outwards and fades, while the view itself is already
// hidden; one cadence step long.
void PlayPop(Eng::Engine& engine, TileRenderer* view) {
  // The effect needs a separate node because DestroyTile deactivates the view right after starting
  // it. Sprite, scale and position are copied while the view still has them.
  if (!view->_sprRenderer || !view->_sprRenderer->sprite) return;
  Eng::Node* source = view->GetNode();
  Eng::Node* ghost = engine.CreateNode("Pop");
  ghost->SetPosition(source->Position());
  const Platform::Vector3 scale = source->LocalScale();
  ghost->SetLocalScale(scale);
  auto* sprite = ghost->AddComponent<Eng::SpriteRenderer>();
  sprite->sprite = view->_sprRenderer->sprite;
  sprite->sortingOrder = view->_sprRenderer->sortingOrder + 3;
  std::weak_ptr<Eng::Node> weak = ghost->weak_from_this();
  auto seq = Tw::Tweens::NewSequence();
  // Wider and flatter at nearly the same area (1.25 x 0.78 is about 0.98), then larger on both
  // axes. The steps take 0.04 and 0.06 seconds, 0.1 in all.
  seq->Append(Tw::Scale(ghost, Platform::Vector3{scale.x * 1.25f, scale.y * 0.78f, scale.z}, 0.04f));
  seq->Append(Tw::Scale(ghost, scale * 1.4f, 0.06f));
  // Joined to the growth, not appended, so the ghost is invisible by the time it reaches full
  // size.
  seq->Join(Tw::Fade(sprite, 0.f, 0.06f));
  seq->AppendCallback([weak] {
    if (auto n = weak.lock(); n && !n->IsDestroyed()) n->Destroy();
  });
  seq->SetLifeGuard(weak);
  seq->Play();
}

}  // namespace

void Wobble(TileRenderer* view) {
  if (!view || !view->GetNode()) return;
  Eng::Node* node = view->GetNode();
  // Ends a wobble still running on this view, which is found by the target set on the sequence
  // below. With the rotation reset as well, quick taps restart the motion and don't pile up.
  Tw::Tweens::Kill(view);
  node->SetLocalRotation(0);
  auto seq = Tw::Tweens::NewSequence();
  // Four swings of 0.075 seconds, 0.3 in all. The last angle must be 0 to leave the view upright.
  for (float degrees : {12.f, -9.f, 5.f, 0.f}) seq->Append(Tw::Rotate(node, degrees, 0.075f));
  seq->SetTarget(view).SetLifeGuard(node->weak_from_this());
  seq->Play();
}

void ShakeCamera(float amplitude, float seconds) {
  Eng::Engine* engine = Eng::Engine::Current();
  if (!engine) return;
  // Two shakes would both write the camera position, so the running one is found by its node name
  // and removed first.
  if (Eng::Node* running = engine->ActiveScene().Find("CameraShake")) running->Destroy();
  engine->CreateNode("CameraShake")->AddComponent<CameraShake>(amplitude, seconds);
}

void DestroyTile(MainGameSharedData& data, TileRenderer* view, int score, float punch) {
  Eng::Engine* engine = Eng::Engine::Current();
  if (!view || !view->GetNode()) return;
  Eng::Node* node = view->GetNode();
  if (engine && view->Tile() && data.tileRendererConfig) {
    const auto& colour =
        data.CurrentTileRendererConfig().spriteConfigs.at(static_cast<std::size_t>(view->Tile()->typeId));
    const auto& particle = data.tileRendererConfig->explosionParticle;
    const float tile = data.visualHelper ? data.visualHelper->TileSize().x : 1.f;
    const Platform::Vector3 at = node->Position();
    PlayPop(*engine, view);

    Eng::ParticleBurst::Settings flash;
    flash.count = 1;
    flash.speedMin = flash.speedMax = 0;
    flash.gravity = 0;
    flash.lifetime = 0.12f;
    flash.startScale = tile * (1.3f + 0.3f * punch);
    flash.endScale = tile * 0.5f;
    flash.color = {1, 1, 1, 0.9f};
    flash.sortingOrder = 6;
    AddBurst(*engine, data, at, flash);

    Eng::ParticleBurst::Settings shards;
    shards.count = static_cast<int>(std::lround((particle.count + 6) * punch));
    shards.speedMin = particle.speed * 0.3f;
    shards.speedMax = particle.speed * (0.9f + 0.15f * punch);
    shards.gravity = -16;
    shards.lifetime = particle.lifetime * 1.15f;
    shards.startScale = particle.size * 1.35f;
    shards.endScale = particle.size * 0.3f;
    shards.sizeJitter = 0.4f;
    shards.spin = 600;
    shards.emitSize = {tile * 0.6f, tile * 0.6f};
    shards.color = colour.explosionMat.color;
    if (const auto* image = ParticleImage(particle, "shard")) shards.sprite = ArtSprites::Get(*image);
    AddBurst(*engine, data, at, shards);

    Eng::ParticleBurst::Settings sparks = shards;
    sparks.count = static_cast<int>(std::lround(5 * punch));
    sparks.speedMax = particle.speed * 1.2f;
    sparks.gravity = -6;
    sparks.startScale = particle.size * 0.9f;
    sparks.endScale = 0.05f;
    sparks.color = Lighter(colour.explosionMat.color, 0.6f);
    sparks.sortingOrder = 6;
    if (const auto* image = ParticleImage(particle, "star")) sparks.sprite = ArtSprites::Get(*image);
    AddBurst(*engine, data, at, sparks);
  }
  if (score > 0 && data.textScoreSmallPrefab) {
    TextScoreUI* text = data.textScoreSmallPrefab(node->Position() + Platform::Vector3{0, 0, -1});
    if (text) {
      text->SetText(std::to_string(score));
      text->KeepReadable(ScoreBounds(data));
      Eng::Node* textNode = text->GetNode();
      Platform::Vector3 target = textNode->Position();
      if (data.uiController && data.uiController->textScore)
        target = data.uiController->textScore->GetNode()->Position();
      Tw::Move(textNode, {target.x, target.y, textNode->Position().z}, 1.0f)->SetEase(Tw::Ease::InSine);
      std::weak_ptr<Eng::Node> weak = textNode->weak_from_this();
      Tw::Scale(textNode, 0.7f, 1.0f)->OnComplete([weak] {
        if (auto n = weak.lock(); n && !n->IsDestroyed()) n->Destroy();
      });
    }
  }
  node->SetActive(false);
}

void ShowLargeScore(MainGameSharedData& data, TileRenderer* view, int score) {
  if (!view || !view->GetNode() || !data.textScoreLargePrefab) return;
  constexpr float kRise = 1.5f;
  TextScoreUI* text = data.textScoreLargePrefab(view->GetNode()->Position() + Platform::Vector3{0, 0, -1});
  if (!text) return;
  text->SetText(std::to_string(score));
  Eng::Node* node = text->GetNode();
  // Starts low enough that, risen and at full size, it is still fully readable under the top band.
  const TextScoreUI::Bounds bounds = ScoreBounds(data);
  // The text is measured before its scale is halved below. With a ceiling of 7.6, a height of 1
  // and, say, a fade distance of 0.5, the start may be at most 7.6 - 0.5 - 0.5 - 1.5 = 5.1.
  const float highest = bounds.ceiling - TextScoreUI::kFadeDistance - text->Size().y / 2 - kRise;
  Platform::Vector3 start = node->Position();
  // Only lowers the start; a score that is already low enough stays over its tile.
  start.y = std::min(start.y, highest);
  node->SetPosition(start);
  node->SetLocalScale({0.5f, 0.5f, 0.5f});
  text->KeepReadable(bounds);
  std::weak_ptr<Eng::Node> weak = node->weak_from_this();
  auto seq = Tw::Tweens::NewSequence();
  auto rise = Tw::MoveY(node, kRise, 0.5f);
  // Relative, so kRise is added to the lowered start and is not taken as a world height.
  rise->SetRelative().SetEase(Tw::Ease::OutSine);
  seq->Append(rise);
  seq->Join(Tw::Scale(node, 1.f, 0.5f));
  // Rise 0.5, rest 0.2 and shrink 0.3 seconds: the score is gone after one second.
  seq->AppendInterval(0.2f);
  seq->Append(Tw::Scale(node, 0.f, 0.3f));
  seq->AppendCallback([weak] {
    if (auto n = weak.lock(); n && !n->IsDestroyed()) n->Destroy();
  });
  seq->SetLifeGuard(weak);
  seq->Play();
}

void ShowIntroStage(MainGameSharedData& data, const Tw::SequencePtr& seq) {
  UIController* ui = data.uiController;
  if (!ui || !ui->textIntroStage || !ui->textIntroTarget) return;
  Eng::Node* stage = ui->textIntroStage->GetNode();
  Eng::Node* target = ui->textIntroTarget->GetNode();
  stage->SetActive(true);
  target->SetActive(true);
  const int stageIndex = data.MainGameData() ? data.MainGameData()->stage : 0;
  if (data.dailyDay) {
    ui->textIntroStage->SetText("DAILY BOARD");
    ui->textIntroTarget->SetText(DailyBoard::DateText(*data.dailyDay));
  } else {
    ui->textIntroStage->SetText(fmt::format("STAGE {}", stageIndex + 1));
    ui->textIntroTarget->SetText(fmt::format(
        "TARGET SCORE IS {}", data.levelConfig ? data.levelConfig->GetTargetPoint(stageIndex) : 0));
  }
  Eng::Engine* engine = Eng::Engine::Current();
  const float screenWidth = engine ? engine->ScreenSize().x : 1080.f;
  stage->SetAnchoredPosition({2 * screenWidth, stage->AnchoredPosition().y});
  target->SetAnchoredPosition({2 * screenWidth, target->AnchoredPosition().y});
  seq->Insert(0.f, Tw::AnchorPosX(stage, 0.f, 1.f));
  seq->Insert(0.5f, Tw::AnchorPosX(target, 0.f, 1.f));
  seq->Insert(2.f, Tw::AnchorPosX(stage, -2 * screenWidth, 1.f));
  seq->Insert(2.f, Tw::AnchorPosX(target, -2 * screenWidth, 1.f));
}

void ShowStageAndTarget(MainGameSharedData& data) {
  UIController* ui = data.uiController;
  auto* match = data.MainGameData();
  if (!ui || !match) return;
  if (ui->textStage) ui->textStage->SetText(std::to_string(match->stage + 1));
  if (data.levelConfig) ui->ShowTarget(data.levelConfig->GetTargetPoint(match->stage));
}

void HideIntroStage(MainGameSharedData& data, const Tw::SequencePtr& seq) {
  UIController* ui = data.uiController;
  if (!ui || !ui->textIntroStage || !ui->textIntroTarget) return;
  Eng::Node* stage = ui->textIntroStage->GetNode();
  Eng::Node* target = ui->textIntroTarget->GetNode();
  // Appended, so it runs after whatever seq holds by now; call this after ShowIntroStage, or the
  // labels vanish too early. The callback keeps plain node pointers, so seq must not outlive the
  // labels.
  seq->AppendCallback([stage, target] {
    stage->SetActive(false);
    target->SetActive(false);
  });
}

Platform::Tweening::SequencePtr NewBoardSequence(const MainGameSharedData& data) {
  auto seq = Platform::Tweening::Tweens::NewSequence();
  // The guard is taken from the views that exist at this moment, so the board's views should be
  // there before the sequence is made.
  GuardWithBoard(data, *seq);
  return seq;
}

void EnqueueAnimation(MainGameSharedData& data, const Platform::Tweening::SequencePtr& seq,
                      Playback playback) {
  // Plain sets neither flag, Blocking only the first, Skippable both. Without a queue the playback
  // mode has no effect.
  if (data.animController)
    data.animController->Enqueue(seq, 0, playback != Playback::Plain, playback == Playback::Skippable);
  else
    seq->Play();
}

}  // namespace Tessel::GameUtils
