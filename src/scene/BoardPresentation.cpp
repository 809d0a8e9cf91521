#include "scene/BoardPresentation.h"

#include <fmt/format.h>

#include <string>

#include "platform/engine/Engine.h"
#include "platform/tween/Shortcuts.h"
#include "scene/ArtSprites.h"

namespace Tessel::GameUtils {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;

void ShowNormalSprite(const MainGameSharedData& data, const Platform::Art::TileThemeConfig& theme,
                      TileRenderer* view, const Tile& tile) {
  const auto& colour = theme.spriteConfigs.at(static_cast<std::size_t>(tile.typeId));
  int index = 0;
  if (auto* match = data.MainGameData()) {
    auto it = match->sprIndice.find(tile.typeId);
    if (it != match->sprIndice.end()) index = it->second;
  }
  view->SetSprite(colour.GetSprite(index), colour.selectedSpr, false);
}

void GuardWithBoard(const MainGameSharedData& data, Tw::Tween& tween) {
  if (data.tileRenderers.empty() || !data.tileRenderers.front()->GetNode()) return;
  tween.SetLifeGuard(data.tileRenderers.front()->GetNode()->weak_from_this());
}

void DestroyTile(MainGameSharedData& data, TileRenderer* view, int score) {
  Eng::Engine* engine = Eng::Engine::Current();
  if (!view || !view->GetNode()) return;
  Eng::Node* node = view->GetNode();
  if (engine && view->Tile() && data.tileRendererConfig) {
    const auto& colour =
        data.CurrentTileRendererConfig().spriteConfigs.at(static_cast<std::size_t>(view->Tile()->typeId));
    const auto& particle = data.tileRendererConfig->explosionParticle;
    Eng::ParticleBurst::Settings settings;
    settings.count = particle.count;
    settings.speedMin = particle.speed * 0.35f;
    settings.speedMax = particle.speed;
    settings.lifetime = particle.lifetime;
    settings.startScale = particle.size;
    settings.endScale = particle.size * 0.2f;
    settings.color = colour.explosionMat.color;
    if (!particle.images.empty()) settings.sprite = ArtSprites::Get(particle.images.front());
    Eng::Node* burst = engine->CreateNode("Explosion");
    burst->SetPosition(node->Position());
    burst->AddComponent<Eng::ParticleBurst>(settings);
  }
  if (score > 0 && data.textScoreSmallPrefab) {
    TextScoreUI* text = data.textScoreSmallPrefab(node->Position() + Platform::Vector3{0, 0, -1});
    if (text) {
      text->SetText(std::to_string(score));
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
  TextScoreUI* text = data.textScoreLargePrefab(view->GetNode()->Position() + Platform::Vector3{0, 0, -1});
  if (!text) return;
  text->SetText(std::to_string(score));
  Eng::Node* node = text->GetNode();
  node->SetLocalScale({0.5f, 0.5f, 0.5f});
  std::weak_ptr<Eng::Node> weak = node->weak_from_this();
  auto seq = Tw::Tweens::NewSequence();
  auto rise = Tw::MoveY(node, 1.5f, 0.5f);
  rise->SetRelative().SetEase(Tw::Ease::OutSine);
  seq->Append(rise);
  seq->Join(Tw::Scale(node, 1.f, 0.5f));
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
  ui->textIntroStage->SetText(fmt::format("STAGE {}", stageIndex + 1));
  ui->textIntroTarget->SetText(
      fmt::format("TARGET SCORE IS {}", data.levelConfig ? data.levelConfig->GetTargetPoint(stageIndex) : 0));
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
  if (ui->textTarget && data.levelConfig)
    ui->textTarget->SetText(std::to_string(data.levelConfig->GetTargetPoint(match->stage)));
}

void HideIntroStage(MainGameSharedData& data, const Tw::SequencePtr& seq) {
  UIController* ui = data.uiController;
  if (!ui || !ui->textIntroStage || !ui->textIntroTarget) return;
  Eng::Node* stage = ui->textIntroStage->GetNode();
  Eng::Node* target = ui->textIntroTarget->GetNode();
  seq->AppendCallback([stage, target] {
    stage->SetActive(false);
    target->SetActive(false);
  });
}

Platform::Tweening::SequencePtr NewBoardSequence(const MainGameSharedData& data) {
  auto seq = Platform::Tweening::Tweens::NewSequence();
  GuardWithBoard(data, *seq);
  return seq;
}

void EnqueueAnimation(MainGameSharedData& data, const Platform::Tweening::SequencePtr& seq,
                      Playback playback) {
  if (data.animController)
    data.animController->Enqueue(seq, 0, playback != Playback::Plain, playback == Playback::Skippable);
  else
    seq->Play();
}

}  // namespace Tessel::GameUtils
