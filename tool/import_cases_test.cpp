// What import makes of the files a club secretary's spreadsheet gives it: one case a
// row, each with its exit status, its summary, the words that must stand on the error
// output and the participants it leaves.
#include <gtest/gtest.h>

#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

// Runs the import command over a table of CSV inputs and compares what the user is told with what
// the fileblock keeps. Each case has a directory of its own, where a fileblock is created, the
// input is written and import runs once. An export then shows which participants stayed, after a
// stopped import as well, and a check must still pass. The expected strings repeat the command's
// wording, so a message changed there has to be changed here too.
struct ImportCase {
  std::string name;
  std::string file;
  std::vector<std::string> options;
  // kExitFindings means the import reached the end with rows refused; kExitFailed means it
  // stopped, at the header, at the encoding check or part-way through the rows.
  int code;
  // Compared whole. It is empty when the import stops before its columns are known, since the
  // summary is written only after a usable header.
  std::string summary;                // the standard output ("" when none)
  std::vector<std::string> messages;  // each stands on the error output
  // In the export's order, not the file's: Doe, Roe, Lee go in and DOE, LEE, ROE are expected.
  std::vector<std::string> exported;  // the export's rows after it, without the header
  // Import cannot search a stream for bad bytes beforehand, so rows ahead of the fault stay in,
  // where the same fault in a named file leaves nothing added.
  bool from_stdin = false;            // the file comes on the standard input ("-")
  // Catches messages nobody expected, which the search for known ones would miss; 0 demands
  // silence.
  int error_lines = -1;               // when not -1: the error output has this many lines
};

// Takes the cells for last name, first name and city, so a row needs at least four. An empty city
// leaves the comma at the end, as in "DOE,JANE,".
std::string LastAndFirst(const std::vector<std::string>& row) { return row[0] + "," + row[1] + "," + row[3]; }

