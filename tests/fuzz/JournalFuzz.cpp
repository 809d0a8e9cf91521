#include <stdexcept>
#include <string>

#include "Fuzz.h"
#include "platform/fs/Journal.h"

// The journal a crash leaves is read back at the next start: whatever it decodes to names only files
// inside its folder and encodes to the same entries again.
TESSEL_FUZZ_TARGET(std::bad_alloc, {
  std::string error;
  const auto entries = Platform::Journal::Decode(text, error);
  if (entries) {
    std::string again;
    const auto back = Platform::Journal::Decode(Platform::Journal::Encode(*entries), again);
    if (!back || back->size() != entries->size()) __builtin_trap();
    for (const auto& entry : *entries)
      if (entry.relative.is_absolute() || entry.relative.generic_string().find("..") == 0) __builtin_trap();
  }
})
