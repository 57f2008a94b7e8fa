// Tests of the commands that publish: results (web page, CSV, text) and print (the F8
// lists). The lines of the lists are compared with the club program's own output in
// app/print_parity_test.cpp; the pages' contents in participant/results_writers_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "participant/club_lock.h"
#include "participant/club_name.h"
#include "testing/fault_files.h"
#include "tool/command_line.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

// Checks results and print from their arguments to their exit codes, streams and files. Words
// feeds the parser directly, while the other tests run whole commands through ToolDirectory, where
// create must come before import, and import before anything can be ranked or listed. PublishTest
// gives each of its tests the same six participants, five of them with a total above 0. The tests
// after it build their own fileblock to show an empty one, failing reads, a removed record and a
// held lock.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(PublishArguments, ResultsAndPrintTakeTheirOptionsAndRefuseOthers) {
  std::string error;
  // Words splits at blanks and knows no quotes, so each value is a single word. Both ways of
  // giving a value are covered: after a blank and after an equals sign.
  auto parsed = ParseArguments(Words("results -o r.html --format csv --title Cup --date=Sunday"), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->command_name(), "results");
  EXPECT_EQ(parsed->output, "r.html");
  EXPECT_EQ(parsed->format, "csv");
  EXPECT_EQ(parsed->title, "Cup");
  EXPECT_EQ(parsed->date, "Sunday");
  // The same variable takes a fresh result, so these values are the defaults and not what the line
  // before had set.
  parsed = ParseArguments(Words("results"), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->format, "html");
  EXPECT_EQ(parsed->title, "Results");
  EXPECT_EQ(parsed->date, "") << "today's, found when the page is made";

  // The letters are taken in either case and may stand on both sides of options. The final "as"
  // also shows that --utf8 does not swallow the word after it.
  parsed = ParseArguments(Words("print ml aa -o out.prn --utf8 as"), error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->command_name(), "print");
  EXPECT_EQ(parsed->lists, (std::vector<std::string>{"ML", "AA", "AS"}));
  EXPECT_EQ(parsed->output, "out.prn");
  EXPECT_TRUE(parsed->utf8);

  // The expected texts lack the "archery-tool: " that starts the program's messages, because the
  // parser only fills in the error string.
  struct Refused {
    const char* line;
    const char* error;
  } refused[] = {
      {"print", "print needs the letters of a list (C, LL, ..., AS); see archery-tool print --help"},
      {"print LA", "\"LA\" names no list; the lists are C, LL, LU, JL, JU, JB, ML, MU, MB, MH, AA, AC, AS; "
                   "see archery-tool print --help"},
      {"print C --format csv", "unknown option --format for print; see archery-tool print --help"},
      {"print C --utf8=yes", "--utf8 takes no value; see archery-tool print --help"},
      {"results --format pdf", "--format takes html, csv or text, not \"pdf\"; see archery-tool results --help"},
      {"results --utf8", "unknown option --utf8 for results; see archery-tool results --help"},
      {"results -o", "-o needs a value; see archery-tool results --help"},
      {"results extra", "unexpected argument \"extra\"; see archery-tool results --help"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(ParseArguments(Words(r.line), error)) << r.line;
    // One error string serves all the rows, so a refusal that left it unchanged would show the
    // text of the row before and fail here.
    EXPECT_EQ(error, r.error) << r.line;
  }
}

// A small club through import, as an operator would type it.
class PublishTest : public ::testing::Test {
 protected:
  // The rows are chosen for the ranking: Jones and Brown tie at 4 x 325 = 1300 and stand in
  // reverse order of name, Zed has a total of 0, and the umlauts tell the encodings apart. kExitOk
  // from import means that no row was refused.
  void SetUp() override {
    ASSERT_EQ(dir_.Run({"create"}).code, kExitOk);
    dir_.Write("in.csv",
               "last_name,first_name,home_club,category,class,score1,score2,score3,score4\n"
               "Baker,Ben,Bramblewood Fletchers,CADET,BAREBOW,50,0,0,0\n"  // what a new form starts with
               "Smith,Mary,Bramblewood Fletchers,LADIES,LIMITED,430,430,430,430\n"
               "Jones,Susan,Quinte Archers,LADIES,LIMITED,325,325,325,325\n"
               "Brown,Linda,Rideau Bowmen,LADIES,LIMITED,325,325,325,325\n"
               "M\xC3\xBCller,J\xC3\xBCrgen,M\xC3\xBCnster,MEN,UNLIMITED,400,410,420,430\n"
               "Zed,Zero,Limestone,MEN,LIMITED,0,0,0,0\n");
    ASSERT_EQ(dir_.Run({"import", "in.csv"}).code, kExitOk);
  }

