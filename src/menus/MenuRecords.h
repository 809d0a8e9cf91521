#pragma once

#include <string>
#include <vector>

#include "persistence/UserData.h"

// What the menu can trust of a player record that may have been edited by hand or damaged.
namespace Tessel::MenuRecords {

// Stages beyond this are not a match anyone played.
inline constexpr int kMaxStage = 100000;

bool IsShowable(const MatchRecord& record);
// The stored matches that can be shown and restarted, in their stored order. Without a saved match
// no record is the playing one: a lost match keeps its mark, but there is nothing left to continue.
std::vector<MatchRecord> ShownMatchRecords(const UserData& user, bool matchSaved);
// The last chest received is a stage from 0 to the furthest stage reached.
bool IsRewardStageValid(const UserData& user);
// What is out of range, for one warning; empty when everything is.
std::vector<std::string> Problems(const UserData& user);

}  // namespace Tessel::MenuRecords
