#pragma once

// How the test network draws: one persistent canvas above everything else, holding the banner
// strip and the full-screen overlay. Positions are reference-canvas units (1080 x 1920, y up).

#include <functional>
#include <memory>
#include <optional>

#include "platform/ads/AdMediation.h"
#include "platform/math/Vector.h"

namespace Platform::Engine {
class Node;
}

namespace Platform::Ads {

namespace Overlay {
inline constexpr const char* kCanvasName = "_TestAdNetwork";
inline constexpr int kSortingOrder = 32000;
inline constexpr Vector2 kBannerSize{960, 150};
inline constexpr Vector2 kPanelSize{900, 1300};
inline constexpr Vector2 kCloseSize{140, 140};
// From the top right corner to the close button's centre.
inline constexpr Vector2 kCloseInset{110, 110};
inline constexpr Color kBannerColor{0.16f, 0.50f, 0.94f, 1};
inline constexpr Color kBackdropColor{0.07f, 0.08f, 0.11f, 1};
inline constexpr Color kPanelColor{0.98f, 0.76f, 0.18f, 1};
inline constexpr Color kCloseColor{1, 1, 1, 1};
inline constexpr Color kLabelColor{0.07f, 0.08f, 0.11f, 1};
}  // namespace Overlay

struct OverlayState {
  bool bannerVisible = false;
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  std::optional<AdFormat> fullScreen;
  bool closeOffered = false;
  int countdown = 0;
  bool rewardEarned = false;
};

// Keeps the engine's nodes in line with the network's state. Without a running engine it draws
// nothing; nodes that die with their engine are rebuilt in the next one.
class AdOverlayView {
 public:
  struct Taps {
    std::function<void()> close;
    std::function<void()> ad;
    std::function<void()> banner;
  };

  explicit AdOverlayView(Taps taps);
  ~AdOverlayView();
  AdOverlayView(const AdOverlayView&) = delete;
  AdOverlayView& operator=(const AdOverlayView&) = delete;

  void Sync(const OverlayState& state);

 private:
  Engine::Node* Canvas();
  void SyncBanner(const OverlayState& state);
  void SyncFullScreen(const OverlayState& state);

  Taps _taps;
  std::weak_ptr<Engine::Node> _canvas;
  std::weak_ptr<Engine::Node> _banner;
  std::weak_ptr<Engine::Node> _fullScreen;
  std::optional<AdFormat> _fullScreenFormat;
  std::weak_ptr<Engine::Node> _close;
  std::weak_ptr<Engine::Node> _countdown;
};

}  // namespace Platform::Ads
