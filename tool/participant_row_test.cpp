/*
 * Checks the header map and the row conversion from the outside, through the same calls the import
 * makes. Most conversion tests start from a valid row, replace one or a few cells, build the map
 * from that row's header and look at the record, the refusals or the notes on cuts. The header
 * tests feed FromHeader names that must be taken, left out or refused. The last test sends a
 * record out through export and back in, and compares the stored bytes.
 */
#include "tool/participant_row.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tool {
namespace {

using participant::ParticipantRecord;

// A row with every input column; cells not named are taken from a valid participant.
struct Row {
  // The two lists run in parallel: cells[i] belongs to the column header[i], and both must keep
  // the same length or the row is refused for its width.
  std::vector<std::string> header;
  std::vector<std::string> cells;
};

// The map hands out its names in alphabetical order, so the header runs address, category, city
// and so on, not in export order; rows therefore also exercise the lookup by name. There are 16
// columns, as total is not among them. An override is looked up by the names in base, so a
// misspelt key would have no effect and the valid cell would stay.
Row MakeRow(const std::map<std::string, std::string>& overrides) {
  const std::map<std::string, std::string> base = {
      {"last_name", "Smith"}, {"first_name", "John"}, {"address", "1 Main St."}, {"city", "Regina"},
      {"province", "SK"}, {"postal_code", "S4V 1A2"}, {"telephone", "306-555-1234"},
      {"home_club", "Prairie Bowmen"}, {"category", "MEN"}, {"class", "LIMITED"},
      {"sponsored", "N"}, {"company", ""}, {"score1", "100"}, {"score2", "200"},
      {"score3", "300"}, {"score4", "400"}};
  Row row;
  for (const auto& [column, cell] : base) {
    row.header.push_back(column);
    row.cells.push_back(overrides.contains(column) ? overrides.at(column) : cell);
  }
  return row;
}

// One cell to convert and what must come of it. The members after want have defaults, so a plain
// accepted case needs just the first four.
struct ConversionCase {
  std::string column;
  std::string cell;                                           // UTF-8
  // Not called for refused cases, so there it can be any of the readers below.
  std::function<std::string(const participant::ParticipantRecord&)> field;  // read back from the record
  std::string want;  // the stored code page 437 text, or the error's words when refused
  bool refused = false;
  bool cut_long = false;  // import --cut-long
  // Empty means that no note may be made, which is checked as well; otherwise a part of the note
  // is enough.
  std::string cut = "";   // what the cut's note says, when one is made
};

// These readers bring the fields to one type, text, so that a single table can hold cases for all
// of them.
std::string Last(const participant::ParticipantRecord& r) { return r.LastName(); }
std::string First(const participant::ParticipantRecord& r) { return r.FirstName(); }
std::string Address(const participant::ParticipantRecord& r) { return r.Address(); }
std::string City(const participant::ParticipantRecord& r) { return r.City(); }
std::string Province(const participant::ParticipantRecord& r) { return r.Province(); }
std::string Postal(const participant::ParticipantRecord& r) { return r.PostalCode(); }
std::string Phone(const participant::ParticipantRecord& r) { return r.Telephone(); }
std::string Club(const participant::ParticipantRecord& r) { return r.HomeClub(); }
// Shows the stored number, not the name, so the cases also pin the order of the code table: "MEN"
// must give 3.
std::string Category(const participant::ParticipantRecord& r) { return std::to_string(r.Category()); }
std::string Class(const participant::ParticipantRecord& r) { return std::to_string(r.Class()); }
std::string Sponsored(const participant::ParticipantRecord& r) { return r.Sponsored() ? "Y" : "N"; }
std::string Score1(const participant::ParticipantRecord& r) { return std::to_string(r.Score(1)); }
// Joins the number and its text, so one case checks both and the leading blanks stay visible, as
// in "900|  900".
std::string Total(const participant::ParticipantRecord& r) {
  return std::to_string(r.TotalScore()) + "|" + r.TotalText();
}

// Runs a table of single cells through a whole row conversion. The other cells are valid, so
// whatever is refused or changed comes from the cell under test.
TEST(RowToParticipant, StoresWhatTheFormStoresAndRefusesWhatItRefuses) {
  const std::string kIllegal = "Illegal character entered.";
  const std::string kPartial = "Partial entries not allowed here.";
  // Some literals are split after a \x escape because hex digits that follow would be read as part
  // of it: in "QU\x90" "BEC" the letters B, E and C are such digits. Cells are UTF-8 and wanted
  // values code page 437, so an accented letter takes two bytes going in and one coming out. The
  // totals build on the base scores of 100, 200, 300 and 400: score1 at 0 leaves 900, and score2
  // at 500 gives 1300. "Abcdefghijklmn  p" cut at 15 ends in one blank, which is dropped, leaving
  // 14 letters.
  const std::vector<ConversionCase> cases = {
      // Case forcing, accented letters included; blanks around a text field dropped.
      {"last_name", "smith", Last, "SMITH"},
      {"last_name", "m\xC3\xBCller", Last, "M\x9A" "LLER"},           // ü → Ü
      {"first_name", "  H\xC3\xA9l\xC3\xA8ne ", First, "H\x90LENE"},  // é → É, è → E
      {"address", "12 rue principale, app. 3", Address, "12 RUE PRINCIPALE, APP. 3"},
      {"city", "qu\xC3\xA9" "bec", City, "QU\x90" "BEC"},
      {"province", "b.c.", Province, "B.C."},
      {"home_club", "", Club, ""},
      // Characters a letter position does not take.
      {"last_name", "O'Brien", Last, "column last_name: \"O'Brien\": \"'\" cannot stand at position 2", true},
      {"city", "Zone 51", City, kIllegal, true},
      {"first_name", "Ann\t", First, "the control character 0x09", true},
      // Lengths: the record keeps 15 of the name's 20 picture positions.
      {"last_name", "Abcdefghijklmno", Last, "ABCDEFGHIJKLMNO"},
      {"last_name", "Abcdefghijklmnop", Last,
       "column last_name: \"Abcdefghijklmnop\" is 16 characters long; the field holds 15; the row was left out "
       "(--cut-long cuts such a cell to the field)", true},
      {"address", std::string(25, 'x'), Address, std::string(25, 'X')},
      {"address", std::string(26, 'x'), Address, "is 26 characters long; the field holds 25", true},
      {"province", "Sask.", Province, "\"Sask.\" is 5 characters long; the field holds 4", true},
      // With --cut-long cut to the field as the form keeps it, blanks at the cut's end dropped,
      // and told; a character the field refuses is still refused where it is kept.
      {"last_name", "Abcdefghijklmnop", Last, "ABCDEFGHIJKLMNO", false, true,
       "column last_name: \"Abcdefghijklmnop\" is 16 characters long, cut to the 15 the field holds: "
       "\"ABCDEFGHIJKLMNO\""},
      {"last_name", "Abcdefghijklmn  p", Last, "ABCDEFGHIJKLMN", false, true, "cut to the 15 the field holds"},
      {"city", "Saint-Jean-sur-Richelieu", City, "SAINT-JEAN-SUR-", false, true, "is 24 characters long"},
      {"province", "Sask.", Province, "SASK", false, true, "\"Sask.\" is 5 characters long, cut to the 4"},
      {"city", "Zone 51 and more", City, kIllegal, true, true, ""},
      {"last_name", "Smith", Last, "SMITH", false, true, ""},
      // No-break spaces (pasted from web pages) are blanks, trimmed at the ends as blanks are,
      // in a field that takes any character too; other invisible characters are refused and
      // shown by their code point.
      {"first_name", "\xC2\xA0" "Anne\xC2\xA0Marie\xC2\xA0", First, "ANNE MARIE"},
      {"address", "12\xC2\xA0Main St.\xC2\xA0", Address, "12 MAIN ST."},
      {"city", "Saint\xE2\x80\xAFJean\xE2\x80\x87", City, "SAINT JEAN"},
      {"telephone", "306\xC2\xA0" "555\xC2\xA0" "1234", Phone, "306-555-1234"},
      {"postal_code", "S4V\xC2\xA0" "1A2", Postal, "S4V-1A2"},
      {"category", "\xC2\xA0MEN", Category, "3"},
      {"score1", "\xC2\xA0" "7", Score1, "7"},
      {"last_name", "Smith\xE2\x80\x8B", Last,
       "column last_name: \"Smith\\u200B\": \"\\u200B\" (U+200B) has no code page 437 form", true},
      {"city", "Bow\xC2\xADRiver", City, "\"Bow\\u00ADRiver\": \"\\u00AD\" (U+00AD) has no code page 437 form", true},
      // Postal code laid into A9A-9A9 and stored without its blank or dashed tail.
      {"postal_code", "s4v 1a2", Postal, "S4V-1A2"},
      {"postal_code", "S4V-1A2", Postal, "S4V-1A2"},
      {"postal_code", "s4v1a2", Postal, "S4V-1A2"},
      {"postal_code", "S4V", Postal, "S4V"},
      {"postal_code", "S4V 1", Postal, "S4V-1"},
      {"postal_code", "", Postal, ""},
      {"postal_code", "4SV 1A2", Postal, "\"4\" cannot stand at position 1, which takes a letter", true},
      {"postal_code", "S4V 1A2 X", Postal, "does not fit the form A9A-9A9", true},
      // Telephone: all ten digits, or the seven of the number alone.
      {"telephone", "306-555-1234", Phone, "306-555-1234"},
      {"telephone", "3065551234", Phone, "306-555-1234"},
      {"telephone", "306 555 1234", Phone, "306-555-1234"},
      {"telephone", "555-1234", Phone, "   -555-1234"},
      {"telephone", "   -555-1234", Phone, "   -555-1234"},
      {"telephone", "", Phone, ""},
      {"telephone", "306", Phone, kPartial, true},
      {"telephone", "306-555-12", Phone, kPartial, true},
      {"telephone", "306-555", Phone, kPartial, true},
      {"telephone", "(306) 555-1234", Phone, kIllegal, true},
      {"telephone", "306-555-12345", Phone, "does not fit", true},
      // Category and class by name, in any case; empty is a new participant's value.
      {"category", "junior", Category, "1"},
      {"category", " MEN ", Category, "3"},
      {"category", "", Category, "0"},
      {"category", "SENIOR", Category, "column category: \"SENIOR\" is none of CADET, JUNIOR, LADIES or MEN", true},
      {"class", "BowHunter", Class, "2"},
      {"class", "compound", Class, "none of BAREBOW, LIMITED, BOWHUNTER or UNLIMITED", true},
      {"sponsored", "y", Sponsored, "Y"},
      {"sponsored", "", Sponsored, "N"},
      {"sponsored", "yes", Sponsored, "Valid entries are \"Y\" and \"N\".", true},
      // Scores 0..500 through the picture 999.
      {"score1", "500", Score1, "500"},
      {"score1", " 7 ", Score1, "7"},
      {"score1", "", Score1, "0"},
      {"score1", "501", Score1, "column score1: \"501\": Number is out of range.", true},
      {"score1", "-1", Score1, kIllegal, true},
      {"score1", "1 2", Score1, "Invalid number format.", true},
      {"score1", "0500", Score1, "more than the 3 digits", true},
      {"score4", "x", Score1, kIllegal, true},
      // The total is the sum of the four, right-aligned in five for its text.
      {"score1", "0", Total, "900|  900"},
      {"score2", "500", Total, "1300| 1300"},
      // Texts outside code page 437, and bytes that are not UTF-8.
      {"city", "\xC5\x81\xC3\xB3" "d\xC5\xBA", City,
       "column city: \"\xC5\x81\xC3\xB3" "d\xC5\xBA\": \"\xC5\x81\" (U+0141) has no code page 437 form", true},
      {"address", "caf\xE9", Address, "column address: \"caf\\xE9\": bytes that are not UTF-8 at byte 4", true},
      {"address", "\xC2\x9B" "2J", Address, "\"\\u009B2J\": \"\\u009B\" (U+009B) has no code page 437 form", true},
      // A refused character of several bytes is named as it was typed, at its place in characters.
      {"score1", "1\xC3\xA9", Score1, "\"1\xC3\xA9\": \"\xC3\xA9\" cannot stand at position 2", true},
      {"sponsored", "\xC3\xA9", Sponsored, "\"\xC3\xA9\": Valid entries", true},
      {"telephone", "12\xC3\xA9" "3", Phone, "\"\xC3\xA9\" cannot stand at position 3", true},
      // Control characters: the form cannot type them into any field, "!" pictures included;
      // messages show them escaped.
      {"address", "12 Main\nSt", Address,
       "\"12 Main\\nSt\": the control character 0x0A (line feed) at position 8 cannot be typed into the form", true},
      {"address", "\x1B[2J", Address, "\"\\x1B[2J\": the control character 0x1B (escape) at position 1", true},
      {"company", "A\rB", Address, "the control character 0x0D (carriage return)", true},
      {"address", "del\x7F", Address, "the control character 0x7F at position 4", true},
      {"category", "MEN\x07", Category, "\"MEN\\x07\": the control character 0x07", true},
      {"first_name", "  ", First, "column first_name: the first name is missing. Field is required.", true},
  };
  for (const auto& c : cases) {
    // The header is built anew with each case, though it is the same for all of them, as overrides
    // change cells and not columns.
    const Row row = MakeRow({{c.column, c.cell}});
    std::string error;
    const auto columns = ColumnMap::FromHeader(row.header, error);
    ASSERT_TRUE(columns.has_value()) << error;
    participant::ParticipantRecord record;
    std::vector<std::string> errors, cuts;
    // A null pointer stands for an import without --cut-long. cuts then stays empty, which is what
    // the check on its size below expects of such cases.
    const bool ok = RowToParticipant(*columns, row.cells, record, errors, c.cut_long ? &cuts : nullptr);
    const std::string label = c.column + " = \"" + c.cell + "\"";
    if (c.refused) {
      EXPECT_FALSE(ok) << label;
      // Exactly one message shows that the bad cell is reported once and does not make other
      // columns fail. It is an ASSERT because the next line reads errors[0], so a failure here
      // ends the whole table.
      ASSERT_EQ(errors.size(), 1u) << label;
      // Looks for a part of the message, so a case can quote just the words that matter to it.
      EXPECT_NE(errors[0].find(c.want), std::string::npos) << label << ": " << errors[0];
    } else {
      EXPECT_TRUE(ok) << label << ": " << (errors.empty() ? "" : errors[0]);
      EXPECT_EQ(c.field(record), c.want) << label;
      // A cut cell is still an accepted one, so cuts are looked at only on this branch.
      ASSERT_EQ(cuts.size(), c.cut.empty() ? 0u : 1u) << label;
      if (!c.cut.empty()) {
        EXPECT_NE(cuts[0].find(c.cut), std::string::npos) << label << ": " << cuts[0];
      }
    }
  }
}

TEST(RowToParticipant, ReportsEveryBadCellOfARowAndRowsOfTheWrongWidth) {
  // Three kinds of refusal in one row: a digit where the city takes none, a score that fits the
  // three digits but is over 500, and a name missing from the code table. Each must give its own
  // message, so conversion has to go on after the first.
  Row row = MakeRow({{"city", "Zone 51"}, {"score2", "999"}, {"category", "x"}});
  std::string error;
  const auto columns = ColumnMap::FromHeader(row.header, error);
  ASSERT_TRUE(columns.has_value());
  participant::ParticipantRecord record;
  std::vector<std::string> errors;
  EXPECT_FALSE(RowToParticipant(*columns, row.cells, record, errors));
  EXPECT_EQ(errors.size(), 3u);
  // Drops the last cell, telephone, leaving 15 cells under a header of 16.
  row.cells.pop_back();
  EXPECT_FALSE(RowToParticipant(*columns, row.cells, record, errors));
  // One message and not four: the three from the call before must have been cleared. The cells
  // that are still bad are not reported, because a row of the wrong width is refused before any
  // cell is read.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "the row has 15 fields where the header names 16 columns");
}

TEST(ColumnMap, TakesNamesInAnyOrderAndCaseLeavesOutOthersAndRefusesRepeatedOrMisspeltFields) {
  std::string error;
  // Mixes what a header may hold: a leading blank, capitals, "_" present or absent, the total,
  // names of no field, and an empty name.
  const auto map = ColumnMap::FromHeader({" First_Name", "LAST_NAME", "total", "E-mail", "Score3", "", "Notes"}, error);
  ASSERT_TRUE(map.has_value()) << error;
  const std::vector<std::string> row = {"a", "b", "c", "d", "e", "f", "g"};
  EXPECT_EQ(map->Cell(row, Column::kFirstName), "a");
  EXPECT_EQ(map->Cell(row, Column::kLastName), "b");
  EXPECT_EQ(map->Cell(row, Column::kScore3), "e");
  // The header has no city, so the cell reads as empty instead of failing.
  EXPECT_EQ(map->Cell(row, Column::kCity), "");
  // Field 3 is "E-mail", which lies inside the header but stands for no column.
  EXPECT_EQ(map->ColumnAt(3), std::nullopt);
  EXPECT_EQ(map->width(), 7u);
  // The total is missing from this list because it is a known column, even though its cells are
  // not read. The unnamed field is counted from 1, so index 5 appears as field 6.
  EXPECT_EQ(map->left_out(), (std::vector<std::string>{"E-mail", "field 6 (no name)", "Notes"}));
  // Names no field is close to are left out, however many; a repeated one too.
  for (const std::string name : {"Member No.", "Mobile", "Age", "Sex", "Notes", "Date of birth", "Country"}) {
    // The name is given twice on purpose: repeats are refused for known columns only, so both
    // copies must end up in the list of columns left out.
    const auto other = ColumnMap::FromHeader({"last_name", "first_name", name, name}, error);
    ASSERT_TRUE(other.has_value()) << name << ": " << error;
    EXPECT_EQ(other->left_out().size(), 2u) << name;
  }
  // Pairs a header with a part of its message. "Frist Name" is one swap from first_name, "Adress"
  // and "Cty" lack one letter, and "Score 5" is one change from all four scores, so the first is
  // named. "Phone", "Tel", "Club", "Postal" and "Name" are parts of a field's name, while "Bow
  // class" holds one. The colon straight after "address" shows that no prompt is added where it
  // does not differ.
  const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
      {{"last_name", "first_name", "city", "City"}, "names the column city twice"},
      {{"first_name", "city"}, "the header has no column last_name"},
      // A letter or two off a field's name, its form's prompt included, or a part of it.
      {{"last_name", "Frist Name"}, "a column \"Frist Name\" (field 2), close to the field first_name (First Name)"},
      {{"last_name", "first_name", "Adress"}, "\"Adress\" (field 3), close to the field address:"},
      {{"last_name", "first_name", "Cty"}, "close to the field city"},
      {{"last_name", "first_name", "Phone"}, "close to the field telephone"},
      {{"last_name", "first_name", "Tel"}, "close to the field telephone"},
      {{"last_name", "first_name", "Club"}, "close to the field home_club (Home Club)"},
      {{"last_name", "first_name", "Score 5"}, "close to the field score1"},
      {{"last_name", "first_name", "Bow class"}, "close to the field class"},
      {{"last_name", "first_name", "Postal"}, "close to the field postal_code"},
      {{"last_name", "first_name", "Name"}, "close to the field last_name"},
  };
  for (const auto& [header, message] : refused) {
    // The same error string serves all headers; a refusal assigns it anew, so the text checked
    // next belongs to this header.
    EXPECT_FALSE(ColumnMap::FromHeader(header, error).has_value());
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }
}

