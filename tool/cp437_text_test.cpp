/*
 * Sends all 256 byte values through both converters and back, then holds the direction from UTF-8
 * alone against byte strings written out by hand. The second test is needed because two tables
 * with the same mistake would still agree with each other.
 */
#include "tool/cp437_text.h"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(Cp437Text, EveryByteHasOneUtf8FormThatConvertsBack) {
  std::string all;
  // The counter is an int: an unsigned char would wrap from 255 to 0 and never end the loop.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string error;
  const auto back = Utf8ToCp437(Cp437ToUtf8(all), error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(*back, all);
}

TEST(Cp437Text, ConvertsLettersAndRefusesWhatTheCodePageLacks) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp437;
    std::string error_part;
  };
  // Some literals are split because a hex escape takes every hex digit after it: "\x90cole" would
  // read the c as part of the number. Byte positions count from 1 and name the start of the bad
  // sequence, so "a\xE2\x82" fails at byte 2, not where it breaks off.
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
    const auto got = Utf8ToCp437(c.utf8, error);
    EXPECT_EQ(got, c.cp437) << c.utf8;
    if (!c.cp437) {
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

}  // namespace
}  // namespace tool
