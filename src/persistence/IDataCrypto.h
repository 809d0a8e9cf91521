#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel {

class IDataCrypto {
 public:
  virtual ~IDataCrypto() = default;
  virtual std::vector<std::uint8_t> Encrypt(std::string_view text) = 0;
  virtual std::string Decrypt(const std::vector<std::uint8_t>& bytes) = 0;
};

// Exclusive-or over UTF-16 code units, stored as UTF-8: obfuscation, not security. The key is a
// setting of the caller's.
class SimpleDataCrypto final : public IDataCrypto {
 public:
  // Throws std::invalid_argument for an empty key.
  explicit SimpleDataCrypto(std::string_view key);

  std::u16string XOR(std::u16string_view text) const;
  // Same on UTF-8 text.
  std::string XOR(std::string_view text) const;
  std::vector<std::uint8_t> Encrypt(std::string_view text) override;
  std::string Decrypt(const std::vector<std::uint8_t>& bytes) override;

 private:
  std::u16string _key;
};

// UTF-8 <-> UTF-16. Lone surrogates keep their three-byte form, so any sequence of code units
// survives a round trip (an exclusive-or result often is not valid UTF-16). Bytes that are not
// UTF-8 decode as U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace Tessel
