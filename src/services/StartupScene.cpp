#include "services/StartupScene.h"

#include "platform/engine/Components.h"
#include "scene/Backdrop.h"
#include "scene/CameraAutoSize.h"
#include "ui/UiLayout.h"

namespace Tessel::StartupScene {

namespace Eng = Platform::Engine;
using Platform::Color;
using Platform::Vector2;
using namespace Palette;

namespace {

constexpr Color kCoverColor{0.12f, 0.08f, 0.25f, 0.35f};
// Below the title, so that the game's name stays in view above a popup.
constexpr float kPopupY = -170;
constexpr Color kLinkColor{0.18f, 0.38f, 0.86f, 1};

// Lays a tinted cover over the whole root and puts a titled panel on top. It returns the panel,
// because callers add their content there; they reach the popup's own node, which shows or hides
// cover and panel together, through Parent().
Eng::Node* Popup(UiLayout& l, Eng::Node* root, const char* name, float height, const char* title) {
  Eng::Node* node = l.Fill(name, root);
  l.Image(l.Fill("Cover", node), nullptr, kCoverColor, true);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, kPopupY}, {900, height});
  l.Image(panel, l.Panel(900, static_cast<int>(height), 70), Color::White(), true);
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-120, 110}), 76, title, kBorder);
  return panel;
}

Eng::Text* Body(UiLayout& l, Eng::Node* panel, float top, float height, const char* text) {
  Eng::Text* label = l.Label(l.Rect("Body", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, top}, {-140, height}), 46,
                             kInk, text, false);
  label->wrap = true;
  return label;
}

// Takes a shared slot instead of the Bootstrap itself, which does not exist yet: its constructor
// needs the screens filled in here.
void BuildConsent(UiLayout& l, Eng::Node* root, std::shared_ptr<Bootstrap*> bootstrap,
                  StartupScreens& screens) {
  Eng::Node* panel = Popup(l, root, "ConsentScreen", 980, "WELCOME!");
  Eng::Node* screen = panel->Parent();
  Body(l, panel, -190, 400,
       "Tessel is free to play. It shows ads and counts anonymous game events, such as stages "
       "reached, to get better. Tap PLAY to agree and start.");
  Eng::Node* link = l.Rect("PrivacyLink", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 300}, {560, 90});
  l.Image(link, nullptr, Color::Clear(), true);
  l.Label(link, 44, kLinkColor, "Privacy policy");
  l.Button(link, "button_press")->onClick.AddListener([bootstrap] {
    // The slot is null until Build has created the component.
    if (*bootstrap) (*bootstrap)->OnTOS();
  });
  Eng::Node* play = l.Rect("ButtonPlay", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 140}, {480, 160});
  screens.playButton = l.CaptionButton(play, "button_press", kGreen, kGreenDark, "PLAY", 80);
  auto* group = screen->AddComponent<Eng::CanvasGroup>();
  // GDPRJob activates the node and fades the group to 1, so it has to start fully transparent.
  group->alpha = 0;
  screens.consentGroup = group;
  screen->SetActive(false);
}

void BuildForceUpdate(UiLayout& l, Eng::Node* root, StartupScreens& screens) {
  Eng::Node* panel = Popup(l, root, "ForceUpdatePopup", 760, "NEW VERSION!");
  // Left empty here; ForceUpdateJob sets the text from AppInfos before it shows the popup.
  screens.forceUpdateMessage = Body(l, panel, -190, 300, "");
  Eng::Node* update = l.Rect("ButtonUpdate", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 140}, {480, 160});
  screens.updateButton = l.CaptionButton(update, "button_press", kGreen, kGreenDark, "UPDATE", 76);
  screens.forceUpdatePopup = panel->Parent();
  screens.forceUpdatePopup->SetActive(false);
}

void Build(Eng::Engine& engine, Eng::Scene& scene, const Look& look, std::shared_ptr<const StartupKit> kit) {
  engine.CreateNode("Main Camera")->AddComponent<GameCore::CameraAutoSize>(&engine.MainCamera());
  GameScenes::AddBackdrop(engine, look.ui.get());

  HudArt art;
  art.ui = look.ui.get();
  UiLayout l(scene, art, kPopupLook);
  Eng::Node* root = l.RootCanvas("StartupCanvas");
  l.Banner(l.At("Title", root, {0.5f, 0.5f}, {0, 660}, {1000, 240}), 190, "Tessel");
  l.Banner(l.At("Tagline", root, {0.5f, 0.5f}, {0, 500}, {1000, 90}), 56, "Pop the tiles!");

  // The screens keep a pointer to the behaviour, which is made last, once they exist.
  auto bootstrapSlot = std::make_shared<Bootstrap*>(nullptr);
  StartupScreens screens;
  BuildConsent(l, root, bootstrapSlot, screens);
  BuildForceUpdate(l, root, screens);
  Eng::Node* node = engine.CreateNode("Bootstrap");
  *bootstrapSlot = node->AddComponent<Bootstrap>(std::move(kit), screens);
  engine.MarkPersistent(node);
}

}  // namespace

void Register(Eng::Engine& engine, Look look, std::shared_ptr<const StartupKit> kit) {
  // The registered builder shares ownership of the look and the kit, so both outlive this call,
  // and the bare ui pointer Build takes from the look stays valid while it runs.
  auto shared = std::make_shared<const Look>(std::move(look));
  engine.RegisterScene(kName, [shared, kit](Eng::Engine& e, Eng::Scene& s) { Build(e, s, *shared, kit); });
}

}  // namespace Tessel::StartupScene
