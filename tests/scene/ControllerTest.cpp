#include <string>
#include <vector>

#include "SceneFixture.h"
#include "rules/GameRequests.h"
#include "rules/SaveGameFormat.h"
#include "scene/SceneEvents.h"

namespace SceneTest {
namespace {

class ControllerTest : public SceneFixture {
 protected:
  static constexpr EventHandlerSlot kSelectPowerupSlot = EventHandlerSlot::SelectPowerup;

  MainGameController* Start(std::initializer_list<std::string_view> picture, bool singleTap = true) {
    User().isSingleTap = singleTap;
    auto* c = OpenGame();
    // Letting the opening turn finish keeps it from acting on the board that replaces it.
    Settle(c);
    BoardSetup::Fill(Match(c), BoardSetup::FromPicture(picture));
    c->Hub()->AddEvent(UpdateBoardEvent{});
    Settle(c);
    return c;
  }

  // Keeps the order of arrival; None in the result marks a disarm.
  std::vector<PowerupType> Selected() const {
    std::vector<PowerupType> types;
    for (const auto& e : selects) types.push_back(e.type);
    return types;
  }

  // Comparing boards as text checks them by value and makes a failure readable.
  std::string Board(MainGameController* c) { return SaveGameFormat::BoardText(Match(c)); }

