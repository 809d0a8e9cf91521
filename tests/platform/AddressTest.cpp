/*
 * Checks which addresses may be handed to the desktop, what is logged when one is refused or when
 * there is no desktop, and how text is percent-encoded. The opening tests read the outcome from
 * captured log messages, so they depend on their wording.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/os/Address.h"
#include "support/LogCapture.h"

namespace {

TEST(AddressTest, OnlyWebAndMailAddressesAreOpenable) {
  struct Case {
    const char* address;
    bool openable;
  };
  // The scheme is matched without regard to case. A web address needs "//" and something after it,
  // a mail address needs something after the colon, and a space or line break anywhere refuses the
  // whole address.
  const Case cases[] = {
      {"https://tessel.example/privacy", true},
      {"HTTP://tessel.example", true},
      {"mailto:?to=help%40tessel.example", true},
      {"MailTo:help@tessel.example", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"tessel.example", false},
      {"https:", false},
      {"https:tessel.example", false},
      {"https://", false},
      {"mailto:", false},
      {"https://tessel.example/a b", false},
      {"https://tessel.example/\nfile:///x", false},
      {"", false},
      {"/usr/bin/xterm", false},
  };
  for (const auto& c : cases) EXPECT_EQ(Platform::Os::IsOpenableAddress(c.address), c.openable) << c.address;
}

TEST(AddressTest, RefusedAddressIsWarnedAndNotOpened) {
  TestSupport::LogCapture log;
  EXPECT_FALSE(Platform::Os::OpenAddress("file:///etc/passwd"));
  EXPECT_TRUE(log.Contains("Refused to open 'file:///etc/passwd'"));
}

TEST(AddressTest, WithoutDesktopTheAddressIsLogged) {
  TestSupport::LogCapture log;
  EXPECT_TRUE(Platform::Os::OpenAddress("https://tessel.example/more"));
  EXPECT_TRUE(log.Contains("Open address: https://tessel.example/more"));
  EXPECT_TRUE(Platform::Os::ShareText("Play Tessel"));
  EXPECT_TRUE(log.Contains("Share: Play Tessel"));
}

TEST(AddressTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
  EXPECT_EQ(Platform::Os::PercentEncode("help@tessel.example"), "help%40tessel.example");
  EXPECT_EQ(Platform::Os::PercentEncode("1.2.3 (7)&x=y"), "1.2.3%20%287%29%26x%3Dy");
  EXPECT_EQ(Platform::Os::PercentEncode("A-z_0~"), "A-z_0~");
  // Encoding works on bytes, so one accented letter, two bytes in UTF-8, becomes two escapes.
  EXPECT_EQ(Platform::Os::PercentEncode("\xc3\xa9"), "%C3%A9");
}

}  // namespace
