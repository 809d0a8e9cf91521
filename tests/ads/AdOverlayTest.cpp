#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "AdsFixture.h"
#include "core/Runner.h"
#include "platform/ads/AdOverlays.h"
#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "support/HeadlessEngine.h"
#include "support/TempDir.h"

namespace AdsTest {
namespace {

namespace Eng = Platform::Engine;
namespace Overlay = Platform::Ads::Overlay;
using Platform::Color;
using Platform::PixelImage;
using Platform::Vector2;
using Tessel::VAD;

constexpr float kDt = 0.05f;

// The test network's overlays in a headless engine: 540 x 960 pixels, half the reference canvas.
class AdOverlayTest : public AdsFixture {
 protected:
  void SetUp() override {
    AdsFixture::SetUp();
    network->SetScripted(false);
    engine = TestSupport::HeadlessEngine(540, 960);
    ASSERT_TRUE(engine);
    engine->RegisterScene("Empty", [](Eng::Engine&, Eng::Scene&) {});
    engine->LoadSceneNow("Empty");
  }
  void TearDown() override {
    engine.reset();
    AdsFixture::TearDown();
  }

  void Play(float seconds) {
    // Rounded, because a float quotient can land just under a whole number: 0.5 s becomes 10 steps
    // and 1.8 s becomes 36.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i) engine->Step(kDt);
  }
  // A finger down and up again on the next frame, at reference-canvas pixels (y down).
  void Tap(Vector2 reference) {
    engine->InjectPointer(Eng::ScriptEntry::Kind::Down, reference);
    engine->Step(kDt);
    engine->InjectPointer(Eng::ScriptEntry::Kind::Up, reference);
    engine->Step(kDt);
  }
  static bool Near(const PixelImage& image, int x, int y, Color c) {
    const auto* p = image.At(x, y);
    // Three steps of 255 are tolerated per channel, and alpha isn't compared.
    auto close = [](std::uint8_t v, float f) { return std::abs(v - std::lround(f * 255)) <= 3; };
    return close(p[0], c.r) && close(p[1], c.g) && close(p[2], c.b);
  }
  static std::string Describe(const PixelImage& image, int x, int y) {
    const auto* p = image.At(x, y);
    return fmt::format("({}, {}) is {} {} {}", x, y, p[0], p[1], p[2]);
  }

  // Screen pixels of the layout (the canvas is the reference at half size).
  static constexpr int kCentreX = 270, kCentreY = 480;
  // Inside the close button, beside its "X".
  static constexpr int kCloseX = (1080 - 110) / 2 - 28, kCloseY = 110 / 2;
  // 150 / 4 is 37 in integers, which gives row 923, about 75 reference units above the bottom
  // edge.
  static constexpr int kBannerY = 960 - 150 / 4;
  static constexpr Vector2 kCloseTap{1080 - Overlay::kCloseInset.x, Overlay::kCloseInset.y};
  static constexpr Vector2 kPanelTap{540, 960};

