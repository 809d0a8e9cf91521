#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"

namespace Tessel {

// A floating score in world space: the same text twice, one label under the other for depth.
class TextScoreUI : public Platform::Engine::Component {
 public:
  enum class Style { Small, Large };

  TextScoreUI(Platform::Engine::Text* textScore, Platform::Engine::Text* textScoreUnder)
      : _textScore(textScore), _textScoreUnder(textScoreUnder) {}

  // The write-only `text`: sets both labels.
  void SetText(const std::string& text);
  const std::string& GetText() const;

  // A new floating score at `position` (world units), at the scene root or under `parent`.
  static TextScoreUI* Create(Platform::Engine::Scene& scene, Style style, Platform::Vector3 position,
                             Platform::Engine::Node* parent = nullptr);

 private:
  Platform::Engine::Text* _textScore;
  Platform::Engine::Text* _textScoreUnder;
};

}  // namespace Tessel
