#pragma once

#include <functional>
#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/tween/Tween.h"

// Tweens of scene nodes and widgets. Each targets the node (or the widget, for fades and colours),
// so Tweens::Kill(node) stops it, and dies quietly with the node.
namespace Platform::Tweening {

using Engine::Node;

std::shared_ptr<ValueTween<Vector3>> Move(Node* node, Vector3 to, float duration);
std::shared_ptr<ValueTween<Vector3>> LocalMove(Node* node, Vector3 to, float duration);
std::shared_ptr<ValueTween<float>> MoveX(Node* node, float to, float duration);
std::shared_ptr<ValueTween<float>> MoveY(Node* node, float to, float duration);
std::shared_ptr<ValueTween<float>> LocalMoveY(Node* node, float to, float duration);
std::shared_ptr<ValueTween<Vector3>> Scale(Node* node, Vector3 to, float duration);
std::shared_ptr<ValueTween<Vector3>> Scale(Node* node, float to, float duration);
// Local rotation in degrees about the view axis.
std::shared_ptr<ValueTween<float>> Rotate(Node* node, float degrees, float duration);
std::shared_ptr<ValueTween<Vector2>> AnchorPos(Node* node, Vector2 to, float duration);
std::shared_ptr<ValueTween<float>> AnchorPosY(Node* node, float to, float duration);
std::shared_ptr<ValueTween<float>> AnchorPosX(Node* node, float to, float duration);

std::shared_ptr<ValueTween<float>> Fade(Engine::SpriteRenderer* sprite, float alpha, float duration);
std::shared_ptr<ValueTween<float>> Fade(Engine::Graphic* graphic, float alpha, float duration);
std::shared_ptr<ValueTween<float>> Fade(Engine::CanvasGroup* group, float alpha, float duration);
std::shared_ptr<ValueTween<Color>> ColorTo(Engine::SpriteRenderer* sprite, Color to, float duration);
std::shared_ptr<ValueTween<Color>> ColorTo(Engine::Graphic* graphic, Color to, float duration);
std::shared_ptr<ValueTween<float>> FillTo(Engine::Slider* slider, float to, float duration);

// Counts a label from `from` to `to` (integers), writing format(n) into it; decimal by default.
std::shared_ptr<ValueTween<int>> Count(Engine::Text* label, int from, int to, float duration,
                                       std::function<std::string(int)> format = {});

}  // namespace Platform::Tweening