  // GoogleTest makes a new fixture object for each test, so a club.conf or an extra import in one
  // test does not reach the next.
  ToolDirectory dir_;
};

TEST_F(PublishTest, ResultsGoToTheOutputOrAFileInEachFormat) {
  const auto csv = dir_.Run({"results", "--format", "csv"});
  EXPECT_EQ(csv.code, kExitOk) << csv.err;
  // Smith leads with 4 x 430 = 1720. Brown and Jones share place 2 and come in order of name, not
  // of import. Zed is missing because a total of 0 is not ranked, which leaves 1 + 3 + 1 = 5
  // participants in 3 tables.
  EXPECT_EQ(csv.out,
            "category,class,place,last_name,first_name,home_club,score1,score2,score3,score4,total\r\n"
            "CADET,BAREBOW,1,BAKER,BEN,BRAMBLEWOOD FLETCHERS,50,0,0,0,50\r\n"
            "LADIES,LIMITED,1,SMITH,MARY,BRAMBLEWOOD FLETCHERS,430,430,430,430,1720\r\n"
            "LADIES,LIMITED,2,BROWN,LINDA,RIDEAU BOWMEN,325,325,325,325,1300\r\n"
            "LADIES,LIMITED,2,JONES,SUSAN,QUINTE ARCHERS,325,325,325,325,1300\r\n"
            "MEN,UNLIMITED,1,M\xC3\x9CLLER,J\xC3\x9CRGEN,M\xC3\x9CNSTER,400,410,420,430,1660\r\n");
  // The CSV fills the standard output, so the summary goes to the error stream; with -o below it
  // moves to the standard output.
  EXPECT_EQ(csv.err, "results: 5 participants ranked in 3 tables\n");
  const auto all = dir_.Run({"results", "--format", "csv", "--all-columns"});
  EXPECT_EQ(all.code, kExitOk) << all.err;
  EXPECT_TRUE(all.out.starts_with(
      "category,class,place,last_name,first_name,address,city,province,postal_code,telephone,home_club,"
      "sponsored,company,score1,score2,score3,score4,total\r\n"
      "CADET,BAREBOW,1,BAKER,BEN,,,,,,BRAMBLEWOOD FLETCHERS,N,,50,0,0,0,50\r\n"))
      << all.out;
  // Without --format the format is html, which does not take this option.
  const auto refused = dir_.Run({"results", "--all-columns"});
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            "archery-tool: --bom, --delimiter, --encoding, --spreadsheet-safe and --all-columns go with --format csv "
            "(the page and the text carry the published columns only); see archery-tool results --help\n");

  // The club's name where it is set; title and date as given.
  dir_.Write("club.conf", "name = Bramblewood Fletchers & Friends\n");
  // The text carries the ampersand of the club's name as it is, while the page below must escape
  // it as &amp;.
  const auto text = dir_.Run({"results", "--format", "text", "--title", "Autumn Shoot", "--date", "18 October"});
  EXPECT_EQ(text.code, kExitOk) << text.err;
  EXPECT_TRUE(text.out.starts_with("Bramblewood Fletchers & Friends\nAutumn Shoot\n18 October\n\n"
                                   "Cadet Barebow (1), Ladies Limited (3), Men Unlimited (1)\n"))
      << text.out;

  const auto html = dir_.Run({"results", "-o", "results.html", "--date", "18 October"});
  EXPECT_EQ(html.code, kExitOk) << html.err;
  EXPECT_EQ(html.out, "results: 5 participants ranked in 3 tables written to results.html\n");
  const std::string page = dir_.Read("results.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 100);
  EXPECT_NE(page.find("<p class=\"club\">Bramblewood Fletchers &amp; Friends</p>\n<h1>Results</h1>\n"
                      "<p class=\"date\">18 October</p>"),
            std::string::npos);
  EXPECT_NE(page.find("<a href=\"#cadet-barebow\">Cadet Barebow</a>"), std::string::npos);
  // No partial file may stay beside the finished page.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("results.html.partial")));
}

