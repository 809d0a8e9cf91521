/*
 * Feeds fuzz text to the input script parser, naming an exception type that nothing here throws.
 */
#include <string>

#include "Fuzz.h"
#include "app/InputScript.h"

struct NeverThrown {};

TESSEL_FUZZ_TARGET(NeverThrown, {
  std::string error;
  (void)Tessel::ParseScript(std::string(text), error);
})
