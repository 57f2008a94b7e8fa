#include "tool/text_encoding.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>

namespace tool {
namespace {

// Where iconv stops converting UTF-8 (the start of the first sequence it cannot take),
// npos when it takes everything: the reference for FirstBadUtf8Byte.
std::size_t IconvStops(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  std::string in = bytes;
  char* from = in.data();
  std::size_t left = in.size();
  std::string out(4 * in.size() + 4, '\0');
  char* to = out.data();
  std::size_t room = out.size();
  const std::size_t done = iconv(cd, &from, &left, &to, &room);
  iconv_close(cd);
  return done == static_cast<std::size_t>(-1) ? static_cast<std::size_t>(from - in.data()) : std::string::npos;
}

// Well-formed text of every sequence length, runs of ASCII across the 16-byte steps of
// the check, and bytes that break it (stray continuations, overlong forms, surrogates,
// code points past U+10FFFF, sequences cut short, at the end too): the first bad byte
// is where iconv stops.
TEST(TextEncoding, FindsTheFirstByteThatIsNotUtf8AsIconvDoes) {
  const std::string pieces[] = {"a", "0123456789abcdefXYZ", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAF",
                                "\xC3", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                "\xF8", "\xE2\x82", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF"};
  std::mt19937 random(5);
  for (int n = 0; n < 20000; ++n) {
    std::string text;
    const int parts = static_cast<int>(random() % 12);
    for (int p = 0; p < parts; ++p) {
      // Mostly well-formed pieces, so that the bad one comes late.
      const size_t which = random() % 4 != 0 ? random() % 5 : random() % std::size(pieces);
      text += pieces[which];
    }
    ASSERT_EQ(FirstBadUtf8Byte(text), IconvStops(text)) << testing::PrintToString(text);
  }
}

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
