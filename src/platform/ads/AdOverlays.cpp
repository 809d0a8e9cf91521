/*
 * Builds and updates the nodes that show the test network's banner and full-screen ad. The network
 * passes a complete state to Sync, which makes sure a canvas exists and then creates, moves, hides
 * or destroys nodes to match it. Nodes are held only by weak pointers, so each pass checks which
 * are still alive and rebuilds the rest. Taps travel the other way, through the callbacks given at
 * construction.
 */
#include "platform/ads/AdOverlays.h"

#include <fmt/format.h>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"

namespace Platform::Ads {

namespace {

using Engine::Node;

// A node can be marked destroyed while something still holds it, so a successful lock is not
// enough. The raw pointer carries no ownership and is meant for immediate use.
Node* Alive(const std::weak_ptr<Node>& weak) {
  auto node = weak.lock();
  return node && !node->IsDestroyed() ? node.get() : nullptr;
}

Node* MakeImage(Node* parent, const char* name, Color color) {
  Node* node = parent->GetScene()->CreateNode(name, parent);
  node->AddComponent<Engine::Image>()->color = color;
  return node;
}

Engine::Text* MakeLabel(Node* parent, const std::string& text, int fontSize, Color color) {
  Node* node = parent->GetScene()->CreateNode("Label", parent);
  node->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  auto* label = node->AddComponent<Engine::Text>();
  label->fontSize = fontSize;
  label->bold = true;
  label->color = color;
  label->SetText(text);
  return label;
}

void OnClick(Node* node, const std::function<void()>& tap) {
  // The callback is copied into the listener, so it does not depend on the caller's reference
  // staying valid; an empty one makes the tap do nothing.
  node->AddComponent<Engine::Button>()->onClick.AddListener([tap] {
    if (tap) tap();
  });
}

Vector2 AnchorOf(BannerPosition position) {
  switch (position) {
    case BannerPosition::TopLeft:
      return {0, 1};
    case BannerPosition::TopCenter:
      return {0.5f, 1};
    case BannerPosition::TopRight:
      return {1, 1};
    case BannerPosition::Centered:
      return {0.5f, 0.5f};
    case BannerPosition::CenterLeft:
      return {0, 0.5f};
    case BannerPosition::CenterRight:
      return {1, 0.5f};
    case BannerPosition::BottomLeft:
      return {0, 0};
    case BannerPosition::BottomCenter:
      return {0.5f, 0};
    case BannerPosition::BottomRight:
      return {1, 0};
  }
  return {0.5f, 0};
}

std::string CountdownText(const OverlayState& state) {
  return state.rewardEarned ? std::string("Reward earned") : fmt::format("Reward in {}", state.countdown);
}

}  // namespace

AdOverlayView::AdOverlayView(Taps taps) : _taps(std::move(taps)) {}

AdOverlayView::~AdOverlayView() {
  // The canvas may already have gone with its engine.
  if (Node* canvas = Alive(_canvas)) canvas->Destroy();
}

Node* AdOverlayView::Canvas() {
  auto* engine = Engine::Engine::Current();
  if (!engine) return nullptr;
  if (Node* canvas = Alive(_canvas)) return canvas;
  Node* canvas = engine->CreateCanvas(Overlay::kCanvasName, Overlay::kSortingOrder);
  engine->MarkPersistent(canvas);
  _canvas = canvas->weak_from_this();
  // The old nodes belonged to the previous canvas. Forgetting them makes the next sync build new
  // ones under this canvas.
  _banner.reset();
  _fullScreen.reset();
  _close.reset();
  _countdown.reset();
  _fullScreenFormat.reset();
  return canvas;
}

void AdOverlayView::Sync(const OverlayState& state) {
  // Nothing to draw: no canvas is made for it.
  if (!Alive(_canvas) && !state.bannerVisible && !state.fullScreen) return;
  // Without a running engine there is no canvas, and the two steps below rely on having one.
  if (!Canvas()) return;
  SyncBanner(state);
  SyncFullScreen(state);
}

void AdOverlayView::SyncBanner(const OverlayState& state) {
  Node* banner = Alive(_banner);
  if (!banner) {
    banner = MakeImage(Canvas(), "Banner", Overlay::kBannerColor);
    MakeLabel(banner, "Ad", 72, Color::White());
    OnClick(banner, _taps.banner);
    _banner = banner->weak_from_this();
  }
  // One value serves as both anchors and the pivot, so the strip sits flush with its edge: {0.5,
  // 0} puts its bottom middle on the canvas's bottom middle.
  const Vector2 anchor = AnchorOf(state.bannerPosition);
  // Placed on every sync, so a changed position takes effect without rebuilding the banner.
  banner->Place(anchor, anchor, anchor, {0, 0}, Overlay::kBannerSize);
  banner->SetActive(state.bannerVisible);
}

void AdOverlayView::SyncFullScreen(const OverlayState& state) {
  Node* overlay = Alive(_fullScreen);
  // This covers both an ad that ended (no format) and a switch of format, which needs a different
  // set of children. Two ads of the same format can share one overlay.
  if (overlay && _fullScreenFormat != state.fullScreen) {
    overlay->Destroy();
    overlay = nullptr;
  }
  if (!state.fullScreen) {
    _fullScreen.reset();
    _fullScreenFormat.reset();
    return;
  }
  if (!overlay) {
    // The backdrop catches every touch, so nothing below reacts while the ad shows.
    overlay = MakeImage(Canvas(), "FullScreenAd", Overlay::kBackdropColor);
    overlay->Place({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    Node* panel = MakeImage(overlay, "Panel", Overlay::kPanelColor);
    panel->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, Overlay::kPanelSize);
    MakeLabel(panel, "Ad", 220, Overlay::kLabelColor);
    OnClick(panel, _taps.ad);
    if (*state.fullScreen == AdFormat::Rewarded) {
      Node* countdown = overlay->GetScene()->CreateNode("Countdown", overlay);
      // With a panel 1300 high the centre lies at -650 - 110 = -760; the text is 120 high, so its
      // top edge is 50 units below the panel.
      countdown->Place({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -Overlay::kPanelSize.y / 2 - 110},
                       {Overlay::kPanelSize.x, 120});
      MakeLabel(countdown, CountdownText(state), 64, Color::White());
      _countdown = countdown->weak_from_this();
    } else {
      // Drops a countdown left from an earlier rewarded ad, so the update below skips it.
      _countdown.reset();
    }
    Node* close = MakeImage(overlay, "Close", Overlay::kCloseColor);
    close->Place({1, 1}, {1, 1}, {0.5f, 0.5f}, {-Overlay::kCloseInset.x, -Overlay::kCloseInset.y},
                 Overlay::kCloseSize);
    MakeLabel(close, "X", 80, Overlay::kLabelColor);
    OnClick(close, _taps.close);
    _close = close->weak_from_this();
    _fullScreen = overlay->weak_from_this();
    _fullScreenFormat = state.fullScreen;
  }
  // A banner node created after the overlay would otherwise be a later sibling and draw over it.
  overlay->SetAsLastSibling();
  if (Node* close = Alive(_close)) close->SetActive(state.closeOffered);
  if (Node* countdown = Alive(_countdown)) {
    if (auto* label =
            countdown->Find("Label") ? countdown->Find("Label")->GetComponent<Engine::Text>() : nullptr) {
      const std::string text = CountdownText(state);
      // Syncs come far more often than the countdown changes, so the label is touched only when
      // its text differs.
      if (label->GetText() != text) label->SetText(text);
    }
  }
}

}  // namespace Platform::Ads
