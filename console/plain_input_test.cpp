// Tests of the characters taken from the bytes of a terminal whose locale is not UTF-8.
#include "console/plain_input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace console {
namespace {

// What the bytes give: each character as U+XXXX, a dropped run as "-".
std::string Typed(const std::string& bytes, const PlainInput::SingleByte& single) {
  // The decoder lives for one call and is never interrupted at the end, so a sequence still
  // unfinished after the last byte adds nothing to the result.
  PlainInput input(single);
  std::vector<std::optional<char32_t>> out;
  for (const char c : bytes) input.Feed(static_cast<std::uint8_t>(c), out);
  std::string said;
  for (const auto& ch : out) {
    if (!said.empty()) said += ' ';
    char buffer[16];
    // The 0 for a dropped entry is only formatted, never shown, since the next line picks "-". The
    // width 4 is a minimum: 0x1F3AF prints five digits.
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch.value_or(0)));
    said += ch ? buffer : "-";
  }
  return said;
}

const PlainInput::SingleByte kNone = [](std::uint8_t) { return std::nullopt; };
const PlainInput::SingleByte kLatin1 = [](std::uint8_t b) { return std::optional<char32_t>(b); };

TEST(PlainInput, Utf8IsTakenWhateverTheLocaleAndOtherBytesByTheLocaleOrDropped) {
  // The number of dashes shows where bytes were refused. C0 and AF begin no sequence, so each is
  // dropped alone: "- -". E0 80 AF is collected to its full length of three and refused once by
  // the decoder: "-". E2 82 cut by C3 gives one dash for each waiting byte.
  struct Case {
    const char* what;
    std::string bytes;
    const PlainInput::SingleByte& single;
    std::string typed;
  } cases[] = {
      {"ASCII", "aZ", kNone, "U+0061 U+005A"},
      {"é in UTF-8", "\xC3\xA9", kNone, "U+00E9"},
      {"€ in UTF-8", "\xE2\x82\xAC", kNone, "U+20AC"},
      {"a four-byte character", "\xF0\x9F\x8E\xAF", kNone, "U+1F3AF"},
      {"é in Latin-1, C locale: dropped", "\xE9x", kNone, "- U+0078"},
      {"é in Latin-1, a Latin-1 locale", "\xE9x", kLatin1, "U+00E9 U+0078"},
      {"a stray continuation byte", "\xA9", kNone, "-"},
      {"a sequence cut by ASCII", "\xC3x", kNone, "- U+0078"},
      {"cut by another lead", "\xE2\x82\xC3\xA9", kNone, "- - U+00E9"},
      {"an overlong form", "\xC0\xAF", kNone, "- -"},
      {"an overlong three-byte form", "\xE0\x80\xAF", kNone, "-"},
      {"a surrogate", "\xED\xA0\x80", kNone, "-"},
      {"beyond Unicode", "\xF4\x90\x80\x80", kNone, "-"},
  };
  for (const Case& c : cases) EXPECT_EQ(Typed(c.bytes, c.single), c.typed) << c.what;
}

TEST(PlainInput, ASequenceWaitsForItsNextByteAndAKeyCodeBetweenDropsIt) {
  PlainInput input(kNone);
  std::vector<std::optional<char32_t>> out;
  input.Feed(0xC3, out);
  EXPECT_TRUE(out.empty());
  input.Feed(0xA9, out);
  // Stops the test here on a wrong count, before out[0] is read from an empty vector.
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], U'\u00E9');
  out.clear();
  input.Feed(0xC3, out);
  input.Interrupt(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_FALSE(out[0]);
  // The first Interrupt emptied the pending bytes, so this one returns at once.
  input.Interrupt(out);
  EXPECT_EQ(out.size(), 1u) << "nothing open: nothing more";
}

}  // namespace
}  // namespace console
