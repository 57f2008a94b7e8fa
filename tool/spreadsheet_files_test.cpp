// Import and export of CSV files in the forms spreadsheets save them.
#include <gtest/gtest.h>

#include <map>

#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

// Three participants with accented names, and cells that need quoting in every form:
// separators, doubled quotes.
const std::vector<std::vector<std::string>> kRows = {
    {"C\xC3\xB4t\xC3\xA9", "H\xC3\xA9l\xC3\xA8ne", "12 \"Vieux\" Moulin;3, est", "Qu\xC3\xA9" "bec", "QC",
     "G1A 1A1", "418-555-0101", "Club Lef\xC3\xA8vre", "LADIES", "BAREBOW", "Y", "Acme, Fils", "250", "240", "230",
     "220"},
    {"M\xC3\xBCller", "J\xC3\xBCrgen", "Hauptstra\xC3\x9F" "e 5", "Z\xC3\xBCrich", "", "", "", "Archers M\xC3\xBCller",
     "MEN", "UNLIMITED", "N", "", "300", "", "", ""},
    {"Lef\xC3\xA8vre", "Zo\xC3\xAB", "", "", "", "", "555-1234", "", "", "", "", "", "", "", "", "7"},
};
// Cells are matched to headers by position alone, so this list, kFormHeader and each row of kRows
// must keep the same 16 columns in the same order.
const std::vector<std::string> kOurHeader = {"last_name", "first_name", "address", "city", "province",
                                             "postal_code", "telephone", "home_club", "category", "class",
                                             "sponsored", "company", "score1", "score2", "score3", "score4"};
// The same columns under other words, such as Gender where kOurHeader has category. Import has to
// take both headers to the same fields, or the exports compared below would differ.
const std::vector<std::string> kFormHeader = {"Last Name", "First Name", "Address", "City", "Prov.",
                                              "PostalCode", "Telephone", "Home Club", "Gender", "Class",
                                              "Sponsored", "Company", "Score 1", "Score 2", "Score 3", "Score 4"};

// The accented letters above in the single-byte code pages, written out by hand so the
// test does not lean on the conversion it checks.
const std::map<std::string, char> kWestern = {{"\xC3\xB4", '\xF4'}, {"\xC3\xA9", '\xE9'}, {"\xC3\xA8", '\xE8'},
                                              {"\xC3\xBC", '\xFC'}, {"\xC3\x9F", '\xDF'}, {"\xC3\xAB", '\xEB'}};
// Both tables need an entry for each accented letter in kRows, since Encoded looks them up with
// at().
const std::map<std::string, char> kCp437 = {{"\xC3\xB4", '\x93'}, {"\xC3\xA9", '\x82'}, {"\xC3\xA8", '\x8A'},
                                            {"\xC3\xBC", '\x81'}, {"\xC3\x9F", '\xE1'}, {"\xC3\xAB", '\x89'}};

// Turns UTF-8 into a single-byte code page by copying ASCII bytes and replacing each two-byte
// sequence with its table entry. With kWestern the six bytes 43 C3 B4 74 C3 A9 become the four
// bytes 43 F4 74 E9. Longer sequences are not handled, so the test rows must keep to letters of
// two bytes.
std::string Encoded(const std::string& utf8, const std::map<std::string, char>* table) {
  if (table == nullptr) return utf8;
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    // Where char is signed, 0xC3 is a negative number and would never reach 0x80 without the cast.
    if (static_cast<unsigned char>(utf8[i]) >= 0x80) {
      // A letter absent from the table makes at() throw, which fails the test instead of putting a
      // wrong byte into the file.
      out += table->at(utf8.substr(i, 2));
      i += 2;
    } else {
      out += utf8[i++];
    }
  }
  return out;
}

