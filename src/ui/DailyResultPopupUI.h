#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Components.h"

namespace Tessel {

class UiLayout;

// The end of a daily board: its score, tiles left, the day's best and the streak, a share of the
// result, and the way back to the main menu.
class DailyResultPopupUI : public Platform::Engine::Component {
 public:
  static constexpr float kDuration = 0.5f;
  static constexpr const char* kMenuScene = "MainMenu";
  static constexpr const char* kCopied = "Copied";
  static constexpr float kNoticeSeconds = 1.2f;

  struct Result {
    // Days since 1970-01-01 UTC.
    std::int64_t day = 0;
    int score = 0;
    int tilesLeft = 0;
    int best = 0;
    int streak = 0;
  };

  struct Parts {
    Platform::Engine::Text* textDate = nullptr;
    Platform::Engine::Text* textScore = nullptr;
    Platform::Engine::Text* textTilesLeft = nullptr;
    Platform::Engine::Text* textBest = nullptr;
    Platform::Engine::Text* textStreak = nullptr;
    Platform::Engine::Button* buttonShare = nullptr;
    Platform::Engine::Button* buttonMenu = nullptr;
    Platform::Engine::Node* notice = nullptr;
    Platform::Engine::Text* textNotice = nullptr;
  };
  explicit DailyResultPopupUI(Parts parts);

  // Laid out under `root`, hidden.
  static DailyResultPopupUI* Build(UiLayout& l, Platform::Engine::Node* root);

  // "Tessel daily 2027-01-05 · 4,210 · 3 tiles left".
  static std::string ShareText(const Result& result);
  // "1 tile left", "3 tiles left", "No tiles left".
  static std::string TilesLeftText(int tiles);
  // "1 day", "4 days".
  static std::string DaysText(int days);

  void Show(const Result& result);
  void OnSharePressed();
  // Back to the main menu.
  void OnMenuPressed();
  bool IsOpen() const;

  const Parts& GetParts() const { return _p; }

 private:
  Parts _p;
  Result _result;
  bool _closing = false;
};

}  // namespace Tessel
