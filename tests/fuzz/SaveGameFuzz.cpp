#include "Fuzz.h"
#include "rules/SaveGameFormat.h"

TESSEL_FUZZ_TARGET(Tessel::SaveGameError, {
  // What reads back must write out again.
  const auto data = Tessel::SaveGameFormat::Deserialize(text);
  (void)Tessel::SaveGameFormat::Serialize(*data);
})
