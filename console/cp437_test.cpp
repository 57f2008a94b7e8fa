/*
 * Checks the conversions between code page 437 bytes, Unicode and UTF-8 in both directions,
 * including which characters count as typeable and how malformed UTF-8 is replaced.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(Cp437, EveryTypeableByteRoundTripsThroughUnicode) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    // The glyph of 0x7F has no way back, as the typeability test below shows.
    if (b == 0x7F) continue;
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(b));
    ASSERT_EQ(UnicodeToCp437(u), std::optional<std::uint8_t>(b)) << std::hex << b;
  }
}

TEST(Cp437, ScreenFormsOfTheCharactersTheProgramDraws) {
  EXPECT_EQ(Cp437ToUtf8("\xD5\xCD\xB8\xB3\xD4\xBE"), "╒═╕│╘╛");
  EXPECT_EQ(Cp437ToUtf8("\xB0\xB1\xB2\xAE\xAF\x18\x19"), "░▒▓«»↑↓");
  // The explicit length keeps the leading zero byte, which would otherwise end the string.
  EXPECT_EQ(Cp437ToUtf8(std::string("\x00\x7F\xFF", 3)), " ⌂\u00A0");
}

TEST(Cp437, TypedCharactersWithoutAFormOrAsControlGlyphsAreNotTypeable) {
  EXPECT_EQ(UnicodeToCp437(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(U'☺'), std::nullopt) << "would arrive as Ctrl-A";
  EXPECT_EQ(UnicodeToCp437(U'⌂'), std::nullopt) << "would arrive as DEL";
  EXPECT_EQ(UnicodeToCp437(U'é'), 0x82);
  EXPECT_EQ(UnicodeToCp437(U'ß'), 0xE1);
}

TEST(Cp437, Utf8TextConvertsAndBadBytesBecomeQuestionMarks) {
  // The literals are split because a hex escape would swallow a following a or b.
  EXPECT_EQ(Utf8ToCp437("Ça va «bien»"), "\x80" "a va \xAE" "bien\xAF");
  EXPECT_EQ(Utf8ToCp437("a\xC3"), "a?") << "cut short";
  EXPECT_EQ(Utf8ToCp437("\xFF" "b"), "?b");
  EXPECT_EQ(Utf8ToCp437("\xC3" "b"), "?b") << "no continuation byte";
  EXPECT_EQ(Utf8ToCp437("€\t"), "?\t");
}

}  // namespace
}  // namespace console
