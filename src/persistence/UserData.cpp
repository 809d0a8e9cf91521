/*
 * Gives a new player record its starting stock, three of each real powerup with all four locked,
 * and finds the match in progress by scanning the list.
 */
#include "persistence/UserData.h"

#include "platform/clock/Clock.h"

namespace Tessel {

UserData::UserData()
    : firstLaunchTime(Platform::Clock::UtcSeconds()),
      powerupQuantities{{PowerupType::ChangeColor, 3},
                        {PowerupType::Shuffle, 3},
                        {PowerupType::Rocket, 3},
                        {PowerupType::Bomb, 3}},
      powerupUnlocked{{PowerupType::ChangeColor, false},
                      {PowerupType::Shuffle, false},
                      {PowerupType::Rocket, false},
                      {PowerupType::Bomb, false}} {}

// The pointer aims into matchRecords, so adding or removing records can leave it dangling.
MatchRecord* UserData::PlayingMatchRecord() {
  for (auto& record : matchRecords)
    if (record.isPlaying) return &record;
  return nullptr;
}

const MatchRecord* UserData::PlayingMatchRecord() const {
  return const_cast<UserData*>(this)->PlayingMatchRecord();
}

}  // namespace Tessel
