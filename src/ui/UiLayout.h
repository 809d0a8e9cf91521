#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "platform/math/PixelImage.h"
#include "platform/math/Vector.h"
#include "ui/HudShapes.h"
#include "ui/UIController.h"
#include "ui/UiPalette.h"

namespace Tessel {

// What the screens draw differently; each screen lays itself out with one look.
struct UiLook {
  // Panels and cards: a rounded rectangle with a border and a drop shadow.
  HudShapes::Style panel;
  // Banners cast a soft shadow below their rim.
  bool bannerShadow = false;
  // Starts the warning about a missing image: "<whoHas> no image '<name>'".
  const char* whoHas = "";
};

// The display lies over the board: slimmer rims, panels that let a little of the sky through.
inline constexpr UiLook kDisplayLook{
    {Palette::kCreamSheer, Palette::kBorder, 6, 0, 6}, true, "The display has"};
inline constexpr UiLook kPopupLook{{Palette::kCream, Palette::kBorder, 8, 0, 8}, false, "The popups have"};

// Every button catches touches over at least this many canvas units each way, however small it is
// drawn: 48 pixels on the smallest screen we support (360 x 640, a third of the reference canvas).
inline constexpr float kMinTouchTarget = 144;

// Text on a button, pill or badge keeps this many canvas units from its left and right edges; a
// longer text shrinks inside them (every label fits its rectangle).
inline constexpr float kTextMargin = 32;

// Builds interface on the 1080 × 1920 reference canvas: nodes, texts, pictures and buttons.
class UiLayout {
 public:
  UiLayout(Platform::Engine::Scene& scene, const HudArt& art, const UiLook& look)
      : _scene(scene), _art(art), _look(look) {}

  // A root node of the scene with its own canvas, covering the screen.
  Platform::Engine::Node* RootCanvas(const std::string& name);
  // A node under `parent` with anchors, pivot, position and size in canvas units.
  Platform::Engine::Node* Rect(const std::string& name, Platform::Engine::Node* parent,
                               Platform::Vector2 anchorMin, Platform::Vector2 anchorMax,
                               Platform::Vector2 pivot, Platform::Vector2 pos, Platform::Vector2 size);
  // Centred on an anchor point.
  Platform::Engine::Node* At(const std::string& name, Platform::Engine::Node* parent,
                             Platform::Vector2 anchor, Platform::Vector2 pos, Platform::Vector2 size);
  Platform::Engine::Node* Fill(const std::string& name, Platform::Engine::Node* parent);
  // Fills `parent` but for `margin` at its left and right: the place of a caption.
  Platform::Engine::Node* Inset(const std::string& name, Platform::Engine::Node* parent, float margin);

  Platform::Engine::Image* Image(Platform::Engine::Node* n, Platform::Engine::SpritePtr sprite,
                                 Platform::Color color = Platform::Color::White(), bool raycast = false);
  Platform::Engine::SpritePtr Sprite(Platform::PixelImage image);
  // A sliced sprite: the picture is stretched to each image's rectangle in nine parts.
  Platform::Engine::SpritePtr Sprite(HudShapes::Sliced shape);
  // A generated interface image by name; nullptr (and a warning when there are images) if missing.
  Platform::Engine::SpritePtr Art(const char* name);
  Platform::Engine::SpritePtr Panel(int w, int h, float radius);
  Platform::Engine::SpritePtr Panel(int w, int h, float radius, Platform::Color border);

  // Bold, centred, plain text.
  Platform::Engine::Text* Label(Platform::Engine::Node* n, int size, Platform::Color color,
                                const std::string& text = {}, bool bold = true);
  // White text with a coloured rim: readable over the board and the background alike.
  Platform::Engine::Text* Banner(Platform::Engine::Node* n, int size, const std::string& text = {},
                                 Platform::Color rim = Palette::kInk);

  // Makes `n` a button that bubbles when pressed and plays `sound`; a button drawn smaller than
  // kMinTouchTarget gets an invisible touch area of that size around its centre.
  Platform::Engine::Button* Button(Platform::Engine::Node* n, const std::string& sound);
  // A glossy rounded button the size of `n` with a caption; the caption through `caption`.
  Platform::Engine::Button* CaptionButton(Platform::Engine::Node* n, const std::string& sound,
                                          Platform::Color fill, Platform::Color rim, const std::string& text,
                                          int textSize, Platform::Engine::Text** caption = nullptr);
  // A dark rounded message box centred in `parent`, hidden; its label through `label`.
  Platform::Engine::Node* Notice(Platform::Engine::Node* parent, Platform::Engine::Text** label);
  // A round close button with a cross, at `pos` from the top-right corner of `parent`.
  Platform::Engine::Button* CloseButton(Platform::Engine::Node* parent, Platform::Vector2 pos);

 private:
  Platform::Engine::Scene& _scene;
  const HudArt& _art;
  UiLook _look;
};

}  // namespace Tessel
