/*
 * Checks the reader and the writer against fixed inputs and one long generated file, comparing
 * fields, start lines and error texts. ReadAll runs a CsvReader over a string and collects what it
 * gives, refused records included, until Next gives false; the table of read cases and the
 * writer's round trip both go through it. The writer tests compare single fields with their exact
 * written form. The long test drives the reader itself, as it has far more records than ReadAll
 * would collect.
 */
#include "tool/csv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace tool {
namespace {

// One record as the test expects it: its start line, fields, and error ("" = none).
struct Expected {
  int line;
  std::vector<std::string> fields;
  // In a table entry this is a piece of the message to look for; in what ReadAll returns it is the
  // whole message.
  std::string error_part;
};

struct ReadCase {
  std::string name;
  std::string input;
  std::vector<Expected> records;
};

std::vector<Expected> ReadAll(const std::string& input) {
  std::istringstream in(input);
  CsvReader reader(in);
  std::vector<Expected> out;
  CsvRecord record;
  std::string error;
  while (reader.Next(record, error)) {
    out.push_back({record.line, record.fields, error});
    if (out.size() > 100) break;  // a reader that never ends fails below, not by hanging
  }
  return out;
}

TEST(CsvReader, ReadsRecordsLinesAndFaultsAsWritten) {
  const std::vector<ReadCase> cases = {
      {"plain LF", "a,b,c\nd,e,f\n", {{1, {"a", "b", "c"}, ""}, {2, {"d", "e", "f"}, ""}}},
      {"CRLF and no final line end", "a,b\r\nc,d", {{1, {"a", "b"}, ""}, {2, {"c", "d"}, ""}}},
      {"lone CR ends a line", "a\rb\r", {{1, {"a"}, ""}, {2, {"b"}, ""}}},
      {"empty fields", ",a,,\n", {{1, {"", "a", "", ""}, ""}}},
      {"quoted comma, quote, line ends",
       "\"x,y\",\"say \"\"hi\"\"\",\"two\r\nlines\"\nnext\n",
       {{1, {"x,y", "say \"hi\"", "two\r\nlines"}, ""}, {3, {"next"}, ""}}},
      {"quoted empty field is a record", "\"\"\n", {{1, {""}, ""}}},
      {"empty lines are skipped", "\n\r\na\n\n\nb\n", {{3, {"a"}, ""}, {6, {"b"}, ""}}},
      {"byte order mark skipped", "\xEF\xBB\xBFname\n", {{1, {"name"}, ""}}},
      {"blanks kept", " a , b \n", {{1, {" a ", " b "}, ""}}},
      {"UTF-8 bytes pass through", "Zo\xC3\xAB\n", {{1, {"Zo\xC3\xAB"}, ""}}},
      {"quote inside unquoted field, next line goes on",
       "ab\"c,d\nok\n", {{1, {"ab"}, "a quote inside unquoted field 1"}, {2, {"ok"}, ""}}},
      {"text after closing quote", "\"a\"b,c\nok\n",
       {{1, {"a"}, "text follows the closing quote of field 1"}, {2, {"ok"}, ""}}},
      {"open quote at the end", "a\n\"never closed\nmore\n",
       {{1, {"a"}, ""}, {2, {"never closed\nmore\n"}, "still open at the end"}}},
      {"empty input", "", {}},
  };
  for (const auto& c : cases) {
    const auto got = ReadAll(c.input);
    // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), c.records.size()) << c.name;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].line, c.records[i].line) << c.name << " record " << i;
      EXPECT_EQ(got[i].fields, c.records[i].fields) << c.name << " record " << i;
      // Needs a branch of its own: find of an empty string always succeeds, so an unexpected error
      // would pass unnoticed.
      if (c.records[i].error_part.empty()) {
        EXPECT_EQ(got[i].error_part, "") << c.name << " record " << i;
      } else {
        EXPECT_NE(got[i].error_part.find(c.records[i].error_part), std::string::npos)
            << c.name << " record " << i << ": " << got[i].error_part;
      }
    }
  }
}