  std::unique_ptr<Eng::Engine> engine;
};

TEST_F(AdOverlayTest, EachOverlayShowsAndClosesWithATap) {
  int interstitialClicks = 0, dismissed = 0, bannerClicks = 0, closed = 0;
  VAD::OnInterstitialClicked.Add([&] { ++interstitialClicks; });
  VAD::OnInterstitialDismissed.Add([&] { ++dismissed; });
  VAD::OnBannerClicked.Add([&] { ++bannerClicks; });
  VAD::OnRewardedClosed.Add([&] { ++closed; });

  VAD::Initialize();
  VAD::AcceptGDPR();
  VAD::ShowBanner();
  Play(0.5f);
  ASSERT_TRUE(VAD::IsBannerReady());
  ASSERT_TRUE(VAD::IsInterstitialReady());
  ASSERT_TRUE(VAD::IsRewardedReady());

  // The banner strip at the bottom centre; nothing else drawn.
  PixelImage frame = engine->ReadPixels();
  EXPECT_TRUE(Near(frame, kCentreX, kBannerY, Overlay::kBannerColor)) << Describe(frame, kCentreX, kBannerY);
  EXPECT_FALSE(Near(frame, kCentreX, kCentreY, Overlay::kPanelColor));
  EXPECT_FALSE(Near(frame, 20, kBannerY, Overlay::kBannerColor)) << "the strip is narrower than the screen";
  // The spot just checked, in reference coordinates: (540, 1845) is (270, 922) on the screen.
  Tap({540, 1920 - 75});
  Play(0.1f);
  EXPECT_EQ(bannerClicks, 1);

  // Interstitial: full screen over the banner, closable after two seconds only.
  VAD::ShowInterstitial();
  Play(0.2f);
  frame = engine->ReadPixels();
  EXPECT_TRUE(Near(frame, kCentreX, kCentreY, Overlay::kPanelColor)) << Describe(frame, kCentreX, kCentreY);
  EXPECT_TRUE(Near(frame, 10, 10, Overlay::kBackdropColor)) << Describe(frame, 10, 10);
  EXPECT_TRUE(Near(frame, kCentreX, kBannerY, Overlay::kBackdropColor))
      << Describe(frame, kCentreX, kBannerY);
  EXPECT_TRUE(Near(frame, kCloseX, kCloseY, Overlay::kBackdropColor)) << "no close button yet";
  // Only 0.2 s in, the first tap finds no close button and the second hits the panel. One click
  // and an overlay still showing mean that the early tap neither closed it nor counted as a click.
  Tap(kCloseTap);
  Tap(kPanelTap);
  Play(0.1f);
  EXPECT_EQ(network->ShowingFormat(), AdFormat::Interstitial);
  EXPECT_EQ(interstitialClicks, 1);
  // With the earlier waits and the four tap frames this makes 2.3 s, past the two-second wait.
  Play(1.8f);
  TestSupport::TempDir dir;
  // This frame goes through a PNG file, which checks Screenshot and LoadPng along with the button.
  ASSERT_TRUE(engine->Screenshot((dir / "interstitial.png").string()));
  const PixelImage shot = Eng::LoadPng((dir / "interstitial.png").string());
  ASSERT_FALSE(shot.Empty());
  EXPECT_TRUE(Near(shot, kCloseX, kCloseY, Overlay::kCloseColor)) << Describe(shot, kCloseX, kCloseY);
  Tap(kCloseTap);
  Play(0.1f);
  EXPECT_EQ(dismissed, 1);
  frame = engine->ReadPixels();
  EXPECT_FALSE(Near(frame, kCentreX, kCentreY, Overlay::kPanelColor)) << "overlay gone";
  EXPECT_TRUE(Near(frame, kCentreX, kBannerY, Overlay::kBannerColor)) << "banner back in view";

  // Rewarded, closed early: the close button is there from the start and nothing is paid.
  std::vector<std::string> paid;
  // Completion and failure both write to `paid`, so an empty list shows that neither callback ran.
  auto onCompleted = [&](const std::string& label, float amount) {
    paid.push_back(fmt::format("{} {}", label, amount));
  };
  VAD::ShowRewarded(onCompleted, [&] { paid.push_back("failed"); });
  Play(1);
  frame = engine->ReadPixels();
  EXPECT_TRUE(Near(frame, kCentreX, kCentreY, Overlay::kPanelColor));
  EXPECT_TRUE(Near(frame, kCloseX, kCloseY, Overlay::kCloseColor));
  EXPECT_EQ(network->RewardCountdown(), 4);
  Tap(kCloseTap);
  // Leaves time for the close to be reported and for the next rewarded ad to load.
  Play(0.5f);
  EXPECT_EQ(closed, 1);
  EXPECT_TRUE(paid.empty());
  ASSERT_TRUE(VAD::IsRewardedReady()) << "the next one loaded after the close";

  // Rewarded, watched to the end: paid when the countdown ends, then closed by the player.
  VAD::ShowRewarded(onCompleted, [&] { paid.push_back("failed"); });
  // 4.9 s falls just short of the five-second countdown and 0.3 s more passes it, which ties the
  // payment to its end and not to the close.
  Play(4.9f);
  EXPECT_TRUE(paid.empty());
  Play(0.3f);
  EXPECT_EQ(paid, std::vector<std::string>{"coins 1"});
  EXPECT_TRUE(Near(engine->ReadPixels(), kCentreX, kCentreY, Overlay::kPanelColor)) << "stays until closed";
  Tap(kCloseTap);
  Play(0.1f);
  EXPECT_EQ(closed, 2);
  EXPECT_FALSE(network->ShowingFormat());
  EXPECT_FALSE(Near(engine->ReadPixels(), kCentreX, kCentreY, Overlay::kPanelColor));
}

TEST_F(AdOverlayTest, TheOverlayKeepsTouchesAwayFromTheGameBelow) {
  bool gameButtonPressed = false;
  engine->RegisterScene("Game", [&](Eng::Engine& e, Eng::Scene&) {
    Eng::Node* canvas = e.CreateCanvas("GameCanvas");
    Eng::Node* button = e.CreateNode("Button", canvas);
    // Covers the whole canvas, so a tap misses it only if something above takes the touch.
    button->Rect().sizeDelta = {1080, 1920};
    button->AddComponent<Eng::Image>();
    button->AddComponent<Eng::Button>()->onClick.AddListener([&] { gameButtonPressed = true; });
  });
  engine->LoadSceneNow("Game");
  VAD::Initialize();
  VAD::AcceptGDPR();
  Play(0.5f);
  VAD::ShowInterstitial();
  Play(0.1f);
  // The overlay lives above every scene, also one loaded while it shows.
  engine->LoadSceneNow("Game");
  Play(0.1f);
  Tap({100, 1000});
  EXPECT_FALSE(gameButtonPressed);
  // With the 0.3 s already passed, this is enough for the close button to appear.
  Play(2);
  Tap(kCloseTap);
  // The same point now reaches the button, so it was the overlay that stopped the first tap.
  Tap({100, 1000});
  EXPECT_TRUE(gameButtonPressed);
}

}  // namespace
}  // namespace AdsTest