// Filled by position in the tests, so the order of the members matters, above all that of the four
// flags: false, true, true, false means no mark, CRLF, the form's header and no empty last line.
struct FileForm {
  // Shown in the trace when a form fails; left empty where a test uses a single file.
  std::string name;
  char delimiter;
  const std::map<std::string, char>* table;  // null: UTF-8
  std::vector<std::string> options;          // for import
  bool bom, crlf, form_header, empty_last_line;
};

// The file a spreadsheet would save: every field with a separator, a quote or a comma
// quoted, quotes doubled.
std::string SavedFile(const FileForm& form) {
  // The mark is put in as raw UTF-8 bytes and does not go through Encoded, so it belongs only with
  // a null table.
  std::string file = form.bom ? "\xEF\xBB\xBF" : "";
  const std::string end = form.crlf ? "\r\n" : "\n";
  auto add = [&](const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0) file += form.delimiter;
      // Encoding comes before the search for quotes and separators; these are ASCII, which Encoded
      // leaves alone, so the order does not change which fields get quoted.
      const std::string f = Encoded(fields[i], form.table);
      // Looks for all three separators whatever the form's own is, so a field with a comma is
      // quoted in a semicolon file too.
      if (f.find_first_of(",;\t\"") == std::string::npos) {
        file += f;
        continue;
      }
      file += '"';
      // Each quote inside becomes two: 12 "Vieux" Moulin;3, est is written as "12 ""Vieux""
      // Moulin;3, est".
      for (const char c : f) file += c == '"' ? std::string("\"\"") : std::string(1, c);
      file += '"';
    }
    file += end;
  };
  add(form.form_header ? kFormHeader : kOurHeader);
  for (const auto& row : kRows) add(row);
  // A line end with nothing before it makes a blank last line, which import must neither add nor
  // refuse: the count expected in ImportedAndExported stays at three.
  if (form.empty_last_line) file += end;
  return file;
}

// The export of a fresh fileblock after importing the file.
std::string ImportedAndExported(const std::string& file, const std::vector<std::string>& options) {
  // A new folder for each call, so no name is taken by an earlier import and the export shows this
  // file's records alone.
  ToolDirectory dir;
  dir.Write("in.csv", file);
  // EXPECT and not ASSERT in this function, because a failed ASSERT returns without a value and so
  // needs a void function.
  EXPECT_EQ(dir.Run({"create"}).code, kExitOk);
  std::vector<std::string> args = {"import", "in.csv"};
  args.insert(args.end(), options.begin(), options.end());
  const auto imported = dir.Run(args);
  EXPECT_EQ(imported.code, kExitOk) << imported.err;
  // The message is compared whole, so this helper serves only files with exactly three
  // participants that are all accepted.
  EXPECT_EQ(imported.out, "import in.csv: 3 added, 0 refused\n") << imported.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  // Exported without options whatever the form of the input, so that results of different forms
  // can be compared as text.
  return dir.Run({"export"}).out;
}