TEST(CsvWriter, QuotesOnlyWhatNeedsItAndReadsBackTheSameFields) {
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"plain", "plain"},
      {"", ""},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"   -555-1234", "\"   -555-1234\""},
      {"tab\there", "\"tab\there\""},
      {"inner blank", "inner blank"},
  };
  std::vector<std::string> record;
  for (const auto& [field, written] : fields) {
    EXPECT_EQ(CsvField(field), written);
    // The same fields are gathered into one record, so the exact written forms above and the round
    // trip below cover the same data.
    record.push_back(field);
  }
  std::ostringstream out;
  WriteCsvRecord(out, record);
  WriteCsvRecord(out, {"second"});
  EXPECT_TRUE(out.str().ends_with("\r\nsecond\r\n")) << out.str();
  const auto back = ReadAll(out.str());
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].fields, record);
  EXPECT_EQ(back[1].fields, std::vector<std::string>{"second"});
}

TEST(CsvWriter, SpreadsheetSafeMarksWhatASpreadsheetWouldTakeForAFormulaAndNothingElse) {
  const text::CsvStyle safe{';', true};
  // The apostrophe goes inside the quotes, and a marked field is quoted even when nothing else
  // calls for it, as "+1 555" shows. The field with leading blanks is quoted but not marked, since
  // its first character is a blank.
  const std::vector<std::pair<std::string, std::string>> fields = {
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1 555", "\"'+1 555\""},
      {"-12 Main St", "\"'-12 Main St\""},
      {"@SUM(A1)", "\"'@SUM(A1)\""},
      {"\tTAB", "\"'\tTAB\""},
      {"\rCR", "\"'\rCR\""},
      {"a;b", "\"a;b\""},            // the style's separator is quoted as ever
      {"1-2=3", "1-2=3"},            // only the first character counts
      {"   -555-1234", "\"   -555-1234\""},
      {"", ""},
      {"'quoted", "'quoted"},
  };
  for (const auto& [field, written] : fields) {
    EXPECT_EQ(CsvField(field, safe), written) << field;
    // With marking off, the style must give the same bytes as passing the separator alone.
    EXPECT_EQ(CsvField(field, text::CsvStyle{';', false}), CsvField(field, ';')) << "off: as ever";
  }
}

}  // namespace
}  // namespace tool

namespace tool {
namespace {

// Records across the reader's blocks (64 KiB) read back as written, quoted or not, with
// their line numbers.
TEST(CsvReader, ReadsALongFileAcrossItsBlocksAsWritten) {
  std::vector<std::vector<std::string>> written;
  std::ostringstream out;
  std::uint32_t seed = 5;
  // A linear congruential generator on wrapping 32-bit arithmetic, so the file is the same on
  // every run. The comma expression steps the seed and returns it without its low 8 bits, which
  // repeat after short periods in such a generator.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  std::vector<int> lines;
  int line = 1;
  for (int r = 0; r < 20000; ++r) {
    std::vector<std::string> fields(1 + next() % 17);
    for (std::string& f : fields) {
      // Three kinds in ten add something that forces quotes: a separator, a pair of quotes or a
      // line end. The rest stay plain letters or empty.
      const int kind = static_cast<int>(next() % 10);
      f = std::string(next() % 12, static_cast<char>('a' + next() % 26));
      if (kind == 0) f += ",x";
      if (kind == 1) f += "\"q\"";
      if (kind == 2) f += "\r\n";
    }
    // Without this the reader would skip the line and each later record would be compared with the
    // wrong entry of written.
    if (fields.size() == 1 && fields[0].empty()) fields[0] = "z";  // an empty line is no record
    WriteCsvRecord(out, fields);
    written.push_back(fields);
    lines.push_back(line);
    for (const std::string& f : fields) line += static_cast<int>(std::count(f.begin(), f.end(), '\n'));
    ++line;
  }
  std::istringstream in(out.str());
  CsvReader reader(in);
  CsvRecord record;
  std::string error;
  for (std::size_t i = 0; i < written.size(); ++i) {
    ASSERT_TRUE(reader.Next(record, error)) << "record " << i;
    ASSERT_EQ(error, "") << "record " << i;
    ASSERT_EQ(record.fields, written[i]) << "record " << i;
    ASSERT_EQ(record.line, lines[i]) << "record " << i;
  }
  // All written records have been matched by now, so a true here would mean an extra one.
  EXPECT_FALSE(reader.Next(record, error));
}

}  // namespace
}  // namespace tool
