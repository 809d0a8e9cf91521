#pragma once

#include <string>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace Tessel {

// A floating score in world space: the same text twice, one label under the other for depth.
class TextScoreUI : public Platform::Engine::Component {
 public:
  enum class Style { Small, Large };
  // Where floating scores may be read, in world units: the view's sides and the lower edge of the
  // top band.
  struct Bounds {
    float left = 0, right = 0, ceiling = 0;
  };
  // Distance below the ceiling over which a score that keeps readable fades out.
  static constexpr float kFadeDistance = 1.2f;

  TextScoreUI(Platform::Engine::Node* content, Platform::Engine::Text* textScore,
              Platform::Engine::Text* textScoreUnder, Platform::Vector2 glyphSize)
      : _content(content), _textScore(textScore), _textScoreUnder(textScoreUnder), _glyphSize(glyphSize) {}
  ~TextScoreUI() override;

  // The write-only `text`: sets both labels.
  void SetText(const std::string& text);
  const std::string& GetText() const;

  // From now on the score is nudged away from other scores that keep readable, so that no two
  // overlap, stays inside the bounds' sides and fades out before it reaches their ceiling. Its
  // node still goes wherever its tweens move it; only the drawn text is nudged.
  void KeepReadable(Bounds bounds);
  // The drawn text's rectangle, in world units.
  Platform::Vector2 Centre() const;
  Platform::Vector2 Size() const;
  float Alpha() const;

  void LateUpdate(float dt) override;
  void OnDestroy() override;

  // A new floating score at `position` (world units), at the scene root or under `parent`.
  static TextScoreUI* Create(Platform::Engine::Scene& scene, Style style, Platform::Vector3 position,
                             Platform::Engine::Node* parent = nullptr);

 private:
  static std::vector<TextScoreUI*>& Readable();
  void Forget();
  void SetAlpha(float alpha);

  Platform::Engine::Node* _content;
  Platform::Engine::Text* _textScore;
  Platform::Engine::Text* _textScoreUnder;
  Platform::Vector2 _glyphSize;
  Bounds _bounds;
  Platform::Vector2 _nudge{};
  bool _readable = false;
  // Settles exact ties the same way on every run.
  unsigned long _order = 0;
};

}  // namespace Tessel