TEST_F(PublishTest, ResultsCsvTakesTheSeparatorEncodingMarkAndSpreadsheetSafetyOfExport) {
  const auto plain = dir_.Run({"results", "--format", "csv"});
  ASSERT_EQ(plain.code, kExitOk) << plain.err;
  const auto western = dir_.Run({"results", "--format", "csv", "--delimiter", "semicolon", "--encoding", "cp1252"});
  EXPECT_EQ(western.code, kExitOk) << western.err;
  // In Windows-1252 the letter \xDC is a single byte, where UTF-8 takes two.
  EXPECT_NE(western.out.find("MEN;UNLIMITED;1;M\xDC" "LLER;J\xDC" "RGEN;M\xDC" "NSTER;400;410;420;430;1660\r\n"),
            std::string::npos) << western.out;
  std::string semicolons = plain.out;
  // No field holds a comma, so this changes separators only and keeps the length. The 3 bytes of
  // difference below are then the three umlauts of Müller's row.
  std::replace(semicolons.begin(), semicolons.end(), ',', ';');
  EXPECT_EQ(western.out.size(), semicolons.size() - 3) << "the same rows, each \xC3\x9C one byte";
  // r.csv stays in place on purpose: the refused run at the end of this test must leave exactly
  // these bytes.
  const auto marked = dir_.Run({"results", "--format", "csv", "--bom", "-o", "r.csv"});
  EXPECT_EQ(marked.code, kExitOk) << marked.err;
  EXPECT_EQ(dir_.Read("r.csv"), "\xEF\xBB\xBF" + plain.out);

  // A cell a spreadsheet would run as a formula, written as it is unless asked (an
  // address: in the CSV of every column only).
  dir_.Write("formula.csv", "last_name,first_name,address,category,class,score1\nAdams,Amy,=1+2,MEN,LIMITED,100\n");
  ASSERT_EQ(dir_.Run({"import", "formula.csv"}).code, kExitOk);
  // Without the option the cell is written unchanged; with it, the cell gets a leading apostrophe
  // and quotes, so a spreadsheet takes it as text.
  EXPECT_NE(dir_.Run({"results", "--format", "csv", "--all-columns"}).out.find(",ADAMS,AMY,=1+2,"), std::string::npos);
  EXPECT_NE(dir_.Run({"results", "--format", "csv", "--all-columns", "--spreadsheet-safe"})
                .out.find(",ADAMS,AMY,\"'=1+2\","),
            std::string::npos);
  // The published columns have no address, so the formula cannot appear even without the option.
  EXPECT_EQ(dir_.Run({"results", "--format", "csv"}).out.find("=1+2"), std::string::npos);

  // What only CSV takes, and what the encoding cannot hold: refused, nothing written.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"results", "--bom"}, {"results", "--format", "text", "--delimiter", ";"},
           {"results", "--encoding", "cp1252", "-o", "r.html"}, {"results", "--spreadsheet-safe"}}) {
    const auto refused = dir_.Run(args);
    EXPECT_EQ(refused.code, kExitFailed);
    // Html, whether by default or with a file named, and text are refused alike: the format
    // decides, not where the output goes.
    EXPECT_NE(refused.err.find("go with --format csv"), std::string::npos) << refused.err;
  }
  // Format csv alone is not enough: a byte order mark is refused together with latin1.
  EXPECT_EQ(dir_.Run({"results", "--format", "csv", "--bom", "--encoding", "latin1"}).code, kExitFailed);
  // The address is a shade character that code page 437 has and Windows-1252 lacks, so it can be
  // imported but not exported in that encoding.
  dir_.Write("wall.csv", "last_name,first_name,address,category,class,score1\nWall,Walt,\xE2\x96\x91,MEN,LIMITED,9\n");
  ASSERT_EQ(dir_.Run({"import", "wall.csv"}).code, kExitOk);
  // The address is not published: only the CSV of every column must hold it.
  EXPECT_EQ(dir_.Run({"results", "--format", "csv", "--encoding", "cp1252"}).code, kExitOk);
  // One cell that cannot be converted stops the whole output, and the message names the
  // participant and the column so that the operator can find it.
  const auto unwritable =
      dir_.Run({"results", "--format", "csv", "--all-columns", "--encoding", "cp1252", "-o", "r.csv"});
  EXPECT_EQ(unwritable.code, kExitFailed);
  EXPECT_EQ(unwritable.out, "");
  EXPECT_NE(unwritable.err.find("archery-tool: WALL, WALT, column address: \"\xE2\x96\x91\" has no Windows-1252 form\n"
                                "archery-tool: 1 participant cannot be written in Windows-1252; nothing written (r.csv "
                                "is left as it was)"),
            std::string::npos) << unwritable.err;
  // plain.out was taken before Adams and Wall were imported, so a rewritten r.csv would differ by
  // their rows as well.
  EXPECT_EQ(dir_.Read("r.csv"), "\xEF\xBB\xBF" + plain.out);
}

