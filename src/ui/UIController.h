#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Routine.h"
#include "platform/ads/AdOverlays.h"
#include "platform/art/TileArt.h"
#include "platform/art/UiArt.h"
#include "platform/engine/Components.h"
#include "platform/engine/Node.h"
#include "rules/GameSignals.h"
#include "rules/PowerupType.h"
#include "ui/BankrollUI.h"
#include "ui/ChangeTileColorUI.h"
#include "ui/LazyPopup.h"
#include "ui/PowerupCellUI.h"
#include "ui/PowerupDescriptionUI.h"
#include "ui/TargetBarUI.h"

namespace Tessel {

// Popups that the display holds and opens; each is defined with its own screen.
class BasePopupUI;
class ShopPopupUI;
class LosePopupUI;
class SettingPopupUI;
class UnlockItemPopupUI;
class TutorialTipPopupUI;
class LevelUpChooseRewardPopupUI;
class LevelUpRewardPopupUI;
class StageRewardPopupUI;
class QuestionPopupUI;
class DailyResultPopupUI;

// The heads-up display of the game scene: references to every label, button and widget drawn over
// the board, and the few operations the board, popups and menus share. Lives on the display's canvas node.
class UIController : public Platform::Engine::Component {
 public:
  // A template: makes a new popup under `parent` and returns it (not yet shown).
  using PopupTemplate = std::function<BasePopupUI*(Platform::Engine::Node* parent)>;

  static constexpr float kCoverAlpha = 0.5f;

  Platform::Engine::Text* textScore = nullptr;
  Platform::Engine::Text* textHighScore = nullptr;
  // "NEW BEST!" across the best score's foot; shown for a moment when the running score passes it.
  Platform::Engine::Text* textNewBest = nullptr;
  Platform::Engine::Text* textStage = nullptr;
  Platform::Engine::Text* textTarget = nullptr;
  // The target under the score, filling as the running score counts towards it.
  TargetBarUI* targetBar = nullptr;
  Platform::Engine::Text* textScoreDesc = nullptr;
  Platform::Engine::Text* textIntroStage = nullptr;
  Platform::Engine::Text* textIntroTarget = nullptr;
  Platform::Engine::Text* textBonusScore = nullptr;
  // Where the bonus label counts down: just under the top band, which it never covers.
  Platform::Engine::Node* bonusScorePoint = nullptr;
  Platform::Engine::Text* textBonusRemainingTile = nullptr;
  // "Tap to skip", shown while a wait plays that a tap on the board skips.
  Platform::Engine::Node* tapToSkip = nullptr;
  PowerupCellUI* powerupChangeColor = nullptr;
  PowerupCellUI* powerupShuffle = nullptr;
  PowerupCellUI* powerupRocket = nullptr;
  PowerupCellUI* powerupBomb = nullptr;
  LazyPopup<ShopPopupUI> shopPopupUI;
  LazyPopup<LosePopupUI> losePopupUI;
  BankrollUI* bankrollUI = nullptr;
  PopupTemplate shopIAPPopupUIPrefab;
  LazyPopup<SettingPopupUI> settingPopupUI;
  LazyPopup<UnlockItemPopupUI> unlockItemPopupUI;
  LazyPopup<TutorialTipPopupUI> tutorialTipPopupUI;
  LazyPopup<LevelUpChooseRewardPopupUI> levelUpChooseRewardPopupUI;
  LazyPopup<LevelUpRewardPopupUI> levelUpRewardPopupUI;
  LazyPopup<StageRewardPopupUI> stageRewardPopupUI;
  // Asks before the back button ends a lost run.
  LazyPopup<QuestionPopupUI> questionPopupUI;
  // The end of a daily board.
  LazyPopup<DailyResultPopupUI> dailyResultPopupUI;
  Platform::Engine::Image* imgCover = nullptr;
  Platform::Engine::CanvasGroup* rootCombo = nullptr;
  Platform::Engine::Image* imgCombo = nullptr;
  // The combo caption's words, across its image.
  Platform::Engine::Text* textCombo = nullptr;
  Platform::Engine::Image* imgHand = nullptr;
  Platform::Engine::Image* imgStageClear = nullptr;
  // The words on the stage-clear badge; they fade with it.
  Platform::Engine::Text* textStageClear = nullptr;
  Platform::Engine::Node* stageClearPoint = nullptr;
  Platform::Engine::Button* buttonRandomGift = nullptr;
  Platform::Engine::Button* buttonStageReward = nullptr;
  Platform::Engine::Node* giftMarkerIn = nullptr;
  Platform::Engine::Node* giftMarkerOut = nullptr;
  ChangeTileColorUI* changeTileColorUI = nullptr;
  PowerupDescriptionUI* powerupDescriptionUI = nullptr;
  PopupTemplate rateMeDialog;

