#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hub/GameHub.h"
#include "persistence/UserData.h"
#include "platform/random/Random.h"
#include "rules/LevelConfig.h"
#include "rules/MainGameData.h"
#include "rules/PowerupType.h"
#include "rules/TilePos.h"

namespace Tessel {

class Wallet;

// One thing the player did that changed the match, with the turn (the match's Version) it came at.
struct ReplayInput {
  enum class Kind {
    // A tap that removed the group at `pos`, whichever tap mode removed it.
    Pop,
    ChangeColor,
    Shuffle,
    Rocket,
    Bomb,
    // The lost stage dealt again from the score it started with.
    Continue,
    // The stock of `powerup` became `quantity` outside a powerup's use (a purchase, a reward).
    Stock,
    // The match was restored from its saved file; the rules' stream stood at `random` then.
    Resume,
  };

  Kind kind = Kind::Pop;
  int turn = 0;
  TilePos pos;
  int newTypeId = 0;
  PowerupType powerup = PowerupType::None;
  int quantity = 0;
  Platform::SeededRandom::State random{};

  bool operator==(const ReplayInput&) const = default;
};

// The powerup an input of this kind uses up, or None.
PowerupType UsedPowerup(ReplayInput::Kind kind);
// The kind's name in a replay file ("pop", "rocket", ...).
std::string_view KindName(ReplayInput::Kind kind);

// What plays a match again exactly: where it started (the saved match then, the rules' stream, the
// player record's parts the rules read, the stage tuning) and each input since.
struct MatchReplay {
  std::string start;
  // The Version the match had after its starting turn.
  int startVersion = 0;
  Platform::SeededRandom::State random{};
  std::map<PowerupType, int> stock;
  std::map<PowerupType, bool> unlocked;
  bool unlockedRandomGift = false;
  // The stage tuning it was played with, as JSON text.
  std::string levels;
  // The day (since 1970-01-01 UTC) of the daily board it plays; 0: a normal match.
  std::int64_t dailyDay = 0;
  std::vector<ReplayInput> inputs;
  // ReplayFormat::Hash of the saved match it ends with: the pair on disk belongs together only when
  // this matches the saved file.
  std::string end;

  bool operator==(const MatchReplay&) const = default;
};

// A replay that cannot be used; the message is one line saying why.
class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace ReplayFormat {

// Beside the saved match, and written in the same save.
inline constexpr const char* kFileName = "SaveGame.replay";
// Raised whenever an older reader could no longer follow a file.
inline constexpr int kVersion = 1;
// A full board takes at most 50 removals, so this holds several hundred stages; a longer match
// starts its replay again from the turn that passes it, keeping each file under about 1 MB.
inline constexpr std::size_t kMaxInputs = 20'000;
// Far above what kMaxInputs and a saved match and tuning take; a reader refuses more.
inline constexpr std::size_t kMaxBytes = 4u * 1024u * 1024u;

std::string Serialize(const MatchReplay& replay);
// Throws ReplayError: for text that is not a whole replay, breaks its bounds, or comes from a newer
// format ("made by a newer Tessel ...").
MatchReplay Parse(std::string_view text);
// 64-bit FNV-1a of the bytes, as 16 hex digits: ties a replay to the saved file it ends with.
std::string Hash(std::string_view bytes);
// The replay kept beside a saved match: "SaveGame.data" has "SaveGame.replay", so the daily's
// match keeps its replay apart from the normal one's.
std::string FileBeside(std::string_view savedFile);

}  // namespace ReplayFormat

// The replay of the match being played, kept by the rules as the match goes. The hub's owner holds
// it and hands it to the rules; the save step writes it beside the saved match.
class ReplayRecorder {
 public:
  // The match starts over (a new match, a stored one continued, a board set by the console): its
  // replay starts at the save of this turn.
  void StartAtSave();
  // The matches recorded from now on are the daily board of `day`, which the rules end after one stage.
  void PlaysDaily(std::int64_t day) { _dailyDay = day; }
  // A restored match. `saved` is the saved file it came from and `replayText` the replay beside it, if
  // any: a replay that ends with that file goes on from here; any other starts anew from here.
  void Restored(std::string_view saved, const std::optional<std::string>& replayText,
                const Platform::SeededRandom::State& random, const LevelConfig& levels,
                const UserData& player, const Wallet& wallet, int version);
  // An input the rules accepted, before it changes the stock.
  void Add(ReplayInput input, const Wallet& wallet);
  // The save of a turn that wrote `saved`: the replay's text to write beside it, or none when there is
  // no replay to keep (the file beside it must go then).
  std::optional<std::string> Saved(std::string_view saved, int versionAfter,
                                   const Platform::SeededRandom* random, const LevelConfig& levels,
                                   const UserData& player, const Wallet& wallet);
  // The match is gone (lost and deleted).
  void Drop();

  // The replay up to the last save; none before the match's first save.
  const std::optional<MatchReplay>& Current() const { return _replay; }

 private:
  void Begin(std::string_view saved, int version, const Platform::SeededRandom::State& random,
             const LevelConfig& levels, const UserData& player, const Wallet& wallet);

  std::optional<MatchReplay> _replay;
  std::int64_t _dailyDay = 0;
  bool _startPending = false;
  // Inputs of the turn being played, kept until its save.
  std::vector<ReplayInput> _turn;
  // The stock the replay has given each powerup so far.
  std::map<PowerupType, int> _stock;
};

namespace ReplayPlayback {

// The hub's match becomes the replay's start and the stream its state.
void Begin(GameCore::GameHub<MainGameData>& hub, const MatchReplay& replay, Platform::SeededRandom& random);
// Plays one input through the hub's rules, whose player record is set to single taps. `lastSaved` is the text
// of the last saved match (what a resume restores). False when the rules refuse it or it comes at another
// turn than recorded: the replay no longer follows the match.
bool Apply(GameCore::GameHub<MainGameData>& hub, const ReplayInput& input, Wallet& wallet,
           Platform::SeededRandom& random, std::string_view lastSaved);

}  // namespace ReplayPlayback

}  // namespace Tessel