  std::vector<SelectPowerupEvent> selects;
};

TEST_F(ControllerTest, ANewMatchStartsWhenThereIsNoSavedOrCustomMatch) {
  auto* c = OpenGame();
  EXPECT_EQ(Match(c).GameState(), GameCore::GameState::Playing);
  EXPECT_EQ(Match(c).stage, 0);
  ASSERT_NE(User().PlayingMatchRecord(), nullptr);
  Settle(c);
  // The new match was saved at the end of its first turn.
  auto saved = SaveGameFormat::Deserialize(TestSupport::ReadFile(dir / SaveGameFormat::kFileName));
  EXPECT_EQ(SaveGameFormat::BoardText(*saved), Board(c));
  EXPECT_EQ(saved->sprIndice, Match(c).sprIndice);
}

TEST_F(ControllerTest, ASavedMatchIsRestoredAndACustomMatchWinsOverIt) {
  MainGameData saved;
  BoardSetup::Fill(saved, BoardSetup::FromPicture({"0123", "4401"}));
  for (int colour = 0; colour < 5; ++colour) saved.sprIndice[colour] = 4 - colour;
  saved.stage = 3;
  saved.score = 1234;
  saved.SetGameState(GameCore::GameState::Playing);
  TestSupport::WriteFile(dir / SaveGameFormat::kFileName, SaveGameFormat::Serialize(saved));

  auto* c = OpenGame();
  EXPECT_EQ(Match(c).stage, 3);
  EXPECT_EQ(Match(c).score, 1234);
  EXPECT_EQ(Board(c), SaveGameFormat::BoardText(saved));
  Settle(c);

  // A stored match the coins cannot pay for starts nothing: the saved match is restored.
  User().matchRecords.push_back(MatchRecord{5, 2000, false});
  User().coin = 11;
  MemCache::Set("custom_game", std::make_shared<CustomGame>(CustomGame{User().matchRecords.back(), 12}),
                MemCache::kInfinity);
  c = OpenGame();
  EXPECT_EQ(Match(c).stage, 3);
  EXPECT_EQ(User().coin, 11);
  EXPECT_FALSE(User().matchRecords.back().isPlaying);
  Settle(c);

  // Paid for, it wins over the saved match.
  User().coin = 30;
  MemCache::Set("custom_game", std::make_shared<CustomGame>(CustomGame{User().matchRecords.back(), 12}),
                MemCache::kInfinity);
  c = OpenGame();
  EXPECT_EQ(Match(c).stage, 5);
  EXPECT_EQ(Match(c).score, 2000);
  EXPECT_EQ(User().coin, 18);
  EXPECT_EQ(MemCache::Get<CustomGame>("custom_game", false), nullptr);
}

TEST_F(ControllerTest, TouchesCountOnlyWhileUnlockedAndPlaying) {
  auto* c = Start({"00", "12"});
  const std::string before = Board(c);
  c->SharedData()->lockTouch = true;
  // The same cell is tapped three times: while locked, after the match has ended, and with both
  // obstacles gone. Only the last tap may change the board.
  TouchCell(c, 0, 1);
  EXPECT_EQ(Board(c), before);
  c->SharedData()->lockTouch = false;
  Match(c).SetGameState(GameCore::GameState::Ended);
  TouchCell(c, 0, 1);
  EXPECT_EQ(Board(c), before);
  Match(c).SetGameState(GameCore::GameState::Playing);
  TouchCell(c, 0, 1);
  // The match data changes within the touch call itself; no frame has been stepped.
  EXPECT_NE(Board(c), before);
}

TEST_F(ControllerTest, PowerupButtonsArmDisarmAndOpenTheShopWithoutStock) {
  Record<SelectPowerupEvent>(kSelectPowerupSlot, &selects);
  User().powerupQuantities[PowerupType::Rocket] = 2;
  User().powerupQuantities[PowerupType::Bomb] = 0;
  auto* c = Start({"00", "12"});
  auto& data = *c->SharedData();

  c->OnPowerupRocketPressed();
  EXPECT_EQ(Selected(), (std::vector<PowerupType>{PowerupType::Rocket}));
  data.selectingPowerup = PowerupType::Rocket;  // what the arming presentation does
  c->OnPowerupShuffleBoardPressed();            // another one while armed: nothing
  c->OnPowerupRocketPressed();                  // the armed one again: disarm
  EXPECT_EQ(Selected(), (std::vector<PowerupType>{PowerupType::Rocket, PowerupType::None}));

  selects.clear();
  data.selectingPowerup = PowerupType::None;
  // With a stock of 0 the press sends no selection event and arms nothing.
  c->OnPowerupBombPressed();
  EXPECT_TRUE(selects.empty());
  EXPECT_EQ(data.selectingPowerup, PowerupType::None);

  // The rocket still has stock and nothing is armed, so the lock alone holds this press back.
  data.lockTouch = true;
  c->OnPowerupRocketPressed();
  EXPECT_TRUE(selects.empty());
}

TEST_F(ControllerTest, APowerupPressClearsATwoTapHighlightEvenWhenItChangesNothingElse) {
  Record<SelectPowerupEvent>(kSelectPowerupSlot, &selects);
  auto* c = Start({"00", "12"}, false);
  auto& data = *c->SharedData();
  TouchCell(c, 0, 1);
  ASSERT_EQ(data.selectingTileRenderers.size(), 2u);
  selects.clear();
  // With the bomb armed, pressing shuffle selects nothing. The highlight must still be cleared,
  // both in the views and in the match.
  data.selectingPowerup = PowerupType::Bomb;
  c->OnPowerupShuffleBoardPressed();
  EXPECT_TRUE(data.selectingTileRenderers.empty());
  EXPECT_TRUE(Match(c).selectingTiles.empty());
  EXPECT_TRUE(selects.empty());
}

TEST_F(ControllerTest, AnArmedPowerupFiresOnAValidCellAndStaysArmedOtherwise) {
  Record<SelectPowerupEvent>(kSelectPowerupSlot, &selects);
  User().powerupQuantities[PowerupType::Rocket] = 2;
  auto* c = Start({"004", "124", "334"});
  auto count = [&] {
    int n = 0;
    for (auto& column : Match(c).tiles)
      for (auto& t : column) n += t != nullptr;
    return n;
  };
  auto& data = *c->SharedData();
  data.selectingPowerup = PowerupType::Rocket;
  // This point hits no cell, so the rocket stays armed and no event is sent.
  c->OnTouchBegan(GameCore::TouchBeganSignal({-100, -100}));
  EXPECT_TRUE(selects.empty());
  TouchCell(c, 1, 0);
  EXPECT_EQ(Selected(), (std::vector<PowerupType>{PowerupType::None}));
  // Nine tiles were on the board, so the rocket took three, and one of the two in stock is spent.
  EXPECT_EQ(count(), 6);
  EXPECT_EQ(User().powerupQuantities[PowerupType::Rocket], 1);
}

TEST_F(ControllerTest, TheColourChooserOpensAtTheTileAndPickingAColourAlwaysDisarms) {
  Record<SelectPowerupEvent>(kSelectPowerupSlot, &selects);
  User().powerupQuantities[PowerupType::ChangeColor] = 1;
  // One column of ten rows, listed from the top: the 0 is in row 9, the 1 in row 1 and the 2 in
  // row 0. This gives a tile to touch in each half, and the gap stays open while the board
  // settles.
  auto* c = Start({"0", ".", ".", ".", ".", ".", ".", ".", "1", "2"});
  auto& data = *c->SharedData();
  ChangeTileColorUI* chooser = data.uiController->changeTileColorUI;
  data.selectingPowerup = PowerupType::ChangeColor;

  TouchCell(c, 5, 5);  // empty cell: nothing
  EXPECT_FALSE(chooser->IsShowing());

  const auto* helper = data.visualHelper;
  const TileRef top = Match(c).tiles[0][9];
  TouchCell(c, 0, 9);  // upper half: the chooser hangs below the tile
  ASSERT_TRUE(chooser->IsShowing());
  // A pivot of y = 1 anchors the chooser by its top edge, so the position below is that of the
  // edge, 0.7 under the tile's lower side.
  EXPECT_EQ(chooser->GetParts().rt->Rect().pivot, (Platform::Vector2{0.5f, 1}));
  EXPECT_NEAR(chooser->GetParts().rt->Position().y,
              helper->BoardPos(0, 9, 0).y - helper->TileSize().y / 2 - 0.7f, 0.02f);
  // The tile being recoloured is drawn above the others, which stay at order 0.
  EXPECT_EQ(data.tileRenderers[top->id]->_sprRenderer->sortingOrder, 1);
  EXPECT_EQ(data.tileRenderers[Match(c).tiles[0][0]->id]->_sprRenderer->sortingOrder, 0);
  chooser->OnSelected(3);
  EXPECT_EQ(top->typeId, 3);
  EXPECT_EQ(Selected(), (std::vector<PowerupType>{PowerupType::None}));
  Settle(c);  // the colour swap holds the board

  TouchCell(c, 0, 0);  // lower half: it stands on the tile
  // With the pivot at y = 0 the position is that of the bottom edge, 0.3 above the tile's upper
  // side.
  EXPECT_EQ(chooser->GetParts().rt->Rect().pivot, (Platform::Vector2{0.5f, 0}));
  EXPECT_NEAR(chooser->GetParts().rt->Position().y,
              helper->BoardPos(0, 0, 0).y + helper->TileSize().y / 2 + 0.3f, 0.02f);
}

TEST(ComboTextTest, TheFirstCoveringRowWinsAndUncoveredSizesHaveNone) {
  MainGameSharedData data(std::make_shared<Platform::SeededRandom>(1));
  Platform::Art::ArtImage a{"a", std::make_shared<Platform::PixelImage>(1, 1)};
  Platform::Art::ArtImage b{"b", std::make_shared<Platform::PixelImage>(1, 1)};
  data.comboTextConfigs = {{5, 8, {a}, "A!"}, {6, 10, {b}, "B!"}, {11, 12, {}, ""}};
  EXPECT_EQ(data.GetComboText(4), nullptr);
  EXPECT_EQ(data.GetComboText(5)->name, "a");
  EXPECT_EQ(data.GetComboText(8)->name, "a");
  EXPECT_EQ(data.GetComboText(9)->name, "b");
  EXPECT_EQ(data.GetComboText(12), nullptr);
  EXPECT_EQ(data.GetComboText(13), nullptr);
  // The words follow the same row.
  EXPECT_EQ(data.ComboWords(8), "A!");
  EXPECT_EQ(data.ComboWords(9), "B!");
  EXPECT_EQ(data.ComboWords(13), "");
}

}  // namespace
}  // namespace SceneTest
