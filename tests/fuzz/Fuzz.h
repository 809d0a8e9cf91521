#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "platform/log/Log.h"

// One libFuzzer target per input from outside. An input the reader refuses is fine; a crash, a
// sanitizer report or an escaping exception other than the reader's own is a finding.
#define TESSEL_FUZZ_TARGET(Refused, body)                                               \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {  \
    static const bool quiet = (Platform::Log::SetLevel(Platform::LogLevel::Off), true); \
    (void)quiet;                                                                        \
    const std::string_view text(reinterpret_cast<const char*>(bytes), size);            \
    try {                                                                               \
      body;                                                                             \
    } catch (const Refused&) {                                                          \
    }                                                                                   \
    return 0;                                                                           \
  }
