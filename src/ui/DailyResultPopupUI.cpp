#include "ui/DailyResultPopupUI.h"

#include <fmt/format.h>

#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/os/Address.h"
#include "platform/tween/Shortcuts.h"
#include "rules/DailyBoard.h"
#include "ui/HudShapes.h"
#include "ui/LosePopupUI.h"
#include "ui/UiCommon.h"
#include "ui/UiLayout.h"

namespace Tessel {

namespace Eng = Platform::Engine;
namespace Tw = Platform::Tweening;
using Platform::Color;
using namespace Palette;

DailyResultPopupUI::DailyResultPopupUI(Parts parts) : _p(parts) {
  if (_p.buttonShare) _p.buttonShare->onClick.AddListener([this] { OnSharePressed(); });
  if (_p.buttonMenu) _p.buttonMenu->onClick.AddListener([this] { OnMenuPressed(); });
}

DailyResultPopupUI* DailyResultPopupUI::Build(UiLayout& l, Eng::Node* root) {
  constexpr float kW = 900, kH = 1180;
  Eng::Node* node = l.Fill("DailyResultPopup", root);
  l.Image(l.Fill("ImgCover", node), l.Art("cover"), Color::Clear(), true);
  Eng::Node* panel = l.At("Panel", node, {0.5f, 0.5f}, {0, 60}, {kW, kH});
  l.Image(panel, l.Panel(static_cast<int>(kW), static_cast<int>(kH), 70), Color::White(), true);

  Parts p;
  l.Banner(l.Rect("Title", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -50}, {-200, 120}), 84, "DAILY", kBorder);
  p.textDate = l.Label(l.Rect("Date", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -175}, {-120, 64}), 48, kInkSoft,
                       "", false);
  p.textScore =
      l.Label(l.Rect("Score", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -250}, {-120, 150}), 120, kPink);
  p.textTilesLeft = l.Label(l.Rect("TilesLeft", panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, -405}, {-120, 64}), 48,
                            kInk, "", false);

  auto row = [&](const char* name, const char* caption, float y, Color valueColor) {
    Eng::Node* r = l.Rect(name, panel, {0, 1}, {1, 1}, {0.5f, 1}, {0, y}, {-120, 120});
    HudShapes::Style s;
    s.fill = kLilac;
    l.Image(r, l.Sprite(HudShapes::RoundedRect(780, 120, 50, s)));
    l.Label(l.Rect("Caption", r, {0, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {-kTextMargin, 0}), 46, kInkSoft,
            caption);
    return l.Label(l.Rect("Value", r, {0.5f, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-kTextMargin, 0}), 60,
                   valueColor);
  };
  p.textBest = row("Best", "TODAY'S BEST", -500, kInk);
  p.textStreak = row("Streak", "STREAK", -640, kOrangeDark);

  Eng::Node* share = l.Rect("ButtonShare", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 320}, {620, 160});
  p.buttonShare = l.CaptionButton(share, "share", kGreen, kGreenDark, "Share", 72);
  Eng::Node* menu = l.Rect("ButtonMenu", panel, {0.5f, 0}, {0.5f, 0}, {0.5f, 0.5f}, {0, 130}, {620, 160});
  p.buttonMenu = l.CaptionButton(menu, "main_menu", kOrange, kOrangeDark, "Main Menu", 66);
  p.notice = l.Notice(panel, &p.textNotice);

  auto* popup = node->AddComponent<DailyResultPopupUI>(p);
  node->SetActive(false);
  return popup;
}

std::string DailyResultPopupUI::TilesLeftText(int tiles) {
  if (tiles <= 0) return "No tiles left";
  return fmt::format("{} {} left", tiles, tiles == 1 ? "tile" : "tiles");
}

std::string DailyResultPopupUI::DaysText(int days) {
  return fmt::format("{} {}", days, days == 1 ? "day" : "days");
}

std::string DailyResultPopupUI::ShareText(const Result& r) {
  std::string left = TilesLeftText(r.tilesLeft);
  if (r.tilesLeft <= 0) left = "0 tiles left";
  return fmt::format("Tessel daily {} \u00b7 {} \u00b7 {}", DailyBoard::DateText(r.day),
                     LosePopupUI::FormatN0(r.score), left);
}

void DailyResultPopupUI::Show(const Result& result) {
  _result = result;
  _closing = false;
  if (_p.textDate) _p.textDate->SetText(DailyBoard::DateText(result.day));
  if (_p.textScore) _p.textScore->SetText(LosePopupUI::FormatN0(result.score));
  if (_p.textTilesLeft) _p.textTilesLeft->SetText(TilesLeftText(result.tilesLeft));
  if (_p.textBest) _p.textBest->SetText(LosePopupUI::FormatN0(result.best));
  if (_p.textStreak) _p.textStreak->SetText(DaysText(result.streak));
  if (_p.notice) _p.notice->SetActive(false);
  Eng::Node* node = GetNode();
  node->SetActive(true);
  if (Eng::Node* panel = node->Find("Panel")) {
    Tw::Tweens::Kill(panel);
    panel->SetLocalScale({0, 0, 0});
    Tw::Scale(panel, 1.f, kDuration)->SetEase(Tw::Ease::OutBack);
  }
}

void DailyResultPopupUI::OnSharePressed() {
  if (!IsOpen()) return;
  if (Platform::Os::ShareText(ShareText(_result)))
    UiCommon::FlashNotice(_p.notice, _p.textNotice, kCopied, kNoticeSeconds);
}

void DailyResultPopupUI::OnMenuPressed() {
  if (!IsOpen()) return;
  _closing = true;
  if (auto* engine = Eng::Engine::Current()) engine->LoadScene(kMenuScene);
}

bool DailyResultPopupUI::IsOpen() const { return GetNode()->ActiveSelf() && !_closing; }

}  // namespace Tessel