TEST_F(PublishTest, PrintWritesTheListsOneAfterAnotherInCodePage437OrUtf8) {
  // The second list is asked for in small letters and follows the first in the same output, with
  // no summary between or after them.
  const auto prn = dir_.Run({"print", "MU", "ac"});
  EXPECT_EQ(prn.code, kExitOk) << prn.err;
  const std::string heading = std::string(29, ' ') + "MENS UNLIMITED SCORES\r\n\r\n\r\n"
                              "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score\r\n\r\n\r\n";
  // \x9A is the code page 437 byte for the same letter that the UTF-8 run below writes as
  // \xC3\x9C. The total is 400 + 410 + 420 + 430 = 1660.
  const std::string muller = " 1. J\x9ARGEN          M\x9ALLER           400   410   420   430      1660\r\n";
  // Only Baker and Smith appear, the two whose home club is Bramblewood Fletchers. No addresses
  // were imported, so the lines under the names hold nothing but their indent.
  const std::string members = "\r\n\r\n   BAKER       BEN\r\n   \r\n   \r\n       \r\n\r\n\r\n"
                              "   SMITH       MARY\r\n   \r\n   \r\n       \r\n\r\n\r\n";
  EXPECT_EQ(prn.out, heading + muller + members);

  const auto utf8 = dir_.Run({"print", "MU", "--utf8", "-o", "mu.txt"});
  EXPECT_EQ(utf8.code, kExitOk) << utf8.err;
  EXPECT_EQ(utf8.out, "print: 1 list written to mu.txt\n");
  // The same list as above, but with line feeds alone at the line ends.
  EXPECT_EQ(dir_.Read("mu.txt"), std::string(29, ' ') + "MENS UNLIMITED SCORES\n\n\n"
                                     "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score\n\n\n"
                                     " 1. J\xC3\x9CRGEN          M\xC3\x9CLLER           400   410   420   430      1660\n");
}

TEST(PublishCommands, WithoutParticipantsPrintPrintsNothingAndSaysSo) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  const auto run = dir.Run({"print", "C", "-o", "prn.txt"});
  // Having no participants counts as a finding for print, and the check comes before the output is
  // opened, so prn.txt is not created. For results the same fileblock is a success with a page
  // that says so.
  EXPECT_EQ(run.code, kExitFindings);
  EXPECT_EQ(run.err, "archery-tool: no records available; nothing printed\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("prn.txt")));
  const auto results = dir.Run({"results", "--format", "text", "--date", "today"});
  EXPECT_EQ(results.code, kExitOk);
  // No club name is set in this directory, so the text begins with the title.
  EXPECT_EQ(results.out, "Results\ntoday\n\nNo participant has a total above 0 yet.\n");
}