// The plain file is imported and exported first, and its result is the measure for all the other
// forms. Checking its rows and one known line keeps the comparison from passing on exports that
// are equal but wrong.
TEST(SpreadsheetFiles, EveryFormASpreadsheetSavesGivesTheRecordsOfThePlainFile) {
  const FileForm plain = {"plain UTF-8, comma, LF", ',', nullptr, {}, false, false, false, false};
  const std::string want = ImportedAndExported(SavedFile(plain), {});
  // The header and three participants.
  ASSERT_EQ(testing::CsvRows(want).size(), 4u) << want;
  // The form makes names capitals over code page 437, which has É but no Ô or È.
  EXPECT_NE(want.find("COT\xC3\x89,H\xC3\x89LENE,\"12 \"\"VIEUX\"\" MOULIN;3, EST\""),
            std::string::npos) << want;

  const std::vector<std::string> cp1252 = {"--encoding", "cp1252"};
  // Only the last form names its delimiter; for the others import has to find the semicolon, tab
  // or comma by itself. The Latin-1 form can share kWestern because Latin-1 and Windows-1252
  // differ only in the bytes 0x80 to 0x9F, and none of these letters lies there.
  const FileForm forms[] = {
      {"semicolon, CRLF", ';', nullptr, {}, false, true, false, false},
      {"tab, LF", '\t', nullptr, {}, false, false, false, false},
      {"UTF-8 with BOM, CRLF, empty last line", ',', nullptr, {}, true, true, false, true},
      {"the form's words as header", ',', nullptr, {}, false, true, true, false},
      {"Windows-1252, semicolon, CRLF, form header", ';', &kWestern, cp1252, false, true, true, true},
      {"Windows-1252, comma, LF", ',', &kWestern, cp1252, false, false, false, false},
      {"Latin-1, tab", '\t', &kWestern, {"--encoding", "latin1"}, false, true, false, false},
      {"code page 437, comma", ',', &kCp437, {"--encoding", "cp437"}, false, true, false, false},
      {"semicolon given, not found", ';', nullptr, {"--delimiter", ";"}, false, false, false, false},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.name);
    EXPECT_EQ(ImportedAndExported(SavedFile(form), form.options), want);
  }
}

