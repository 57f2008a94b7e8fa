/*
 * Checks the conversions between code page 437 and Unicode in both directions, for the screen form
 * and the interchange form. Loops over the byte values prove the round trips and where the two
 * forms part; chosen texts cover malformed UTF-8 and characters the code page lacks. The same bad
 * input becomes question marks in the screen form and a refusal with a message in the interchange
 * form.
 */
#include "text/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace text {
namespace {

// ---- Screen form ----

TEST(Cp437, EveryTypeableByteRoundTripsThroughUnicode) {
  for (int b = 0x20; b <= 0xFF; ++b) {
    // The picture of 0x7F is left out of the reverse table, so it would not come back.
    if (b == 0x7F) continue;
    const char32_t u = ScreenCharToUnicode(static_cast<std::uint8_t>(b));
    ASSERT_EQ(UnicodeToScreenChar(u), std::optional<std::uint8_t>(b)) << std::hex << b;
  }
}

TEST(Cp437, ScreenFormsOfTheCharactersTheProgramDraws) {
  EXPECT_EQ(ScreenToUtf8("\xD5\xCD\xB8\xB3\xD4\xBE"), "╒═╕│╘╛");
  EXPECT_EQ(ScreenToUtf8("\xB0\xB1\xB2\xAE\xAF\x18\x19"), "░▒▓«»↑↓");
  // The length is given because the text starts with a NUL, at which a plain literal would end.
  EXPECT_EQ(ScreenToUtf8(std::string("\x00\x7F\xFF", 3)), " ⌂\u00A0");
}

TEST(Cp437, TypedCharactersWithoutAFormOrAsControlGlyphsAreNotTypeable) {
  EXPECT_EQ(UnicodeToScreenChar(U'€'), std::nullopt);
  EXPECT_EQ(UnicodeToScreenChar(U'☺'), std::nullopt) << "would arrive as Ctrl-A";
  EXPECT_EQ(UnicodeToScreenChar(U'⌂'), std::nullopt) << "would arrive as DEL";
  EXPECT_EQ(UnicodeToScreenChar(U'é'), 0x82);
  EXPECT_EQ(UnicodeToScreenChar(U'ß'), 0xE1);
}

TEST(Cp437, Utf8TextConvertsAndBadBytesBecomeQuestionMarks) {
  // The literals are split because a hex escape takes every hex digit after it: \x80 followed by a
  // would be read as \x80a.
  EXPECT_EQ(Utf8ToScreen("Ça va «bien»"), "\x80" "a va \xAE" "bien\xAF");
  EXPECT_EQ(Utf8ToScreen("a\xC3"), "a?") << "cut short";
  EXPECT_EQ(Utf8ToScreen("\xFF" "b"), "?b");
  // Only the bad lead byte is skipped, so the b after it is decoded afresh and kept.
  EXPECT_EQ(Utf8ToScreen("\xC3" "b"), "?b") << "no continuation byte";
  EXPECT_EQ(Utf8ToScreen("€\t"), "?\t");
  // C1 81 would decode to 0x41, the letter A, but two bytes may not stand for a value below 0x80.
  // Decoding resumes at 81, which cannot lead a character, hence the second question mark.
  EXPECT_EQ(Utf8ToScreen("\xC1\x81" "b"), "??b") << "an overlong form is no letter";
}

// The two forms part only where the screen draws pictures of the control codes.
TEST(Cp437, ScreenAndInterchangeFormsDifferOnlyInTheControlRange) {
  for (int b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const bool control = b < 0x20 || b == 0x7F;
    EXPECT_EQ(ScreenToUtf8(byte) == InterchangeToUtf8(byte), !control) << std::hex << b;
  }
  EXPECT_EQ(InterchangeToUtf8("\x01\x7F"), "\x01\x7F");
  EXPECT_EQ(ScreenToUtf8("\x01\x7F"), "☺⌂");
}

// ---- Interchange form ----

TEST(Cp437Text, EveryByteHasOneUtf8FormThatConvertsBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string error;
  // The bytes from 0x80 up keep the text off the shortcut for plain ASCII, so the control codes go
  // through the decoder and the table lookup as well.
  const auto back = Utf8ToInterchange(InterchangeToUtf8(all), error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(*back, all);
}

TEST(Cp437Text, ConvertsLettersAndRefusesWhatTheCodePageLacks) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp437;
    std::string error_part;
  };
  // A refusal names the first character that fails, here U+0141 although a later one has no form
  // either. Byte positions count from 1 and give the start of the bad sequence: a, E2, 82 is
  // refused at byte 2, not where the text ends.
  const std::vector<Case> cases = {
      {"Smith", "Smith", ""},
      {"Z\xC3\xBCrich", "Z\x81rich", ""},                    // ü
      {"\xC3\x89" "cole", "\x90" "cole", ""},                // É
      {"\xC3\xB1", "\xA4", ""},                              // ñ
      {"\xE2\x96\x88", "\xDB", ""},                          // full block
      {"\xC2\xA0", "\xFF", ""},                              // no-break space
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", std::nullopt, "(U+0141) has no code page 437 form"},
      {"\xE2\x82\xAC", std::nullopt, "(U+20AC)"},            // euro sign
      {"\xF0\x9F\x8E\xAF", std::nullopt, "(U+1F3AF)"},       // emoji
      {"ab\xFF", std::nullopt, "not UTF-8 at byte 3"},
      {"\xC3", std::nullopt, "not UTF-8 at byte 1"},         // cut short
      {"\xC0\xAF", std::nullopt, "not UTF-8"},               // overlong
      {"\xED\xA0\x80", std::nullopt, "not UTF-8"},           // surrogate
      {"a\xE2\x82", std::nullopt, "not UTF-8 at byte 2"},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto got = Utf8ToInterchange(c.utf8, error);
    EXPECT_EQ(got, c.cp437) << c.utf8;
    // error_part matters only for a refusal; the converted cases leave it empty.
    if (!c.cp437) {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace text
