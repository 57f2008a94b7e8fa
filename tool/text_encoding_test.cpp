/*
 * Checks the parsing of encoding names, the conversion in both directions against bytes written
 * out by hand, and the exact wording of refusals, which reach the user through import and export.
 */
#include "tool/text_encoding.h"

#include <gtest/gtest.h>

namespace tool {
namespace {

TEST(TextEncoding, NamesInTheirCommonSpellings) {
  const std::pair<std::string, std::optional<TextEncoding>> cases[] = {
      {"utf-8", TextEncoding::kUtf8},   {"UTF8", TextEncoding::kUtf8},          {"cp1252", TextEncoding::kCp1252},
      {"Windows-1252", TextEncoding::kCp1252}, {"latin1", TextEncoding::kLatin1}, {"ISO-8859-1", TextEncoding::kLatin1},
      {"cp437", TextEncoding::kCp437},  {"IBM437", TextEncoding::kCp437},       {"ebcdic", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [name, encoding] : cases) EXPECT_EQ(ParseTextEncoding(name), encoding) << name;
}

// Each pair is tested in both directions, with one decoder used for two texts in a row.
TEST(TextEncoding, DecodesAndEncodesTheBytesOfEachCodePage) {
  struct Case {
    TextEncoding encoding;
    std::string bytes, utf8;
  };
  // The lengths differ on purpose: in Windows-1252 the euro sign is the single byte 0x80 and
  // becomes three bytes in UTF-8, while é becomes two.
  const Case cases[] = {
      {TextEncoding::kCp1252, "\x80 \xE9\xFC\x9C", "\xE2\x82\xAC \xC3\xA9\xC3\xBC\xC5\x93"},  // € éü œ
      {TextEncoding::kLatin1, "\xE9\xFC\xFF", "\xC3\xA9\xC3\xBC\xC3\xBF"},
      {TextEncoding::kCp437, "\x82\x81\xB0", "\xC3\xA9\xC3\xBC\xE2\x96\x91"},                  // éü░
      {TextEncoding::kUtf8, "plain \xC3\xA9", "plain \xC3\xA9"},
  };
  for (const auto& c : cases) {
    TextDecoder decoder(c.encoding);
    TextEncoder encoder(c.encoding);
    std::string utf8, bytes, error;
    EXPECT_TRUE(decoder.Decode(c.bytes, utf8, error)) << error;
    EXPECT_EQ(utf8, c.utf8);
    EXPECT_TRUE(encoder.Encode(c.utf8, bytes, error)) << error;
    EXPECT_EQ(bytes, c.bytes);
    // Starts from the encoded bytes again, so that DecodeInPlace must reach the same text as
    // Decode.
    std::string in_place = c.bytes;
    EXPECT_TRUE(decoder.DecodeInPlace(in_place, error));
    EXPECT_EQ(in_place, c.utf8);
  }
}

// Positions in the messages count from 1: in "ab\xE9" the bad byte has index 2 and is reported as
// byte 3.
TEST(TextEncoding, RefusalsNameTheByteOrCharacterAndWhereItStands) {
  std::string out, error;
  EXPECT_FALSE(TextDecoder(TextEncoding::kUtf8).Decode("ab\xE9", out, error));
  EXPECT_EQ(error, "bytes that are not UTF-8 at byte 3 (\"ab\\xE9\")");
  EXPECT_FALSE(TextDecoder(TextEncoding::kCp1252).Decode("a\x81", out, error));
  EXPECT_EQ(error, "the byte 0x81 at byte 2 stands for no character in Windows-1252");
  EXPECT_FALSE(TextEncoder(TextEncoding::kLatin1).Encode("1 \xE2\x82\xAC", out, error));
  EXPECT_EQ(error, "\"\xE2\x82\xAC\" has no Latin-1 form");
  // This wording, with its code point, comes from the code page 437 converter, so it differs from
  // the Latin-1 message.
  EXPECT_FALSE(TextEncoder(TextEncoding::kCp437).Encode("\xC5\x81", out, error));
  EXPECT_EQ(error, "\"\xC5\x81\" (U+0141) has no code page 437 form");
  // A refused text must stay as it was, so a caller can still show or keep it.
  std::string kept = "ab\xE9";
  EXPECT_FALSE(TextDecoder(TextEncoding::kUtf8).DecodeInPlace(kept, error));
  EXPECT_EQ(kept, "ab\xE9");
}

}  // namespace
}  // namespace tool
