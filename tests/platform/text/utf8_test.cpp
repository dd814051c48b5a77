#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace dustup::platform {
namespace {

TEST(Utf8Test, DecodesWellFormedTextOfEveryLength) {
  const std::string text = "a\u00E9\u0639\U0001F52B";  // 1, 2, 3 and 4 bytes
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_EQ(DecodeUtf8(text), U"a\u00E9\u0639\U0001F52B");
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
}

// One U+FFFD per maximal ill-formed subsequence, as the Unicode standard recommends.
TEST(Utf8Test, ReplacesIllFormedSequences) {
  const std::pair<std::string, std::u32string> cases[] = {
      {"\x80", U"\uFFFD"},                              // lone continuation byte
      {"\xC0\xAF", U"\uFFFD\uFFFD"},                    // overlong '/'
      {"\xE0\x80\x80", U"\uFFFD\uFFFD\uFFFD"},          // overlong NUL
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},          // UTF-16 surrogate
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xE2\x82", U"\uFFFD"},                          // cut-off euro sign
      {"\xE2\x82x", U"\uFFFDx"},                        // cut short, then ASCII
      {"\xF0\x9F\x94", U"\uFFFD"},                      // cut-off 4-byte sequence
      {"\xFF\xFE", U"\uFFFD\uFFFD"},                    // never valid
  };
  for (const auto& [bytes, decoded] : cases) {
    EXPECT_FALSE(IsValidUtf8(bytes));
    EXPECT_EQ(DecodeUtf8(bytes), decoded);
  }
}

TEST(Utf8Test, ALiteralReplacementCharacterIsValid) {
  EXPECT_TRUE(IsValidUtf8("\uFFFD"));
  EXPECT_TRUE(IsValidUtf8(""));
}

TEST(Utf8Test, EncodingReplacesValuesThatAreNotCharacters) {
  EXPECT_EQ(EncodeUtf8(std::u32string{char32_t{0xD800}, U'a', char32_t{0x110000}}),
            "\uFFFDa\uFFFD");
}

}  // namespace
}  // namespace dustup::platform