TEST(SpreadsheetFiles, ANonUtf8FileIsRefusedWithTheEncodingToGive) {
  ToolDirectory dir;
  dir.Write("in.csv", SavedFile({"", ';', &kWestern, {}, false, true, true, false}));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  const auto run = dir.Run({"import", "in.csv"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_NE(run.err.find("in.csv is not UTF-8 (line 2, byte 2: \"C\\xF4t\\xE9;H\\xE9l\\xE8ne;"), std::string::npos)
      << run.err;
  EXPECT_EQ(testing::Count(run.err, "\n"), 1) << "one message: " << run.err;
  EXPECT_EQ(testing::Count(run.err, "--encoding cp1252"), 1) << run.err;
  // One row is the header alone, so the refusal left no participant behind.
  EXPECT_EQ(testing::CsvRows(dir.Run({"export"}).out).size(), 1u) << "nothing imported";
  // A UTF-8 file read as Windows-1252 would give wrong letters: its byte order mark says so.
  dir.Write("bom.csv", SavedFile({"", ',', nullptr, {}, true, true, false, false}));
  const auto wrong = dir.Run({"import", "bom.csv", "--encoding", "cp1252"});
  EXPECT_EQ(wrong.code, kExitFailed);
  EXPECT_NE(wrong.err.find("begins with a UTF-8 byte order mark: it is UTF-8"), std::string::npos) << wrong.err;
  // A byte Windows-1252 leaves undefined.
  dir.Write("odd.csv", "last_name,first_name\nA\x81" "B,C\n");
  // The bad byte follows the A, so it is byte 2 of its line, and the message is expected to name
  // the column as well.
  const auto odd = dir.Run({"import", "odd.csv", "--encoding", "cp1252"});
  EXPECT_NE(odd.err.find("line 2, column last_name: the byte 0x81 at byte 2 stands for no character in Windows-1252"),
            std::string::npos) << odd.err;
}

// Writes the same fileblock in each form, imports that file into a fresh folder and compares a
// plain export from there with the plain export from here.
TEST(SpreadsheetFiles, ExportForSpreadsheetsReadsBackToTheSameRecords) {
  ToolDirectory dir;
  dir.Write("in.csv", SavedFile({"", ',', nullptr, {}, false, false, false, false}));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  const std::string plain = dir.Run({"export"}).out;

  // No import_options name a delimiter, so the way back also depends on import finding the one
  // that export wrote.
  struct Case {
    std::vector<std::string> export_options, import_options;
    std::string starts_with;
  };
  const Case cases[] = {
      {{"--bom"}, {}, "\xEF\xBB\xBFlast_name,first_name,"},
      {{"--delimiter", ";"}, {}, "last_name;first_name;"},
      {{"--delimiter", "tab", "--bom"}, {}, "\xEF\xBB\xBFlast_name\tfirst_name\t"},
      {{"--encoding", "cp1252", "--delimiter", ";"}, {"--encoding", "cp1252"}, "last_name;"},
      {{"--encoding", "latin1"}, {"--encoding", "latin1"}, "last_name,"},
      {{"--encoding", "cp437"}, {"--encoding", "cp437"}, "last_name,"},
  };
  for (const auto& c : cases) {
    // Takes export_options[0] unchecked, so each case needs at least one export option.
    SCOPED_TRACE(c.export_options[0] + " " + (c.export_options.size() > 1 ? c.export_options[1] : ""));
    std::vector<std::string> args = {"export", "out.csv"};
    args.insert(args.end(), c.export_options.begin(), c.export_options.end());
    ASSERT_EQ(dir.Run(args).code, kExitOk);
    const std::string written = dir.Read("out.csv");
    EXPECT_TRUE(written.starts_with(c.starts_with)) << written.substr(0, 40);
    // Files written with these options end their last line with CRLF, also where neither a mark
    // nor a delimiter was asked for.
    EXPECT_TRUE(written.ends_with("\r\n"));
    // The text looked for holds a semicolon and 0xC9 for É, so it fits only the case that exports
    // with both cp1252 and ";".
    if (c.import_options == std::vector<std::string>{"--encoding", "cp1252"}) {
      EXPECT_NE(written.find("COT\xC9;H\xC9LENE"), std::string::npos) << "COTÉ, HÉLENE in Windows-1252";
    }
    EXPECT_EQ(ImportedAndExported(written, c.import_options), plain);
  }
}

TEST(SpreadsheetFiles, CellsThatLookLikeFormulasAreWrittenAsTheyAreUnlessSpreadsheetSafeIsAsked) {
  ToolDirectory dir;
  // One address for each leading character that is to be marked (=, -, @ and +), and a last one
  // beginning with a digit, which must stay as it is.
  dir.Write("in.csv", "last_name,first_name,address\nAdams,Amy,\"=HYPERLINK(\"\"x\"\")\"\nBaker,Ben,-12 Main\n"
                      "Cole,Cy,@SUM(A1)\nDunn,Di,+1 Main\nEast,Ed,1 Main\n");
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  const std::string plain = dir.Run({"export"}).out;
  EXPECT_NE(plain.find("ADAMS,AMY,\"=HYPERLINK(\"\"X\"\")\","), std::string::npos) << plain;
  const auto safe = dir.Run({"export", "--spreadsheet-safe", "--delimiter", ";"});
  EXPECT_EQ(safe.code, kExitOk) << safe.err;
  // A marked cell gets an apostrophe in front and is put in quotes even where it holds no
  // separator, as in "'-12 MAIN"; 1 MAIN gets neither.
  for (const char* cell : {"ADAMS;AMY;\"'=HYPERLINK(\"\"X\"\")\";", "BAKER;BEN;\"'-12 MAIN\";", "COLE;CY;\"'@SUM(A1)\";",
                           "DUNN;DI;\"'+1 MAIN\";", "EAST;ED;1 MAIN;"}) {
    EXPECT_NE(safe.out.find(cell), std::string::npos) << cell << "\n" << safe.out;
  }
  // The plain export reads back to the same records; that is why the mark is not the default.
  ToolDirectory again;
  again.Write("back.csv", plain);
  ASSERT_EQ(again.Run({"create"}).code, kExitOk);
  ASSERT_EQ(again.Run({"import", "back.csv"}).code, kExitOk);
  EXPECT_EQ(again.Run({"export"}).out, plain);
}

TEST(SpreadsheetFiles, ParticipantsTheEncodingCannotHoldAreEachNamedAndNothingIsWritten) {
  ToolDirectory dir;
  // ░ (code page 437 0xB0) has no Windows-1252 form; 25 participants have one, among others.
  std::string file = "last_name,first_name,address\nAbel,Ann,\n";
  // Gives first names Aa to Ay, 25 different ones, so that none is refused as already taken. Abel
  // comes before them, which makes the first of these record 2.
  for (int i = 0; i < 25; ++i) file += "Smith,A" + std::string(1, static_cast<char>('a' + i)) + ",\xE2\x96\x91 wall\n";
  dir.Write("in.csv", file + "Zola,Zoe,\n");
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  // An output file that is already there, to see that a failed export does not empty or replace
  // it.
  dir.Write("out.csv", "the old file\n");
  const auto run = dir.Run({"export", "out.csv", "--encoding", "cp1252"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_NE(run.err.find("archery-tool: record 2 (SMITH, AA), column address: \"\xE2\x96\x91\" has no Windows-1252 "
                         "form\n"),
            std::string::npos) << run.err;
  // Only the first twenty are named, Aa to At, and the other five are counted: 25 - 20 gives the
  // "and 5 more" below.
  EXPECT_EQ(testing::Count(run.err, "archery-tool: record "), 20) << run.err;
  EXPECT_NE(run.err.find("(SMITH, AT), column address"), std::string::npos) << "the twentieth is named";
  EXPECT_NE(run.err.find("  and 5 more\narchery-tool: 25 participants cannot be written in Windows-1252; nothing "
                         "written (" + dir.path() + "/out.csv is left as it was). UTF-8, the default, holds every "
                         "character.\n"),
            std::string::npos) << run.err;
  EXPECT_EQ(dir.Read("out.csv"), "the old file\n");
  // To the standard output too, not a row.
  const auto to_stdout = dir.Run({"export", "--encoding", "cp1252"});
  EXPECT_EQ(to_stdout.code, kExitFailed);
  // Rows before the first bad one, such as Abel's, must not come out either, so the whole export
  // has to be checked before any of it is written.
  EXPECT_EQ(to_stdout.out, "");
  EXPECT_NE(to_stdout.err.find("25 participants cannot be written in Windows-1252; nothing written. UTF-8"),
            std::string::npos) << to_stdout.err;
  // The stream is good only if the file can be opened, so this expects that the failed export left
  // no partial file beside the old one.
  EXPECT_FALSE(std::ifstream(dir.File("out.csv.partial")).good());
  EXPECT_EQ(dir.Run({"export", "out.csv", "--bom", "--encoding", "latin1"}).code, kExitFailed);
}

TEST(SpreadsheetFiles, SkipExistingPassesOverTakenNamesQuietlyAndCountsThem) {
  ToolDirectory dir;
  dir.Write("half.csv", SampleParticipantFile(0, 50));
  // Holds the 50 participants of half.csv and 70 more, which gives the two counts expected below.
  dir.Write("all.csv", SampleParticipantFile(0, 120));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "half.csv"}).code, kExitOk);
  const auto again = dir.Run({"import", "all.csv", "--skip-existing"});
  EXPECT_EQ(again.code, kExitOk) << again.err;
  EXPECT_EQ(again.out, "import all.csv: 70 added, 50 already in the fileblock, 0 refused\n");
  EXPECT_EQ(again.err, "");
  // Compares the rows with those expected for all 120, so a participant passed over must be
  // neither doubled nor lost; an empty string means no difference.
  EXPECT_EQ(testing::FirstDifference(testing::CsvRows(dir.Run({"export"}).out), testing::ExpectedExport(0, 120)),
            "");
  // Without it the taken names are refused, as before.
  const auto plain = dir.Run({"import", "half.csv"});
  // Refused rows give kExitFindings, unlike a file that cannot be read in its encoding, which
  // gives kExitFailed.
  EXPECT_EQ(plain.code, kExitFindings);
  EXPECT_EQ(plain.out, "import half.csv: 0 added, 50 refused\n");
}

}  // namespace
}  // namespace tool
