/*
 * Feeds a table of raw byte strings to ShownInMessage and compares each result with its exact
 * expected text, from printable UTF-8 through controls and invisible characters to malformed
 * bytes.
 */
#include "text/message_text.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(ShownInMessage, EscapesWhatATerminalWouldActOnAndKeepsEveryPrintableCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain, with a \\ and \"quotes\"", "plain, with a \\ and \"quotes\""},
      {"C\xC3\xB4t\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x8E\xAF", "C\xC3\xB4t\xC3\xA9 M\xC3\xBCller \xE2\x82\xAC \xF0\x9F\x8E\xAF"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {"\x1B[2J\x1B]0;title\x07", "\\x1B[2J\\x1B]0;title\\x07"},
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"del\x7F", "del\\x7F"},
      {"csi\xC2\x9B" "2J next\xC2\x85" "line", "csi\\u009B2J next\\u0085line"},
      // What would show as nothing or as a plain blank: by its code point.
      {"Anne\xC2\xA0Marie", "Anne\\u00A0Marie"},
      {"zero\xE2\x80\x8Bwidth \xE2\x80\x8Fmark \xEF\xBB\xBF" "bom \xE2\x80\xAFnarrow \xE3\x80\x80wide",
       "zero\\u200Bwidth \\u200Fmark \\uFEFFbom \\u202Fnarrow \\u3000wide"},
      {"tag\xF3\xA0\x80\x81", "tag\\U000E0001"},
      {"soft\xC2\xADhyphen \xC2\xA1ok\xC2\xA9", "soft\\u00ADhyphen \xC2\xA1ok\xC2\xA9"},
      {"M\xFCller", "M\\xFCller"},                     // Latin-1, not UTF-8
      {"cut \xC3", "cut \\xC3"},                        // a sequence cut short at the end
      {"overlong \xC0\xAF surrogate \xED\xA0\x80", "overlong \\xC0\\xAF surrogate \\xED\\xA0\\x80"},
  };
  // EXPECT_EQ lets the later cases run after a mismatch, and the streamed text tells which case
  // failed.
  for (const auto& [raw, shown] : cases) EXPECT_EQ(ShownInMessage(raw), shown) << shown;
}

}  // namespace
}  // namespace text
