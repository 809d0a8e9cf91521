#include "menus/MenuRecords.h"

#include <fmt/format.h>

namespace Tessel::MenuRecords {

bool IsShowable(const MatchRecord& record) {
  return record.stage >= 0 && record.stage <= kMaxStage && record.score >= 0;
}

std::vector<MatchRecord> ShownMatchRecords(const UserData& user, bool matchSaved) {
  std::vector<MatchRecord> out;
  for (const MatchRecord& r : user.matchRecords)
    if (IsShowable(r)) {
      out.push_back(r);
      out.back().isPlaying = r.isPlaying && matchSaved;
    }
  return out;
}

// With maxStage 12, a last reward of 12 passes and one of 13 fails.
bool IsRewardStageValid(const UserData& user) {
  return user.maxStage >= 0 && user.maxStage <= kMaxStage && user.lastReceivedRewardStage >= 0 &&
         user.lastReceivedRewardStage <= user.maxStage;
}

std::vector<std::string> Problems(const UserData& user) {
  std::vector<std::string> out;
  // Indexes count the stored list, not the filtered one, so a warning points at the entry itself.
  for (std::size_t i = 0; i < user.matchRecords.size(); ++i) {
    const MatchRecord& r = user.matchRecords[i];
    if (!IsShowable(r))
      out.push_back(fmt::format("matchRecords[{}] (stage {}, score {}) is not shown", i, r.stage, r.score));
  }
  if (!IsRewardStageValid(user))
    out.push_back(fmt::format("lastReceivedRewardStage {} with maxStage {}: the chest is not offered",
                              user.lastReceivedRewardStage, user.maxStage));
  return out;
}

}  // namespace Tessel::MenuRecords
