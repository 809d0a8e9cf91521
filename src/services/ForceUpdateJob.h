#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "core/JobRoutine.h"
#include "platform/engine/Components.h"

namespace Tessel {

// Stops start-up for good with the update popup when this version is older than the minimum that
// AppInfos names. While it blocks, the remote values are fetched again: a minimum the server no longer
// names then lifts the block at the next launch, one it still names keeps it.
class ForceUpdateJob : public GameCore::RoutineJob {
 public:
  static constexpr std::array<std::int64_t, 5> kVersionValues{10000, 1000, 100, 10, 1};

  // `blocked` is called once the popup is up, for good; `refetched` once the fetch made while it
  // blocks has ended, whether or not it reached the server.
  ForceUpdateJob(Platform::Engine::Node* forceUpdatePopup, Platform::Engine::Text* message,
                 Platform::Engine::Button* buttonUpdate, std::function<void()> blocked = {},
                 std::function<void()> refetched = {})
      : _forceUpdatePopup(forceUpdatePopup),
        _message(message),
        _buttonUpdate(buttonUpdate),
        _blocked(std::move(blocked)),
        _refetched(std::move(refetched)) {}

  // Each of the first five dot-separated parts times its place value: "1.2.3" gives 12300. None when
  // a part is not a decimal integer (digits only, within 32 bits).
  static std::optional<std::int64_t> VersionNumber(std::string_view version);
  // Whether `version` is older than `minimum`; an empty minimum, or a text that is not a version,
  // never holds the player back.
  static bool IsOutdated(std::string_view version, std::string_view minimum);

 protected:
  GameCore::Routine ExecuteRoutine() override;

 private:
  Platform::Engine::Node* _forceUpdatePopup;
  Platform::Engine::Text* _message;
  Platform::Engine::Button* _buttonUpdate;
  std::function<void()> _blocked;
  std::function<void()> _refetched;
  bool _canPass = true;
};

}  // namespace Tessel