// Picks cells that are stored differently from how they were typed: a letter outside ASCII, a
// number without area code, quotes and a comma, and names in lower case. They travel as separate
// cells, so the quoting of a file is not part of this test.
TEST(ParticipantToRow, WritesWhatImportReadsBackToTheSameBytes) {
  const Row row = MakeRow({{"last_name", "Nu\xC3\xB1" "ez"}, {"telephone", "555-1234"},
                           {"address", "5 \"The Pines\", Rd."}, {"sponsored", "y"},
                           {"company", "Acme"}, {"class", "unlimited"}});
  std::string error;
  const auto columns = ColumnMap::FromHeader(row.header, error);
  participant::ParticipantRecord first;
  std::vector<std::string> errors;
  ASSERT_TRUE(RowToParticipant(*columns, row.cells, first, errors));
  const std::vector<std::string> exported = ParticipantToRow(first);
  // The places are those of the export order: 0 is last_name, 9 is class and 16 is total. The name
  // has gone from UTF-8 to code page 437 and back, forced to capitals on the way, and the total is
  // 100 + 200 + 300 + 400.
  EXPECT_EQ(exported[0], "NU\xC3\x91" "EZ");
  EXPECT_EQ(exported[9], "UNLIMITED");
  EXPECT_EQ(exported[16], "1000");
  // Export's own names serve as the header, so this also proves that import knows all of them and
  // that the 17 fields match in width, the total included.
  std::vector<std::string> header(ColumnNames().begin(), ColumnNames().end());
  const auto export_columns = ColumnMap::FromHeader(header, error);
  participant::ParticipantRecord second;
  ASSERT_TRUE(RowToParticipant(*export_columns, exported, second, errors)) << errors[0];
  // Comparing the raw bytes covers the whole record, including parts without a check of their own
  // here, such as the total's text and the blanks that stand for a missing area code.
  EXPECT_TRUE(std::equal(first.Bytes().begin(), first.Bytes().end(), second.Bytes().begin()));
}

}  // namespace
}  // namespace tool
