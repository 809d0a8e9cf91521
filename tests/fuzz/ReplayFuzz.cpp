#include "Fuzz.h"
#include "rules/MatchReplay.h"

TESSEL_FUZZ_TARGET(Tessel::ReplayError, {
  // What reads back must write out again and read back the same.
  const auto replay = Tessel::ReplayFormat::Parse(text);
  if (!(Tessel::ReplayFormat::Parse(Tessel::ReplayFormat::Serialize(replay)) == replay)) __builtin_trap();
})
