#include "UiFixture.h"
#include "platform/art/UiArt.h"
#include "support/LogCapture.h"
#include "ui/DailyResultPopupUI.h"
#include "ui/UiLayout.h"

namespace UiTest {
namespace {

using Result = DailyResultPopupUI::Result;

TEST(DailyResultTextTest, ShareTextNamesTheDayTheScoreAndTheTilesLeft) {
  const struct {
    Result result;
    const char* text;
  } cases[] = {
      {{20823, 4210, 3, 0, 0}, "Tessel daily 2027-01-05 \u00b7 4,210 \u00b7 3 tiles left"},
      {{20823, 1980, 1, 0, 0}, "Tessel daily 2027-01-05 \u00b7 1,980 \u00b7 1 tile left"},
      {{20824, 12345678, 0, 0, 0}, "Tessel daily 2027-01-06 \u00b7 12,345,678 \u00b7 0 tiles left"},
      {{1, 0, 100, 0, 0}, "Tessel daily 1970-01-02 \u00b7 0 \u00b7 100 tiles left"},
  };
  for (const auto& c : cases) EXPECT_EQ(DailyResultPopupUI::ShareText(c.result), c.text);
}

class DailyResultTest : public UiFixture {
 protected:
  DailyResultPopupUI* Build() {
    art.ui = &ui;
    UiLayout l(scene, art, kPopupLook);
    return DailyResultPopupUI::Build(l, UiNode("Popups"));
  }
  Platform::Art::UiArt ui;
  HudArt art;
};

TEST_F(DailyResultTest, ShowsTheResultAndSharesItThroughTheSharePath) {
  DailyResultPopupUI* popup = Build();
  const auto& p = popup->GetParts();
  EXPECT_FALSE(popup->IsOpen()) << "made hidden";
  popup->Show({20823, 4210, 3, 5000, 4});
  Run(DailyResultPopupUI::kDuration);
  EXPECT_TRUE(popup->IsOpen());
  EXPECT_EQ(p.textDate->GetText(), "2027-01-05");
  EXPECT_EQ(p.textScore->GetText(), "4,210");
  EXPECT_EQ(p.textTilesLeft->GetText(), "3 tiles left");
  EXPECT_EQ(p.textBest->GetText(), "5,000");
  EXPECT_EQ(p.textStreak->GetText(), "4 days");

  TestSupport::LogCapture log;
  p.buttonShare->onClick.Invoke();
  EXPECT_TRUE(log.Contains("Share: Tessel daily 2027-01-05 \u00b7 4,210 \u00b7 3 tiles left"))
      << log.Texts().size();
  EXPECT_TRUE(p.notice->ActiveInHierarchy());
  EXPECT_EQ(p.textNotice->GetText(), "Copied");

  popup->Show({20823, 0, 0, 0, 1});
  EXPECT_EQ(p.textTilesLeft->GetText(), "No tiles left");
  EXPECT_EQ(p.textStreak->GetText(), "1 day");
  EXPECT_FALSE(p.notice->ActiveInHierarchy()) << "a new result starts without the last one's notice";
}

}  // namespace
}  // namespace UiTest