// A read that fails: told and left out (status 1) or no output file at all (status 2).
// An index entry whose record is gone: left out with a word, and status 1.
TEST(PublishCommands, EntriesOfMissingRecordsAreToldAndAFailedReadLeavesNoFile) {
  ToolDirectory dir;
  // Set up before create, so that the fileblock is made in these files and the faults can reach
  // its reads.
  store::ScopedFaultFiles files;  // in memory, so that a read can fail
  dir.Write("in.csv", SampleParticipantFile(0, 40));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  // Reads failed one later each time: every failure is either told and left out
  // (status 1, the page written) or stops the command (status 2, no page).
  int told = 0, stopped = 0;
  // Each round fails a later read than the one before. The loop ends at the first run that makes
  // fewer than n reads and so succeeds; 200 is only an upper bound.
  for (int n = 1; n <= 200; ++n) {
    // A page left from the round before would be taken for one that this run wrote.
    std::filesystem::remove(dir.File("again.html"));
    files->FailRead(n, store::Fault::kIoError);
    const auto run = dir.Run({"results", "-o", "again.html"});
    // Cleared before the checks, so that a fault not yet used up cannot strike a later run.
    files->ClearFaults();
    if (run.code == kExitOk) break;  // the n-th read is past the last one made
    const bool page = std::filesystem::exists(dir.File("again.html"));
    // A failed run must leave no page, because a page cut short could pass for the full results; a
    // run that only left a record out keeps its page and says so.
    if (run.code == kExitFailed) {
      EXPECT_FALSE(page) << "read " << n << ": " << run.err;
      ++stopped;
    } else {
      EXPECT_TRUE(page) << "read " << n << ": " << run.err;
      EXPECT_NE(run.err.find("unreadable"), std::string::npos) << run.err;
      ++told;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("again.html.partial")));
  }
  // Both outcomes must occur, otherwise a loop that ended in its first round would pass without
  // testing anything.
  EXPECT_GT(told, 0) << "no failed read of a record";
  EXPECT_GT(stopped, 0);

  {
    // The store is used directly here, without the tool. It is started before the open and stopped
    // after the close, so that the commands below begin with none running.
    StartRecordStore(0, 10000, 0);
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    RecordRemove(fb, 7);  // the record only; its five entries stay
    ASSERT_TRUE(IsamSuccess) << IsamError;
    FileblockClose(fb);
    StopRecordStore();
  }
  // Both commands walk index 1, whose entry for record 7 now leads to a deleted record. Each
  // leaves out that one participant, writes the others and ends with kExitFindings.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"results", "-o", "r.html"},
                                               {"print", "AA", "-o", "labels.prn"}}) {
    const auto run = dir.Run(args);
    EXPECT_EQ(run.code, kExitFindings) << args[0];
    EXPECT_NE(run.err.find("index 1 names record 7, which is deleted; left out"), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(args.back()))) << args[0] << ": the rest is written";
  }
}

TEST(PublishCommands, AnotherProgramHoldingTheLockStopsBoth) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  participant::ClubLock other;
  // kHeld means that this object now has the lock. It must outlive the loop, since both commands
  // have to meet a lock that is still held.
  ASSERT_EQ(other.Acquire(dir.File("Arch")), participant::ClubLock::Outcome::kHeld);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"results", "-o", "r.html"}, {"print", "AS", "-o", "s.prn"}}) {
    const auto run = dir.Run(args);
    EXPECT_EQ(run.code, kExitFailed) << args[0];
    EXPECT_NE(run.err.find("Arch.DAT is in use by another program"), std::string::npos) << run.err;
    // The lock stops the command before any output file exists.
    EXPECT_FALSE(std::filesystem::exists(dir.File(args.back())));
  }
}

}  // namespace
}  // namespace tool
