#pragma once

// Handing an address or a text to the system: the browser, the mail program, the share sheet.

#include <string>
#include <string_view>

namespace Platform::Os {

// Only web and mail addresses ever leave the game: http, https or mailto (any letter case), with no
// control characters or spaces.
bool IsOpenableAddress(std::string_view address);

// Opens the address with the system's handler. Anything not openable is refused with a warning.
// Without a desktop (a headless run, no video) the address is logged instead of opened. False when
// refused or when the system could not open it.
bool OpenAddress(std::string_view address);

// Desktops have no share sheet: the text goes to the clipboard (logged instead without a desktop).
// True when the text was handed over, so that the caller can say "Copied".
bool ShareText(std::string_view text);

// RFC 3986 percent-encoding of everything but the unreserved characters, for one part of an address.
std::string PercentEncode(std::string_view text);

}  // namespace Platform::Os
