/*
 * Hands addresses and texts to the system through SDL. OpenAddress first filters by scheme and
 * characters, then either opens the address or, without a desktop, logs it and reports success;
 * ShareText makes the same desktop choice for the clipboard.
 */
#include "platform/os/Address.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/log/Log.h"

namespace Platform::Os {

namespace {

// The scheme must be given in lower case, as only the address is lowered. Requiring the colon
// right after it keeps "https:" from matching "http".
bool HasScheme(std::string_view address, std::string_view scheme) {
  if (address.size() <= scheme.size() || address[scheme.size()] != ':') return false;
  return std::equal(scheme.begin(), scheme.end(), address.begin(), [](char want, char got) {
    return want == std::tolower(static_cast<unsigned char>(got));
  });
}

// Dummy and off-screen drivers have nothing to open an address with.
bool HasDesktop() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  const std::string_view name(driver);
  return name != "dummy" && name != "offscreen";
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
  const bool clean = std::none_of(address.begin(), address.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
  if (!clean) return false;
  // "mailto:" is 7 characters, so something must follow it.
  if (HasScheme(address, "mailto")) return address.size() > 7;
  for (std::string_view web : {std::string_view("http"), std::string_view("https")}) {
    // A web address names a host after "//".
    if (HasScheme(address, web))
      return address.substr(web.size() + 1, 2) == "//" && address.size() > web.size() + 3;
  }
  return false;
}

bool OpenAddress(std::string_view address) {
  if (!IsOpenableAddress(address)) {
    Log::Warning("Refused to open '{}': only http, https and mailto addresses are opened", address);
    return false;
  }
  if (!HasDesktop()) {
    Log::Info("Open address: {}", address);
    return true;
  }
  // A string_view need not end in a zero byte, which SDL's C interface relies on.
  const std::string text(address);
  if (SDL_OpenURL(text.c_str()) != 0) {
    Log::Warning("Could not open '{}': {}", address, SDL_GetError());
    return false;
  }
  return true;
}

bool ShareText(std::string_view text) {
  if (!HasDesktop()) {
    Log::Info("Share: {}", text);
    return true;
  }
  const std::string copy(text);
  if (SDL_SetClipboardText(copy.c_str()) != 0) {
    Log::Warning("Could not copy the text to share: {}", SDL_GetError());
    return false;
  }
  return true;
}

std::string PercentEncode(std::string_view text) {
  static constexpr std::array<char, 16> kHex{'0', '1', '2', '3', '4', '5', '6', '7',
                                             '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += c;
    } else {
      out += '%';
      // The high four bits give the first digit and the low four the second: a space, 0x20,
      // becomes "%20". A multi-byte UTF-8 character is encoded byte by byte.
      out += kHex[u >> 4];
      out += kHex[u & 0xf];
    }
  }
  return out;
}

}  // namespace Platform::Os