TEST(ImportCases, EachFileGivesItsOutcomeAndItsMessages) {
  // 23 characters, 8 more than the field's 15. The expected messages spell out both numbers and
  // the cut form, so another name here means changing those as well.
  const std::string kLong = "Bartholomew-Smithersons";
  // Literals are split after some hex escapes because an escape takes in every hex digit that
  // follows: "\xE9bec" would be one escape. The large cases depend on exact lengths. The header
  // with its line end is 21 bytes; 2^20 - 25 line ends and "Ren" bring that to 2^20 - 1, so the
  // two bytes of the accented letter fall on either side of the 1 MiB mark. Changing the header
  // moves them off it.
  const std::vector<ImportCase> cases = {
      {"columns no field takes are left out, and said so once",
       "Last Name,First Name,E-mail,City,Notes,\r\nDoe,Jane,jane@example.org,Regina,likes the wand,\r\n"
       "Roe,Rick,,Moose Jaw,,\r\n",
       {}, kExitOk, "import in.csv: 2 added, 0 refused\n",
       {"in.csv: columns left out: E-mail, Notes, field 6 (no name) (no field of the participant takes them)\n"},
       {"DOE,JANE,REGINA", "ROE,RICK,MOOSE JAW"}, false, 1},
      {"a misspelt field stops the import",
       "Last Name,Frist Name\r\nDoe,Jane\r\n", {}, kExitFailed, "",
       {"in.csv: line 1: the header names a column \"Frist Name\" (field 2), close to the field first_name "
        "(First Name): name it so if it is that field"},
       {}},
      {"a part of a field's name stops it too",
       "Last Name,First Name,Phone\r\nDoe,Jane,306 555 1234\r\n", {}, kExitFailed, "",
       {"a column \"Phone\" (field 3), close to the field telephone"}, {}},
      {"a field named twice stops it",
       "Last Name,First Name,City,Town,city\r\nDoe,Jane,A,B,C\r\n", {}, kExitFailed, "",
       {"the header names the column city twice (fields 3 and 5)"}, {}},
      {"a file not UTF-8 stops before anything is written, with one message",
       "Last Name,First Name,City\r\nDoe,Jane,Regina\r\nRen\xE9,Marie,Qu\xE9" "bec\r\n", {}, kExitFailed, "",
       {"in.csv is not UTF-8 (line 3, byte 4: \"Ren\\xE9,Marie,Qu\\xE9" "bec\", which as Windows-1252 reads "
        "\"Ren\xC3\xA9,Marie,Qu\xC3\xA9" "bec\"); nothing was changed.",
        "is read with --encoding cp1252"},
       {}, false, 1},
      {"the same file with its encoding given",
       "Last Name,First Name,City\r\nDoe,Jane,Regina\r\nRen\xE9,Marie,Qu\xE9" "bec\r\n", {"--encoding", "cp1252"},
       kExitOk, "import in.csv: 2 added, 0 refused\n", {}, {"DOE,JANE,REGINA", "REN\xC3\x89,MARIE,QU\xC3\x89" "BEC"},
       false, 0},
      {"the first such bytes far into a file, past a read's end, named by their line",
       "Last Name,First Name\n" + std::string(1 << 20, '\n') + "Doe,Jane\nM\xFC" "ller,Hans\n", {}, kExitFailed, "",
       {"in.csv is not UTF-8 (line " + std::to_string((1 << 20) + 3) + ", byte 2: \"M\\xFCller,Hans\""}, {}},
      {"a letter whose bytes a read's end cuts in two is UTF-8 all the same",
       "Last Name,First Name\n" + std::string((1 << 20) - 25, '\n') + "Ren\xC3\xA9,Marie\n", {}, kExitOk,
       "import in.csv: 1 added, 0 refused\n", {}, {"REN\xC3\x89,MARIE,"}, false, 0},
      {"on the standard input the rows before it stay, and it stops there",
       "Last Name,First Name,City\r\nDoe,Jane,Regina\r\nRen\xE9,Marie,Qu\xE9" "bec\r\nRoe,Rick,\r\n", {}, kExitFailed,
       "import -: 1 added, 1 refused\n",
       {"the standard input is not UTF-8 (line 3, column last_name: \"Ren\\xE9\", which as Windows-1252 reads "
        "\"Ren\xC3\xA9\"). Stopped here: the rows before line 3 were added, the rest was not read (with "
        "--skip-existing an import goes on from there)."},
       {"DOE,JANE,REGINA"}, true, 1},
      {"a name longer than its field leaves its row out",
       "Last Name,First Name\r\n" + kLong + ",Ann\r\nDoe,Jane\r\n", {}, kExitFindings,
       "import in.csv: 1 added, 1 refused\n",
       {"line 2, column last_name: \"" + kLong + "\" is 23 characters long; the field holds 15; the row was "
        "left out (--cut-long cuts such a cell to the field)\n"},
       {"DOE,JANE,"}},
      {"with --cut-long it is cut as the form keeps it, and each cut told",
       "Last Name,First Name,City\r\n" + kLong + ",Ann,Saint-Jean-sur-Richelieu\r\nDoe,Jane,\r\n", {"--cut-long"},
       kExitOk, "import in.csv: 2 added, 0 refused\n",
       {"line 2, column last_name: \"" + kLong + "\" is 23 characters long, cut to the 15 the field holds: "
        "\"BARTHOLOMEW-SMI\"\n",
        "line 2, column city: \"Saint-Jean-sur-Richelieu\" is 24 characters long, cut to the 15 the field holds: "
        "\"SAINT-JEAN-SUR-\"\n"},
       {"BARTHOLOMEW-SMI,ANN,SAINT-JEAN-SUR-", "DOE,JANE,"}, false, 2},
      {"no-break spaces are blanks, trimmed at the ends",
       "Last Name,First Name,City\r\n\xC2\xA0" "Doe\xC2\xA0,Anne\xC2\xA0Marie,Swift\xC2\xA0" "Current\r\n", {},
       kExitOk, "import in.csv: 1 added, 0 refused\n", {}, {"DOE,ANNE MARIE,SWIFT CURRENT"}, false, 0},
      {"a name an earlier row took is told after the other refusals, in line order (one bulk load finds them "
       "at its end)",
       "Last Name,First Name,Score 1\r\nDoe,Jane,1\r\nRoe,Rick,2\r\nDoe,Jane,3\r\nPoe,Ann,600\r\nroe,rick,4\r\nLee,Ty,5\r\n",
       {}, kExitFindings, "import in.csv: 3 added, 3 refused\n",
       {"line 5, column score1: \"600\": Number is out of range. A score lies between 0 and 500.\n"
        "line 4, columns last_name and first_name: DOE, JANE is in the fileblock already. The name already exists.\n"
        "line 6, columns last_name and first_name: ROE, RICK is in the fileblock already. The name already exists.\n"},
       {"DOE,JANE,", "LEE,TY,", "ROE,RICK,"}, false, 3},
      {"with --skip-existing such rows are passed over and counted",
       "Last Name,First Name\r\nDoe,Jane\r\nRoe,Rick\r\nDoe,Jane\r\nroe,rick\r\nLee,Ty\r\n", {"--skip-existing"},
       kExitOk, "import in.csv: 3 added, 2 already in the fileblock, 0 refused\n", {},
       {"DOE,JANE,", "LEE,TY,", "ROE,RICK,"}, false, 0},
      {"an invisible character is shown by its code point",
       "Last Name,First Name\r\nSmith\xE2\x80\x8B,Ann\r\n", {}, kExitFindings, "import in.csv: 0 added, 1 refused\n",
       {"line 2, column last_name: \"Smith\\u200B\": \"\\u200B\" (U+200B) has no code page 437 form\n"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolDirectory dir;
    // Import opens a fileblock that exists already, so this comes first. A failure here ends the
    // whole test, while the EXPECT lines below let the remaining cases run.
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    dir.Write("in.csv", c.file);
    std::vector<std::string> args = {"import", c.from_stdin ? "-" : "in.csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // A case reading a named file gets an empty standard input.
    const auto run = dir.Run(args, c.from_stdin ? c.file : "");
    EXPECT_EQ(run.code, c.code) << run.err;
    EXPECT_EQ(run.out, c.summary) << run.err;
    for (const auto& message : c.messages) EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    if (c.error_lines >= 0) {
      EXPECT_EQ(testing::Count(run.err, "\n"), c.error_lines) << run.err;
    }
    std::vector<std::string> exported;
    const auto rows = testing::CsvRows(dir.Run({"export"}).out);
    // Starts at 1 to pass over the header row; an import that added nothing leaves the list empty.
    for (std::size_t i = 1; i < rows.size(); ++i) exported.push_back(LastAndFirst(rows[i]));
    EXPECT_EQ(exported, c.exported);
    // Expected to succeed whatever the import returned: a refused row or a stop must not leave
    // records and indexes at odds.
    EXPECT_EQ(dir.Run({"check"}).code, kExitOk);
  }
}

}  // namespace
}  // namespace tool
