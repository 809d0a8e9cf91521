/*
 * Scrambles text by XOR-ing its UTF-16 code units with a repeating key and storing the result as
 * UTF-8 bytes. Encrypt and Decrypt take the same path, since a second XOR with the same key undoes
 * the first. That only holds while the two converters are exact inverses for whatever code units
 * the XOR produces.
 */
#include <stdexcept>

#include "persistence/IDataCrypto.h"

namespace Tessel {

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = p + text.size();
  auto continuation = [&](int n) {
    // The lead byte counts too, so n continuation bytes need at least n + 1 bytes left.
    if (end - p <= n) return false;
    for (int i = 1; i <= n; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    return true;
  };
  while (p < end) {
    const unsigned char c = *p;
    // A malformed or truncated sequence keeps these defaults: it yields U+FFFD and uses up one
    // byte, so decoding resumes at the very next one.
    char32_t cp = 0xFFFD;
    int length = 1;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c < 0xE0 && continuation(1)) {
      cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
      length = 2;
    } else if (c >= 0xE0 && c < 0xF0 && continuation(2)) {
      // Surrogates (0xD800 to 0xDFFF) pass through on purpose of the round trip: XOR can leave one
      // unpaired, Utf16ToUtf8 writes it as three bytes, and replacing it here would lose text.
      cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
      length = 3;
      if (cp < 0x800) cp = 0xFFFD;  // overlong
    } else if (c >= 0xF0 && c < 0xF5 && continuation(3)) {
      cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
           (p[3] & 0x3F);
      length = 4;
      if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
    }
    p += length;
    if (cp >= 0x10000) {
      // U+1F600 becomes 0xF600 here, which splits into 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

SimpleDataCrypto::SimpleDataCrypto(std::string_view key) : _key(Utf8ToUtf16(key)) {
  // An empty key would make the modulo in XOR divide by zero.
  if (_key.empty()) throw std::invalid_argument("Key can not be empty");
}

std::u16string SimpleDataCrypto::XOR(std::u16string_view text) const {
  std::u16string out(text.size(), u'\0');
  for (std::size_t i = 0; i < text.size(); ++i)
    out[i] = static_cast<char16_t>(text[i] ^ _key[i % _key.size()]);
  return out;
}

std::string SimpleDataCrypto::XOR(std::string_view text) const { return Utf16ToUtf8(XOR(Utf8ToUtf16(text))); }

std::vector<std::uint8_t> SimpleDataCrypto::Encrypt(std::string_view text) {
  const std::string bytes = XOR(text);
  return {bytes.begin(), bytes.end()};
}

std::string SimpleDataCrypto::Decrypt(const std::vector<std::uint8_t>& bytes) {
  return XOR(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace Tessel