  // Laid out with the display as well: the menu button (bound to OnMainMenuPressed) and the popup
  // layer, whose own canvas draws above everything else of the display.
  Platform::Engine::Button* buttonMenu = nullptr;
  Platform::Engine::Node* popupRoot = nullptr;

  // Shows the player record's high score and follows HighScoreUpdatedSignal.
  void Start() override;
  void OnDestroy() override;

  // None (or any other value) gives nullptr.
  PowerupCellUI* GetPowerupCellUI(PowerupType type) const;
  void ShowCover(float time);
  // Keeps the cover as it is (never above half) for `time`, then takes it away.
  void HideCover(float time);

  // True while a popup of the display is on screen, closing ones included.
  bool IsPopupOpen() const;
  // Runs `then` on the first frame on which no popup is open and `busy` (if set) is false; at once
  // when that holds now. Dropped with the display.
  void WhenNoPopup(std::function<bool()> busy, std::function<void()> then);

  // The back button: closes the topmost open popup as its own close button does; a popup that waits
  // for a choice and has no close button keeps the key, and the lost-stage popup asks first before
  // it ends the run. False when no popup is open.
  bool CloseTopPopup();

  // Popup openers. Each only logs a warning while its popup is not part of the scene, except the
  // menu button's, which then leads straight to the main menu.
  void OpenShopUI(PowerupType type);
  void ShowShopIAP();
  // Makes the rating prompt from rateMeDialog and shows it.
  void ShowRatePrompt();
  void OnMainMenuPressed();
  void OnLevelupRewardPressed();
  void OnChestRewardPressed();

  // Reads UserData.highscore (0 without a player record) as the best to beat, unless the running
  // score has set out for it already: a record this match has just set shows as the count reaches it.
  void RefreshHighScore();
  // The best this display's match competes with instead of the record's high score: a daily's
  // best of its day.
  void UseBest(int best);

  // The score label's one writer. The target bar and BEST follow what it shows: BEST shows the
  // running score once that passes the best to beat. The first count past the best (`counting`)
  // plays the "NEW BEST!" moment, once for the display; a score set outright that has reached the
  // best already (a resumed match that holds the record) has had its moment.
  void ShowScore(int score, bool counting);
  // The total a running count sets out for.
  void ExpectScore(int total);
  void ShowTarget(int target);
  int ShownScore() const { return _shownScore; }
  bool HasCelebratedNewBest() const { return _newBestCelebrated; }
  static constexpr float kNewBestSeconds = 2;

 private:
  void OnHighScoreUpdated(const HighScoreUpdatedSignal& signal);
  void ShowBest();
  void ShowProgress();
  void PlayNewBest();
  bool _bound = false;
  int _shownScore = 0, _expectedScore = 0, _target = 0;
  // The best of the record before this display's match passed it.
  int _bestToBeat = 0;
  std::optional<int> _ownBest;
  bool _newBestCelebrated = false;
  GameCore::RoutineRunner _waits;
  // Made afresh for every opening, and destroyed when closed; kept for the back button.
  std::weak_ptr<Platform::Engine::Node> _shopIAP, _ratePrompt;
};

// Everything the display is drawn with.
struct HudArt {
  const Platform::Art::UiArt* ui = nullptr;
  // The tile themes, for the colour chooser's pictures.
  const Platform::Art::TileRendererConfig* tiles = nullptr;
};

// Builds the whole heads-up display of the game scene on a new root canvas of the active scene
// (sorting order 0: popups and selected powerup buttons draw above it on their own canvases) and returns its
// controller. Laid out on the 1080 x 1920 reference canvas with anchors, so any aspect from 9:21 to 3:4 fits:
//  - top band, kHudTopHeight canvas units from the top edge: menu button, coins, stage, score,
//    target, best score, the group description and the gift buttons;
//  - bottom band, kHudBottomHeight units above the ad banner's strip (kHudBannerHeight units from
//    the bottom edge, kept free whether or not a banner shows): the four powerup buttons;
//  - the board may use everything in between (world units = canvas units / 100 on every screen).
// Hidden at first: cover, chooser, description strip, hand, combo caption, intro, bonus and skip labels,
// stage-clear badge, gift buttons. Bind the powerup buttons' clicks in the scene
// (`GetPowerupCellUI(type)->GetButton()->onClick.AddListener(...)`).
UIController* BuildHud(Platform::Engine::Scene& scene, const HudArt& art);

inline constexpr float kHudTopHeight = 440;
inline constexpr float kHudBottomHeight = 260;
inline constexpr float kHudBannerHeight = Platform::Ads::Overlay::kBannerSize.y;

}  // namespace Tessel
