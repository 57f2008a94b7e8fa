// Tests of printing: the printer, the list frame for every list, the score lists, the
// score sheet, the mailing labels and the print menu.
#include "app/printing.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/dialogue.h"
#include "participant/results.h"
#include "participant/results_writers.h"
#include "store/errors.h"
#include "testing/shell.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace app {
namespace {

using testing::Club;
using testing::Entrant;
using testing::Lines;
using testing::ListsFixture;
using testing::Padded;

// ---- The printer ----

using testing_support::FileText;

// The file already holds a line when the printer opens it, and a second list follows the first, so
// an Open that emptied the file or wrote from its start would show in the final bytes. An empty
// line goes out as a bare CR LF.
TEST(FilePrinterTest, EachListIsAppendedLineByLineWithCrLf) {
  testing_support::TempDir dir;
  const std::string prn = dir.File("PRN");
  testing_support::WriteFileBytes(prn, {'o', 'l', 'd', '\r', '\n'});
  FilePrinter printer(prn);
  printer.Open();
  printer.WriteLine("   SMITH       MARY");
  printer.WriteLine("");
  printer.Close();
  printer.Open();
  printer.WriteLine("\x8A\xE1");  // code page 437 bytes go out as they are
  printer.Close();
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  EXPECT_EQ(FileText(prn), "old\r\n   SMITH       MARY\r\n\r\n\x8A\xE1\r\n");
}

TEST(FilePrinterTest, TheProgramsPrinterIsTheFilePrnInTheCurrentDirectory) {
  testing_support::TempDir dir;
  const std::filesystem::path before = std::filesystem::current_path();
  // The printer's default path is relative, so it resolves against the process's current
  // directory, which the other tests in this process share. The old directory is put back before
  // the result is checked through the full path.
  std::filesystem::current_path(dir.path());
  {
    FilePrinter printer;
    printer.Open();
    printer.WriteLine("x");
    printer.Close();
  }
  std::filesystem::current_path(before);
  EXPECT_EQ(FileText(dir.File("PRN")), "x\r\n");
}

// The error state is one flag, not a count: a failed open, a line sent to nothing and the close
// that follows give one true, and the next call gives false.
TEST(FilePrinterTest, FailuresToOpenOrWriteAreReportedOnceByTheNextTest) {
  testing_support::TempDir dir;
  FilePrinter missing(dir.File("no-such-folder/PRN"));
  missing.Open();
  missing.WriteLine("lost");
  missing.Close();
  EXPECT_TRUE(missing.ErrorSinceLastTest()) << "open in a missing folder";
  EXPECT_FALSE(missing.ErrorSinceLastTest()) << "the test clears the state";

  // GTEST_SKIP returns from the test, so the missing-folder half above has already run and been
  // checked when it is reached.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full to fill";
  // /dev/full opens normally and refuses every write with "No space left on device", so the open
  // has to test clean and the failure has to come from the line.
  FilePrinter full("/dev/full");
  full.Open();
  EXPECT_FALSE(full.ErrorSinceLastTest());
  full.WriteLine("no room");
  // The test is made before Close on purpose: each line is written through at once, so the error
  // must be known here and not only when the file is closed.
  EXPECT_TRUE(full.ErrorSinceLastTest()) << "a write that finds the device full";
  full.Close();
}

// A printer that was never opened has no descriptor. The line must set the error state, and it
// must not create the file as a side effect.
TEST(FilePrinterTest, WritingWithoutOpeningIsAnError) {
  FilePrinter printer("unused-PRN");
  printer.WriteLine("x");
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  EXPECT_FALSE(std::filesystem::exists("unused-PRN"));
}

TEST(MemoryPrinterTest, FailsFromTheNthLineUntilTheNextOpen) {
  MemoryPrinter printer;
  // The countdown is set before Open and must survive it. "one" takes it from 2 to 1 and is kept,
  // "two" fails, and "three" is lost too because the failure lasts until the next Open.
  printer.FailAtLine(2);
  printer.Open();
  printer.WriteLine("one");
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  printer.WriteLine("two");
  printer.WriteLine("three");
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  printer.Close();
  printer.Open();
  printer.WriteLine("four");
  printer.Close();
  EXPECT_FALSE(printer.ErrorSinceLastTest());
  // Lines are kept across lists, so the one kept before the failure and the one after the second
  // Open stand side by side; the two lost lines leave no gap or placeholder.
  EXPECT_EQ(printer.lines(), (std::vector<std::string>{"one", "four"}));

  // Only the next Open is affected. opens() counts attempts, so it reaches 3 with the failed one,
  // while closes() stays at 2 because Close on a printer that did not open is not counted.
  printer.FailOpen();
  printer.Open();
  printer.WriteLine("five");
  printer.Close();
  EXPECT_TRUE(printer.ErrorSinceLastTest());
  EXPECT_EQ(printer.lines().size(), 2u);
  EXPECT_EQ(printer.opens(), 3);
  EXPECT_EQ(printer.closes(), 2) << "a device that did not open is not closed";
}

// ---- The list frame, for every list ----

using ListProc = std::function<void(Fileblock*, Printer&)>;
struct NamedList {
  const char* name;
  ListProc print;
};
// The tests below pick these by position: 0 is a score list, 1 the score sheet, 2 the labels of
// non-members, 3 the labels of members. A new or moved entry changes what those indexes mean, and
// the number of tones expected for an empty fileblock follows the number of entries.
const NamedList kLists[] = {
    {"men limited", [](Fileblock* f, Printer& p) { PrintScoreList(f, p, kScoreLists[6]); }},
    {"score sheet", PrintScoreSheet},
    {"non-member labels", PrintNonMemberLabels},
    {"member labels", PrintMemberLabels},
};

// The first n lines.
Lines Prefix(const Lines& lines, std::size_t n) {
  // The count is cut to the length of the list, so that the end iterator never passes the last
  // line: 9 asked of a list of 2 lines gives both.
  return Lines(lines.begin(),
               lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size())));
}

// A screen row is read whole, blanks included, so the expected text is padded before it is
// compared with one.
const std::string kQuitQuestion = Padded("Do you really wish to quit? [N]");

class PrintFrameTest : public ListsFixture {
 protected:
  // What the list prints undisturbed.
  Lines Undisturbed(const ListProc& print) {
    // A printer of its own gives a baseline that no earlier list has added to. Call it before keys
    // are scripted for the disturbed run, since a key waiting in the script would be taken by this
    // one.
    MemoryPrinter printer;
    print(fileblock_, printer);
    return printer.lines();
  }
};

TEST_F(PrintFrameTest, AnEmptyFileblockGivesANoticeAndPrintsNothing) {
  Build({});
  for (const NamedList& list : kLists) {
    std::string seen;
    // The list runs to its end inside the print call, so the key that answers the notice must be
    // scripted before that call. The same holds for every answer in these tests.
    AcknowledgeNotice(&seen);
    list.print(fileblock_, printer_);
    EXPECT_EQ(seen, Padded(" No records available. Press any key...")) << list.name;
    EXPECT_TRUE(script_.Exhausted()) << list.name << ": the notice waits for a key";
  }
  EXPECT_EQ(printer_.opens(), 0);
  // Tones add up over the whole test: one of 700 for each of the four lists in kLists.
  EXPECT_EQ(script_.Tones(), (std::vector<int>{700, 700, 700, 700}));
}

TEST_F(PrintFrameTest, WhilePrintingTheListTitleAndTheAbortLineShow) {
  Build(Club());
  std::string header;
  std::string message;
  // The screen has to be looked at while the list is running, and the hook is called from inside
  // WriteLine. The first line is early enough, since title and abort line are up before anything
  // is printed.
  printer_.OnLine([&](int lines) {
    if (lines != 1) return;
    header = script_.RowText(1);
    message = script_.RowText(25);
  });
  PrintScoreSheet(fileblock_, printer_);
  // The offset counts from 0, so the six characters of the title stand in columns 48 to 53 of the
  // top row.
  EXPECT_EQ(header.substr(47, 6), " List ");
  EXPECT_EQ(message, Padded("Press any key to abort print "));
}

TEST_F(PrintFrameTest, APrinterErrorStopsTheListWithANoticeAndClosesThePrinter) {
  Build(Club());
  struct Case {
    const NamedList& list;
    int failing_line;
    std::size_t kept;
    const char* stopped_at;  // the record whose lines failed
  } cases[] = {
      {kLists[0], 7, 6, "ROBINSON"},   // the first ranked line
      {kLists[0], 1, 0, "ROBINSON"},   // the heading: seen at the first ranked line's test
      {kLists[1], 10, 9, "ROBINSON"},  // the second block
      {kLists[2], 3, 2, "ADAMS"},      // the first label
      {kLists[3], 9, 8, "COLLINS"},    // the second member
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list.name) + ", failing line " + std::to_string(c.failing_line));
    MemoryPrinter printer;
    printer.FailAtLine(c.failing_line);
    std::string seen;
    AcknowledgeNotice(&seen);
    // The script keeps the tones of the earlier cases, so only the growth of their number says
    // that this case sounded exactly one.
    const std::size_t tones = script_.Tones().size();
    c.list.print(fileblock_, printer);
    EXPECT_EQ(seen, Padded(" Printer error. Press any key..."));
    EXPECT_EQ(script_.Tones().size(), tones + 1);
    EXPECT_EQ(printer.lines().size(), c.kept);
    EXPECT_FALSE(printer.is_open());
    // The current record shows where the walk stopped. For a failure in the heading it is still
    // ROBINSON, the first man of the list, because a score list makes no printer test before its
    // first ranked line.
    EXPECT_EQ(State().current_record.LastName(), c.stopped_at);
    EXPECT_TRUE(script_.Exhausted()) << "one notice only";
  }
}

// Mended: a list that printed nothing but its heading on a printer that had failed
// would otherwise end as if it had been printed.
TEST_F(PrintFrameTest, APrinterErrorNoTestSawIsReportedAtTheEnd) {
  // All scores are 0 and the club is another one, so he is in no score list, has no block on the
  // sheet and gets no member label. He would get a label as a non-member, which is why kLists[2]
  // is left out of the loop.
  const Entrant moore{"MOORE",      "MIKE",     testing::kCadet, testing::kLimited,
                      {0, 0, 0, 0}, "LIMESTONE"};
  Build({moore});
  // Nothing to print: the score list and the member labels make no printer test at
  // all; the score sheet makes its usual one after the record it leaves out.
  for (const NamedList& list : {kLists[0], kLists[1], kLists[3]}) {
    MemoryPrinter printer;
    // With a failed Open even the heading lines are lost. Nothing after it stops the score list or
    // the member labels, so the notice can only come from the check made at the end of the list.
    printer.FailOpen();
    std::string seen;
    AcknowledgeNotice(&seen);
    list.print(fileblock_, printer);
    EXPECT_EQ(seen, Padded(" Printer error. Press any key...")) << list.name;
    EXPECT_TRUE(script_.Exhausted()) << list.name;
  }
}

TEST_F(PrintFrameTest, AKeyPressedAsksWhetherToQuitYesStopsNoGoesOn) {
  Build(Club());
  for (const NamedList& list : kLists) {
    const Lines full = Undisturbed(list.print);
    {
      MemoryPrinter printer;
      std::string seen;
      // The hook presses the key from inside the list, at a known line, so the question comes at
      // the same place on every run. The answer is scripted in the same step, to be there when the
      // question appears.
      printer.OnLine([&](int lines) {
        if (lines != 8) return;  // in the first record's lines (for the score list: the second)
        script_.Key('x');
        Answer('y', &seen);
      });
      list.print(fileblock_, printer);
      EXPECT_EQ(seen, kQuitQuestion) << list.name;
      EXPECT_LT(printer.lines().size(), full.size()) << list.name;
      // The stopped list must be the exact beginning of the full one: stopping may cut it short,
      // but may not skip, repeat or change a line.
      EXPECT_EQ(printer.lines(), Prefix(full, printer.lines().size())) << list.name;
      EXPECT_FALSE(printer.is_open()) << list.name;
      EXPECT_TRUE(script_.Exhausted()) << list.name;
    }
    {
      MemoryPrinter printer;
      std::string seen;
      printer.OnLine([&](int lines) {
        if (lines != 8) return;
        script_.Key('x').Key('x');  // typed twice: both go
        // One answer is scripted for two presses. Both must lead to a single question, and the
        // second must not be taken as the answer to it.
        Answer('n', &seen);
      });
      list.print(fileblock_, printer);
      EXPECT_EQ(seen, kQuitQuestion) << list.name;
      EXPECT_EQ(printer.lines(), full) << list.name << ": No goes on to the end";
      // The question overwrote the message line; after No the abort line has to be put back, as
      // the operator may still want to stop later.
      EXPECT_EQ(script_.RowText(25), Padded("Press any key to abort print ")) << list.name;
      EXPECT_TRUE(script_.Exhausted()) << list.name;
    }
  }
}

TEST_F(PrintFrameTest, TheScoreListAndTheMemberLabelsTestThePrinterOnlyAfterWhatTheyPrint) {
  Build(Club());
  // A key pressed during the heading is seen at the first printer test: after the
  // first listed line of the bowhunters (EDWARDS, sixth in Total Score order) and after
  // the first member's label (BAKER, third in name order), but after the very first
  // record on the score sheet.
  const NamedList bowhunters{
      "men bowhunter", [](Fileblock* f, Printer& p) { PrintScoreList(f, p, kScoreLists[9]); }};
  // The number of lines already out when the question stands shows which test saw the key: 7 is
  // six heading lines and one ranked line, 8 is two and a label of six, 9 is two and a block of
  // seven.
  struct Case {
    const NamedList& list;
    std::size_t lines_at_question;
    const char* record;
  } cases[] = {
      {bowhunters, 7, "EDWARDS"},
      {kLists[3], 8, "BAKER"},
      {kLists[1], 9, "PARKER"},
  };
  for (const Case& c : cases) {
    MemoryPrinter printer;
    std::string seen;
    std::size_t lines_at_question = 0;
    printer.OnLine([&](int lines) {
      if (lines != 1) return;
      script_.Key('x').Wait(20).Then([&] {
        seen = script_.RowText(25);
        lines_at_question = printer.lines().size();
      });
      script_.Key('y');
    });
    c.list.print(fileblock_, printer);
    EXPECT_EQ(seen, kQuitQuestion) << c.list.name;
    EXPECT_EQ(lines_at_question, c.lines_at_question) << c.list.name;
    EXPECT_EQ(State().current_record.LastName(), c.record) << c.list.name;
  }
}

// In memory, so that reads can be made to fail.
class PrintFrameFaultTest : public ListsFixture {
 protected:
  PrintFrameFaultTest() : ListsFixture(true) {}
};

TEST_F(PrintFrameFaultTest, ALockQuestionYesRetriesNoEndsTheListQuietly) {
  Build(Club());
  // The full list is made before any fault is set, so its reads are undisturbed. FailRead counts
  // from the call that sets it, which is why the same number can be used again in each case.
  const Lines full = [&] {
    MemoryPrinter printer;
    PrintScoreSheet(fileblock_, printer);
    return printer.lines();
  }();
  const std::string lock_question = Padded("A lock prevents access. Try again? [Y]");
  // Read 1 fails before a record is there, and so before the printer is opened; read 6 fails when
  // the list is under way. Each place is tried with both answers.
  struct Case {
    int failing_read;
    console::KeyWord answer;
  } cases[] = {{1, 'y'}, {1, 'n'}, {6, 'y'}, {6, 'n'}};
  for (const Case& c : cases) {
    SCOPED_TRACE("read " + std::to_string(c.failing_read) + ", answer " +
                 static_cast<char>(c.answer));
    MemoryPrinter printer;
    faults().FailRead(c.failing_read, store::Fault::kNotReady);
    std::string seen;
    WhenLineShows("A lock prevents access.", c.answer, &seen);
    PrintScoreSheet(fileblock_, printer);
    EXPECT_EQ(seen, lock_question);
    EXPECT_TRUE(script_.Exhausted());
    EXPECT_FALSE(printer.is_open());
    if (c.answer == 'y') {
      // Yes must repeat the read that failed, not go on to the one after it: a record skipped or
      // printed twice would make the list differ from the full one.
      EXPECT_EQ(printer.lines(), full);
      // The case before may have ended with No and left lock_retry true, so a list that is
      // finished after Yes must end with it false whatever it was at the start.
      EXPECT_FALSE(State().lock_retry);
    } else {
      EXPECT_TRUE(State().lock_retry);
      EXPECT_EQ(script_.RowText(25), std::string(80, ' ')) << "no message after the question";
      // The printer is opened only after the first record was read. Giving up at read 1 therefore
      // leaves it untouched, while giving up at read 6 comes after one Open, which must be
      // followed by a Close.
      EXPECT_EQ(printer.opens(), c.failing_read == 1 ? 0 : 1)
          << "given up before printing or during it";
      EXPECT_LT(printer.lines().size(), full.size());
      EXPECT_EQ(printer.lines(), Prefix(full, printer.lines().size()));
    }
  }
}

// Mended: a read that fails in the middle would otherwise end the list early without a word.
TEST_F(PrintFrameFaultTest, AStoreFailureInTheMiddleIsShownAfterTheList) {
  Build(Club());
  MemoryPrinter printer;
  faults().FailRead(4, store::Fault::kIoError);
  std::string seen;
  AcknowledgeNotice(&seen);
  PrintMemberLabels(fileblock_, printer);
  // The notice carries the store's own error number, here kErrOs, because the failure is an input
  // or output error and not a lock that the operator could wait for.
  EXPECT_EQ(seen, Padded(" IsamError: " + std::to_string(store::kErrOs) + ". Press any key..."));
  EXPECT_FALSE(printer.is_open());
  // The undisturbed list has 86 lines: two of heading, 13 labels of six and a page gap of six.
  // More than 2 and fewer than 86 proves that labels were printed before the failure and that the
  // list broke off.
  EXPECT_GT(printer.lines().size(), 2u);
  EXPECT_LT(printer.lines().size(), 86u);
}

// The floor of one blank keeps a name that fills its column apart from what follows it: a width
// worked out as 0 or less still gives a blank. Scores are set to the right in five places, and one
// that needs six, such as -32768, takes them.
TEST(PrintFrameHelpersTest, BlankRunIsAtLeastOneBlankAndScoresTakeFive) {
  EXPECT_EQ(BlankRun(3), "   ");
  EXPECT_EQ(BlankRun(1), " ");
  EXPECT_EQ(BlankRun(0), " ");
  EXPECT_EQ(BlankRun(-4), " ");
  EXPECT_EQ(ScoreText(7), "    7");
  EXPECT_EQ(ScoreText(500), "  500");
  EXPECT_EQ(ScoreText(-32768), "-32768") << "a damaged score is never cut";
}

// ---- Score lists ----

std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The lines a score list prints before its first ranked one. There are six, the fourth being the
// column titles; the failing lines and line counts used by other tests rest on that number.
Lines Heading(int indent, const std::string& heading) {
  return {Blanks(indent) + heading,
          "",
          "",
          "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score",
          "",
          ""};
}

// The first list is taken by value, so the caller's own copy does not grow.
Lines Concat(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class ScoreListTest : public ListsFixture {};

TEST_F(ScoreListTest, MenLimitedAreRankedByTotalWithEqualTotalsInEntryOrder) {
  Build(Club());
  // Category and class are given with their trailing blanks, six and nine characters. The same
  // blanks show at the end of the class line "MEN      LIMITED  " that the score sheet test
  // expects.
  PrintScoreList(fileblock_, printer_, "MEN   ", "MENS LIMITED SCORES", 30, "LIMITED  ");
  // YOUNG and ADAMS share 1500 and get ranks 3 and 4 in the order they were entered;
  // ZIMMER (total 0) and the men of other classes are left out.
  const Lines ranked = {
      " 1. WILLIAM         ROBINSON         450   440   430   420      1740",
      " 2. ALEXANDER       MACDONALD-SMITH   400   410   420   430      1660",
      " 3. PETER           YOUNG            375   375   375   375      1500",
      " 4. JOHN            ADAMS            370   380   370   380      1500",
      " 5. BARTHOLOMEW-JON KING             360   370   350   370      1450",
      " 6. GEORGE          WASHINGTON-LEE   350   350   350   350      1400",
      " 7. CHARLES         CLARK            340   330   340   340      1350",
      " 8. LARRY           LEWIS            325   325   325   325      1300",
      " 9. WAYNE           WALKER           310   310   315   315      1250",
      "10. HENRY           HALL             300   300   300   300      1200",
      "11. ARTHUR          ALLEN            290   290   290   280      1150",
      "12. WALTER          WRIGHT            20    25    30    24      99",
  };
  EXPECT_EQ(printer_.lines(), Concat(Heading(30, "MENS LIMITED SCORES"), ranked));
  EXPECT_FALSE(printer_.is_open());
  EXPECT_EQ(printer_.opens(), 1);
  // A notice would have replaced this text on the message line, so finding it still there proves
  // that the list ended without one.
  EXPECT_EQ(MessageLine(), "Press any key to abort print") << "no notice after a good list";
  EXPECT_EQ(script_.RowText(1).substr(47, 6), " List ");
}

TEST_F(ScoreListTest, EachListTakesExactlyItsCategoryAndClass) {
  Build(Club());
  // In the menu's order. LADIES BOWHUNTER (GREEN) and BAREBOW (WHITE) and the cadets
  // of other classes than LIMITED (BAKER, HILL) are in none of them.
  const Lines bodies[] = {
      {" 1. TIM             TAYLOR           200   200   200   200      800"},
      {" 1. MARY            SMITH            430   430   430   430      1720",
       " 2. SUSAN           JONES            325   325   325   325      1300"},
      {" 1. LINDA           BROWN            400   400   400   400      1600"},
      {" 1. SAM             SCOTT            275   275   275   275      1100"},
      {" 1. ERIC            EVANS            310   310   315   315      1250"},
      {" 1. TOM             TURNER           150   150   150   150      600"},
      {},  // men limited: the test above
      {" 1. PAUL            PARKER           450   450   450   450      1800"},
      {" 1. CARL            COLLINS          250   250   250   250      1000"},
      {" 1. ED              EDWARDS          390   390   390   380      1550"},
  };
  // The bodies above run parallel to kScoreLists: a list added or moved there needs its body at
  // the same index here.
  for (std::size_t i = 0; i < kScoreLists.size(); ++i) {
    const ScoreListChoice& choice = kScoreLists[i];
    // Each heading is centred on 80 columns, rounded down: "CADET SCORES" has 12 characters, (80 -
    // 12) / 2 = 34, and "LADIES LIMITED SCORES" has 21, which gives 29. Men limited gets this
    // check too, before it is skipped for its lines.
    EXPECT_EQ(choice.indent, (80 - static_cast<int>(choice.heading.size())) / 2) << choice.heading;
    if (i == 6) continue;
    MemoryPrinter printer;
    PrintScoreList(fileblock_, printer, choice);
    EXPECT_EQ(printer.lines(),
              Concat(Heading(choice.indent, std::string(choice.heading)), bodies[i]))
        << choice.heading;
  }
}

TEST_F(ScoreListTest, AListWithNobodyScoredPrintsOnlyItsSixHeadingLines) {
  Build({{"MOORE", "MIKE", testing::kCadet, testing::kLimited, {0, 0, 0, 0}, ""},
         {"WHITE", "NANCY", testing::kLadies, testing::kBarebow, {9, 9, 9, 9}, ""}});
  PrintScoreList(fileblock_, printer_, kScoreLists[0]);  // cadets: MOORE has no total
  PrintScoreList(fileblock_, printer_, kScoreLists[1]);  // ladies limited: nobody
  // Both lists go to the same printer, which keeps its lines from one to the next, so the two
  // headings must follow each other with nothing between them.
  EXPECT_EQ(printer_.lines(),
            Concat(Heading(34, "CADET SCORES"), Heading(29, "LADIES LIMITED SCORES")));
  EXPECT_EQ(MessageLine(), "Press any key to abort print") << "no notice";
}

// The first name takes 16 places and the last name 15, each with at least one blank after it, so a
// last name of 15 characters moves the scores one place to the right. A rank of three digits moves
// the whole line by one. The total is not aligned: six blanks, then its digits.
TEST(ScoreListLineTest, RankAndNameColumns) {
  struct Case {
    int rank;
    const char* first;
    const char* last;
    const char* line;
  } cases[] = {
      {9, "AL", "BO", " 9. AL              BO                 1     2     3     4      10"},
      {10, "AL", "BO", "10. AL              BO                 1     2     3     4      10"},
      {100, "AL", "BO", "100. AL              BO                 1     2     3     4      10"},
      // 15 characters are followed by one blank; 14 as well: the column is 15 wide.
      {1, "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO",
       " 1. ABCDEFGHIJKLMNO ABCDEFGHIJKLMNO     1     2     3     4      10"},
      {1, "ABCDEFGHIJKLMN", "ABCDEFGHIJKLMN",
       " 1. ABCDEFGHIJKLMN  ABCDEFGHIJKLMN     1     2     3     4      10"},
      {1, "", "", " 1.                                    1     2     3     4      10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScoreListLine(c.rank, c.first, c.last, {1, 2, 3, 4}, 10), c.line)
        << c.rank << " " << c.first;
  }
}

// ---- Score sheet ----

class ScoreSheetTest : public ListsFixture {};

// Where block i (from 0) of the sheet starts: after the two heading lines, seven lines a
// block and three more after every ninth.
std::size_t BlockStart(std::size_t i) { return 2 + 7 * i + 3 * (i / 9); }

TEST_F(ScoreSheetTest, EveryScoredParticipantGetsABlockInTotalOrderNineToAPage) {
  Build(Club());
  PrintScoreSheet(fileblock_, printer_);
  const Lines& lines = printer_.lines();

  // Highest total first, equal totals in entry order; ZIMMER and MOORE (total 0) are
  // left out, every category and class is in.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"PARKER", "PAUL"},
      {"ROBINSON", "WILLIAM"},
      {"SMITH", "MARY"},
      {"MACDONALD-SMITH", "ALEXANDER"},
      {"BROWN", "LINDA"},
      {"EDWARDS", "ED"},
      {"YOUNG", "PETER"},
      {"ADAMS", "JOHN"},
      {"KING", "BARTHOLOMEW-JON"},
      {"WASHINGTON-LEE", "GEORGE"},
      {"CLARK", "CHARLES"},
      {"LEWIS", "LARRY"},
      {"JONES", "SUSAN"},
      {"WALKER", "WAYNE"},
      {"EVANS", "ERIC"},
      {"GREEN", "KAREN"},
      {"HALL", "HENRY"},
      {"ALLEN", "ARTHUR"},
      {"SCOTT", "SAM"},
      {"COLLINS", "CARL"},
      {"WHITE", "NANCY"},
      {"TAYLOR", "TIM"},
      {"BAKER", "BEN"},
      {"HILL", "HARRY"},
      {"TURNER", "TOM"},
      {"WRIGHT", "WALTER"},
  };
  // For 26 names this is 2 + 182 + 6 = 190. The page gap comes after the ninth and the eighteenth
  // block only, as the last page holds eight. ASSERT stops the test here, before the indexes below
  // could run past the lines.
  ASSERT_EQ(lines.size(), 2 + 7 * names.size() + 3 * 2);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Within a block the offsets are 0 for the name, 1 the club, 2 category and class, 3 the
    // titles, 4 the scores, and 5 and 6 empty.
    const std::size_t at = BlockStart(i);
    EXPECT_EQ(lines[at], "   " + names[i].first + "       " + names[i].second) << "block " << i;
    EXPECT_EQ(lines[at + 3], "   Score 1  Score2  Score3   Score4  Total") << "block " << i;
    EXPECT_EQ(lines[at + 5], "") << "block " << i;
    EXPECT_EQ(lines[at + 6], "") << "block " << i;
  }
  // The page gaps: two ending blank lines of blocks 9 and 18, then three more.
  for (std::size_t block : {9u, 18u}) {
    for (std::size_t at = BlockStart(block) - 5; at < BlockStart(block); ++at) {
      EXPECT_EQ(lines[at], "") << "gap before block " << block << ", line " << at;
    }
  }
  // Block 9 starts at 2 + 63 + 3 = 68. The two heading lines are taken off because they come once,
  // before the first block, and are not repeated on later pages: from the first block of one page
  // to the first of the next it is 66 lines.
  EXPECT_EQ(BlockStart(9) - 2, 66u) << "a page is 66 lines";

  const Lines parker(lines.begin() + 2, lines.begin() + 9);
  EXPECT_EQ(parker, (Lines{"   PARKER       PAUL", "   QUINTE ARCHERS", "   MEN      UNLIMITED",
                           "   Score 1  Score2  Score3   Score4  Total",
                           "   450        450        450        450    1800", "", ""}));
  // The scores are parted by fixed runs of blanks, eight between scores and four before the total.
  // Two-digit scores therefore draw the rest of the line to the left and do not stand under their
  // titles.
  const Lines wright(lines.end() - 7, lines.end());
  EXPECT_EQ(wright, (Lines{"   WRIGHT       WALTER", "   QUINTE ARCHERS", "   MEN      LIMITED  ",
                           "   Score 1  Score2  Score3   Score4  Total",
                           "   20        25        30        24    99", "", ""}));
  EXPECT_FALSE(printer_.is_open());
}

// The two empty heading lines come as soon as there are records at all. Only a fileblock without
// records keeps the printer closed.
TEST_F(ScoreSheetTest, NobodyScoredPrintsTheTwoHeadingLinesOnly) {
  Build({{"MOORE", "MIKE", testing::kCadet, testing::kLimited, {0, 0, 0, 0}, ""},
         {"ZIMMER", "ZACH", testing::kMen, testing::kLimited, {0, 0, 0, 0}, ""}});
  PrintScoreSheet(fileblock_, printer_);
  EXPECT_EQ(printer_.lines(), (Lines{"", ""}));
  EXPECT_EQ(MessageLine(), "Press any key to abort print");
}

// ---- Mailing labels ----

class MailingLabelsTest : public ListsFixture {};

// Where label i (from 0) starts: after the two heading lines, six lines a label and six
// more after every tenth.
std::size_t LabelStart(std::size_t i) { return 2 + 6 * i + 6 * (i / 10); }

// The first lines of the labels, and the gap after the tenth.
void ExpectLabels(const Lines& lines, const Lines& name_lines) {
  const std::size_t count = name_lines.size();
  // The gap of six lines follows the tenth label at once, even if no label comes after it. The 13
  // members make 2 + 78 + 6 = 86 lines and the 15 others 98. A wrong count leaves this function
  // here, before the lines are indexed.
  ASSERT_EQ(lines.size(), 2 + 6 * count + 6 * (count / 10));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(lines[LabelStart(i)], name_lines[i]) << "label " << i;
    EXPECT_EQ(lines[LabelStart(i) + 4], "") << "label " << i;
    EXPECT_EQ(lines[LabelStart(i) + 5], "") << "label " << i;
  }
  // This needs at least ten names. Label 10 would start at 2 + 60 + 6 = 68, so the lines checked
  // are 60 to 67: the two empty lines that end the tenth label and the six of the gap.
  for (std::size_t at = LabelStart(10) - 8; at < LabelStart(10); ++at) {
    EXPECT_EQ(lines[at], "") << "gap after the tenth label, line " << at;
  }
  EXPECT_EQ(LabelStart(10) - 2, 66u) << "a page is 66 lines";
}

TEST_F(MailingLabelsTest, MembersAreTheExactClubNameInNameOrder) {
  Build(Club());
  PrintMemberLabels(fileblock_, printer_);
  const Lines names = {"   BAKER       BEN",
                       "   COLLINS       CARL",
                       "   EVANS       ERIC",
                       "   GREEN       KAREN",
                       "   KING       BARTHOLOMEW-JON",
                       "   LEWIS       LARRY",
                       "   ROBINSON       WILLIAM",
                       "   SCOTT       SAM",
                       "   SMITH       MARY",
                       "   TAYLOR       TIM",
                       "   WASHINGTON-LEE       GEORGE",
                       "   WHITE       NANCY",
                       "   YOUNG       PETER"};
  ExpectLabels(printer_.lines(), names);
  // The first label begins after the two heading lines and takes six: name, street, town, province
  // with postal code, and two empty ones.
  const Lines first(printer_.lines().begin() + 2, printer_.lines().begin() + 8);
  EXPECT_EQ(first, (Lines{"   BAKER       BEN", "   8 WELLINGTON ST", "   KINGSTON",
                          "   ON    K7L3B5", "", ""}));
  EXPECT_FALSE(printer_.is_open());
}

TEST_F(MailingLabelsTest, NonMembersIncludeTheClubNameInOtherCaseAndThoseWithoutScores) {
  Build(Club());
  PrintNonMemberLabels(fileblock_, printer_);
  // ADAMS's club is "Bramblewood Fletchers"; MOORE and ZIMMER have no total.
  const Lines names = {
      "   ADAMS          JOHN",    "   ALLEN          ARTHUR", "   BROWN          LINDA",
      "   CLARK          CHARLES", "   EDWARDS        ED",     "   HALL           HENRY",
      "   HILL           HARRY",   "   JONES          SUSAN",  "   MACDONALD-SMITH ALEXANDER",
      "   MOORE          MIKE",    "   PARKER         PAUL",   "   TURNER         TOM",
      "   WALKER         WAYNE",   "   WRIGHT         WALTER", "   ZIMMER         ZACH"};
  ExpectLabels(printer_.lines(), names);
  // The tenth label has index 9, and 9 / 10 is 0 in whole numbers, so no gap is counted before it:
  // it starts at 2 + 54 = 56, the last one on the first page.
  const std::size_t tenth = LabelStart(9);
  const Lines moore(printer_.lines().begin() + static_cast<std::ptrdiff_t>(tenth),
                    printer_.lines().begin() + static_cast<std::ptrdiff_t>(tenth + 6));
  EXPECT_EQ(moore, (Lines{"   MOORE          MIKE", "   12 ELGIN ST", "   OTTAWA",
                          "   ON    K1P5K7", "", ""}));
}

// The two kinds of label space the name differently. A non-member's last name fills a column of 15
// with at least one blank after it, so 14 characters leave one blank; a member's is followed by
// seven blanks whatever its length.
TEST(MailingLabelTest, NameLinesOfMembersAndOthers) {
  participant::ParticipantRecord r;
  r.SetLastName("ABCDEFGHIJKLMN");  // 14 characters
  r.SetFirstName("ANN");
  EXPECT_EQ(NonMemberLabel(r)[0], "   ABCDEFGHIJKLMN ANN");
  EXPECT_EQ(MemberLabel(r)[0], "   ABCDEFGHIJKLMN       ANN");
  r.SetLastName("");
  // The column stays when the last name is empty: three blanks of margin and 15 of the name, then
  // the first name.
  EXPECT_EQ(NonMemberLabel(r)[0], "                  ANN");
  EXPECT_EQ(NonMemberLabel(r)[3], "       ") << "province and postal code both empty";

  // The comparison is exact, so another letter case, one trailing blank, a shorter name and an
  // empty field each make a non-member. Every participant falls under one of the two label lists,
  // never under both.
  for (const char* club : {"BRAMBLEWOOD FLETCHERS", "Bramblewood Fletchers",
                           "BRAMBLEWOOD FLETCHERS ", "BRAMBLEWOOD", ""}) {
    r.SetHomeClub(club);
    EXPECT_EQ(IsClubMember(r), std::string(club) == "BRAMBLEWOOD FLETCHERS") << '"' << club << '"';
  }
}

// ---- The print menu ----

class PrintCommandTest : public ListsFixture {};

TEST_F(PrintCommandTest, TheMenusLeadToEachListOrToNothing) {
  Build(Club());
  const std::string kMain(kPrintMenuPrompt);
  const std::string kLadies(kLadiesMenuPrompt);
  const std::string kJuniors(kJuniorsMenuPrompt);
  const std::string kMens(kMensMenuPrompt);
  const std::string kMailing(kMailingMenuPrompt);
  // The line counts follow from the layouts: six heading lines and the ranked ones for a score
  // list, so 18 for the 12 men limited; 98 and 86 for the labels; 190 for the score sheet.
  struct Case {
    std::vector<console::KeyWord> keys;  // one answer per menu
    std::vector<std::string> prompts;
    std::string first_line;  // of the list printed; empty: nothing printed
    std::size_t lines;
  } cases[] = {
      {{'C'}, {kMain}, std::string(34, ' ') + "CADET SCORES", 7},
      {{'L', 'L'}, {kMain, kLadies}, std::string(29, ' ') + "LADIES LIMITED SCORES", 8},
      {{'l', 'u'}, {kMain, kLadies}, std::string(28, ' ') + "LADIES UNLIMITED SCORES", 7},
      {{'L', 'A'}, {kMain, kLadies}, "", 0},
      {{'J', 'L'}, {kMain, kJuniors}, std::string(29, ' ') + "JUNIOR LIMITED SCORES", 7},
      {{'J', 'U'}, {kMain, kJuniors}, std::string(28, ' ') + "JUNIOR UNLIMITED SCORES", 7},
      {{'J', 'B'}, {kMain, kJuniors}, std::string(29, ' ') + "JUNIOR BAREBOW SCORES", 7},
      {{'J', 'A'}, {kMain, kJuniors}, "", 0},
      {{'M', 'L'}, {kMain, kMens}, std::string(30, ' ') + "MENS LIMITED SCORES", 18},
      {{'M', 'U'}, {kMain, kMens}, std::string(29, ' ') + "MENS UNLIMITED SCORES", 7},
      {{'M', 'B'}, {kMain, kMens}, std::string(30, ' ') + "MENS BAREBOW SCORES", 7},
      {{'M', 'H'}, {kMain, kMens}, std::string(24, ' ') + "MENS BOWHUNTER UNLIMITED SCORES", 7},
      {{'M', 'A'}, {kMain, kMens}, "", 0},
      {{'A', 'A'}, {kMain, kMailing}, "", 2 + 15 * 6 + 6},  // non-members: two empty lines first
      {{'A', 'C'}, {kMain, kMailing}, "", 2 + 13 * 6 + 6},  // members
      {{'A', 'S'}, {kMain, kMailing}, "", 2 + 26 * 7 + 2 * 3},  // score sheet
      {{'A', 'E'}, {kMain, kMailing}, "", 0},
      {{'E'}, {kMain}, "", 0},
      {{'e'}, {kMain}, "", 0},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.keys.begin(), c.keys.end());
    MemoryPrinter printer;
    // The vector gets its full size first because the script keeps pointers to its strings until
    // the menus run. Adding elements one by one could move them and leave those pointers hanging.
    std::vector<std::string> seen(c.keys.size());
    for (std::size_t i = 0; i < c.keys.size(); ++i) Answer(c.keys[i], &seen[i]);
    PrintMenu(fileblock_, printer);
    std::vector<std::string> expected;
    for (const std::string& p : c.prompts) expected.push_back(Padded(p));
    EXPECT_EQ(seen, expected) << what;
    EXPECT_EQ(printer.lines().size(), c.lines) << what;
    // An abort or exit must not even open the printer, since an Open would count here although no
    // line was sent.
    EXPECT_EQ(printer.opens(), c.lines == 0 ? 0 : 1) << what;
    // The first line is left empty in the table for two kinds of case: nothing printed, and a list
    // that begins with an empty line. The line count above tells them apart.
    if (!c.first_line.empty()) {
      ASSERT_FALSE(printer.lines().empty()) << what;
      EXPECT_EQ(printer.lines()[0], c.first_line) << what;
    }
    EXPECT_TRUE(script_.Exhausted()) << what;
  }
}

TEST_F(PrintCommandTest, MenusIgnoreKeysTheyDoNotList) {
  Build(Club());
  MemoryPrinter printer;
  script_.Keys({'M', 'M'});  // typed ahead of the menu: thrown away
  Answer('Q');
  // Of these keys only the last is a choice of the first menu. The 's' belongs to the mailing menu
  // alone, so it shows that a menu does not take the letters of another; the small 'm' shows that
  // either case will do.
  for (console::KeyWord k : {console::KeyWord{'Z'}, console::KeyWord{'1'}, console::kKeyF8,
                             console::kKeyEnter, console::KeyWord{'s'}, console::KeyWord{'m'}}) {
    script_.Key(k);
  }
  std::string mens;
  // F2 chooses nothing. It is there so that the men's prompt can be read from the screen while the
  // menu is still waiting.
  Answer(console::kKeyF2, &mens);
  // 'C' and 'E' are choices of the first menu and would print the cadets or leave if they counted
  // here. The list that comes out must be the one for 'h'.
  script_.Keys({'C', 'E', 'x', 'h'});  // not on the men's menu, then Bow(H)unter
  PrintMenu(fileblock_, printer);
  EXPECT_EQ(mens, Padded(kMensMenuPrompt));
  // Six heading lines and one bowhunter, so index 6 is the first and only ranked line.
  ASSERT_EQ(printer.lines().size(), 7u);
  EXPECT_EQ(printer.lines()[6],
            " 1. ED              EDWARDS          390   390   390   380      1550");
}

// The column of the first character of `word` in a prompt laid from column 1.
int ColumnOf(std::string_view prompt, std::string_view word) {
  // find counts from 0 and columns from 1: "C)adet" stands at index 10 of the first prompt and so
  // in column 11. The first match in the prompt is the one taken. A word that is not there gives
  // column 0, which lies on no choice.
  return static_cast<int>(prompt.find(word)) + 1;
}

TEST_F(PrintCommandTest, AClickOnAChoiceChoosesItAndEscOrTheRightButtonLeaves) {
  Build(Club());
  // One step of the operator's: a key, or a button at a column of the message line.
  struct Step {
    console::KeyWord key;  // 0: the button
    std::uint8_t button = 0;
    int column = 0;
  };
  // The last argument moves the click away from the word's first character: 3 lands inside
  // "C)adet", and -1 on the blank before it, which belongs to no choice.
  const auto on = [](std::string_view prompt, std::string_view word, int past = 0) {
    return Step{0, console::kButtonLeft, ColumnOf(prompt, word) + past};
  };
  // Column 40 is the blank before "M)en" in the first prompt and lies past the end of the mailing
  // prompt, so leaving with this button does not depend on a choice under the pointer.
  const Step right{0, console::kButtonRight, 40};
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::size_t lines;  // printed
    std::string first_line;
  } cases[] = {
      {"C)adet", {on(kPrintMenuPrompt, "C)adet", 3)}, 7, std::string(34, ' ') + "CADET SCORES"},
      {"the List of M(A)iling List, then C)lub",
       {on(kPrintMenuPrompt, "List"), on(kMailingMenuPrompt, "C)lub")}, 2 + 13 * 6 + 6, ""},
      {"M)en, then the UnLimited of Bow(H)unter UnLimited",
       {on(kPrintMenuPrompt, "M)en"), on(kMensMenuPrompt, "UnLimited", 2)}, 7,
       std::string(24, ' ') + "MENS BOWHUNTER UNLIMITED SCORES"},
      {"clicks on no choice pass over, then a key",
       {on(kPrintMenuPrompt, "Sort"), on(kPrintMenuPrompt, "C)adet", -1), Step{'c'}}, 7,
       std::string(34, ' ') + "CADET SCORES"},
      {"Esc leaves the first menu", {Step{console::kKeyEsc}}, 0, ""},
      {"the right button leaves it", {right}, 0, ""},
      {"Esc leaves the ladies' menu", {Step{'L'}, Step{console::kKeyEsc}}, 0, ""},
      {"the right button leaves the mailing menu", {Step{'A'}, right}, 0, ""},
  };
  console::SetMouseEvents(true);
  for (const Case& c : cases) {
    MemoryPrinter printer;
    for (const Step& step : c.steps) {
      // Every step waits until its menu can be up. What arrives earlier counts as typed ahead and
      // is thrown away, which would leave the menu waiting for an answer.
      script_.Wait(testing::kAnswerDelayMs);
      if (step.key != 0) {
        script_.Key(step.key);
      } else {
        script_.Press(step.column, kMessageRow, step.button).Wait(30).Release(step.column, kMessageRow);
      }
    }
    PrintMenu(fileblock_, printer);
    // The press answers; its button may come up after the menu is gone.
    EXPECT_LE(script_.Remaining(), 2u) << c.what;
    EXPECT_EQ(printer.lines().size(), c.lines) << c.what;
    // The count is checked with EXPECT, which lets the test go on, so a list that stayed empty
    // must be kept from being indexed here.
    if (!c.first_line.empty() && !printer.lines().empty()) {
      EXPECT_EQ(printer.lines()[0], c.first_line) << c.what;
    }
  }
}

// F1 in the menus says what each choice prints: the mailing menu's letters above all,
// whose A)ll, C)lub and S)aa do not say it themselves.
TEST_F(PrintCommandTest, F1TellsWhatEachChoicePrints) {
  Build(Club());
  std::string screen;
  const auto keep_screen = [&] { screen = script_.ScreenUtf8(); };
  MemoryPrinter printer;
  Answer('A');
  // The screen is copied between F1 and Enter, while the help is up. Enter then closes the help
  // only, so the mailing menu goes on waiting and needs the 'E' that follows.
  script_.Wait(testing::kAnswerDelayMs).Key(console::kKeyF1).Then(keep_screen).Key(console::kKeyEnter);
  script_.Key('E');
  PrintMenu(fileblock_, printer);
  for (const char* line : {"A  All: mailing labels of the non-members, by name",
                           "   (Home Club other than BRAMBLEWOOD FLETCHERS)",
                           "C  Club: mailing labels of the members, by name",
                           "S  Saa: the score sheet, a block of scores for",
                           "Esc or the right button: E."}) {
    EXPECT_NE(screen.find(line), std::string::npos) << line << "\n" << screen;
  }
  // The help names the club in its text. This ties that wording to the constant the label lists go
  // by: if the name changes, the test fails until the help is changed with it.
  EXPECT_EQ(participant::kClubName, "BRAMBLEWOOD FLETCHERS") << "the name the help gives";

  Answer(console::kKeyF1);
  script_.Then(keep_screen).Key(console::kKeyEnter).Key('E');
  PrintMenu(fileblock_, printer);
  EXPECT_NE(screen.find("numbers of their own: the results page gives the places."), std::string::npos)
      << screen;
  // The one printer served both visits to the menu, so this covers the help of both: reading it
  // prints nothing.
  EXPECT_TRUE(printer.lines().empty());
}

TEST(MenuLetterAt, AChoiceIsItsWordsUpToACommaOrTwoBlanks) {
  // A single blank does not end a choice, so "List" still belongs to "M(A)iling List" and
  // "UnLimited" to "Bow(H)unter UnLimited". The letter is the one before the closing bracket,
  // given as a capital even if the prompt has a small one, and 0 means no choice.
  struct Case {
    std::string_view prompt;
    std::string_view word;  // clicked on its first character
    std::uint8_t letter;
  } cases[] = {
      {kPrintMenuPrompt, "Sort", 0},
      {kPrintMenuPrompt, "by", 0},
      {kPrintMenuPrompt, "C)adet", 'C'},
      {kPrintMenuPrompt, "adet", 'C'},
      {kPrintMenuPrompt, "M(A)iling", 'A'},
      {kPrintMenuPrompt, "List", 'A'},
      {kPrintMenuPrompt, "R)esults", 'R'},
      {kLadiesMenuPrompt, "Ladies", 0},
      {kLadiesMenuPrompt, "or", 0},
      {kLadiesMenuPrompt, "U)nlimited", 'U'},
      {kMensMenuPrompt, "B)areBow", 'B'},
      {kMensMenuPrompt, "UnLimited", 'H'},
      {kMensMenuPrompt, "A)bort", 'A'},
      {kMailingMenuPrompt, "S)aa", 'S'},
      {"Menu  x)yz", "x)yz", 'X'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MenuLetterAt(c.prompt, ColumnOf(c.prompt, c.word)), c.letter) << c.word << " in " << c.prompt;
  }
  const std::string_view main = kPrintMenuPrompt;
  EXPECT_EQ(MenuLetterAt(main, ColumnOf(main, "C)adet") - 1), 0) << "the blank before a choice";
  // The word searched for begins with the comma, so the click falls on the comma itself. It ends
  // the choice before it and belongs to neither side.
  EXPECT_EQ(MenuLetterAt(kMensMenuPrompt, ColumnOf(kMensMenuPrompt, ", U)")), 0) << "the comma after one";
  EXPECT_EQ(MenuLetterAt(main, 0), 0);
  // The columns of a prompt run from 1 to its length, so 0 and length + 1 are the nearest ones
  // outside it. Both must give 0 without reading beyond the text.
  EXPECT_EQ(MenuLetterAt(main, static_cast<int>(main.size()) + 1), 0) << "past the prompt";
}

TEST_F(PrintCommandTest, AnEmptyFileblockAnswersEveryListWithTheNotice) {
  Build({});
  MemoryPrinter printer;
  Answer('A');
  Answer('S');
  std::string notice;
  AcknowledgeNotice(&notice);
  PrintMenu(fileblock_, printer);
  EXPECT_EQ(notice, Padded(" No records available. Press any key..."));
  EXPECT_EQ(printer.opens(), 0);
}

// ---- The same lists from archery-tool ----

// archery-tool as built beside this test, run in the fixture's folder.
std::string ToolOutput(const std::string& folder, const std::string& arguments) {
  // getenv gives null when the variable is not set; the tool is then looked for in the current
  // directory.
  const char* build = std::getenv("ARCHERY_BUILD_DIR");
  const std::string command = std::string(build ? build : ".") + "/archery-tool -C " + folder + " " + arguments;
  const testing_support::ShellRun run = testing_support::RunShell(command);
  // EXPECT does not stop here: the output is returned even after a failed run, and the caller's
  // comparison then reports the difference as well.
  EXPECT_EQ(run.code, 0) << command;
  return run.out;
}

class PrintParityTest : public ListsFixture {};

// The lists must be byte for byte the program's, so that either can go to the printer.
TEST_F(PrintParityTest, ArcheryToolPrintGivesTheBytesF8PrintsForEveryLetterOnTheSameFileblock) {
  Build(Club());
  // Code page 437 letters beyond ASCII go out as they are stored.
  Add(testing::MakeRecord({"M\x9ALLER", "J\x9ARGEN", testing::kMen, testing::kLimited, {400, 400, 400, 401},
                           "M\x9ANSTER", "\x83 RUE", "Z\x81RICH", "ZH", "8000"}));
  // Every list is printed twice: into this file, where they follow one another, and into one of
  // its own. The first is compared with a single run of the tool over all letters, the others with
  // one run each.
  const std::string all = dir_.File("PRN");
  std::string letters_in_order;
  for (const std::string_view letters : participant::ListLetters()) {
    for (const std::string& file : {all, dir_.File("PRN-" + std::string(letters))}) {
      FilePrinter printer(file);
      // Each character answers one menu, so a choice of two letters goes through the first menu
      // and the one it leads to.
      for (const char key : letters) Answer(static_cast<console::KeyWord>(key));
      PrintMenu(fileblock_, printer);
      // A key left over would be taken by the next list's menus and spoil every file after it, so
      // the test ends here.
      ASSERT_TRUE(script_.Exhausted()) << letters;
    }
    // Each entry brings its own leading blank, so the string can be put straight after the word
    // "print" as a row of arguments.
    letters_in_order += " " + std::string(letters);
  }
  FileblockClose(fileblock_);  // the tool opens it itself, under its lock
  fileblock_ = nullptr;

  const std::string folder = dir_.path().string();
  for (const std::string_view letters : participant::ListLetters()) {
    const std::string program = FileText(dir_.File("PRN-" + std::string(letters)));
    // Two empty outputs would compare equal and prove nothing. The two empty heading lines of the
    // sheet and the labels make only 4 bytes with their line ends, so a file above 6 holds more
    // than those.
    ASSERT_GT(program.size(), 6u) << letters;
    EXPECT_EQ(ToolOutput(folder, "print " + std::string(letters)), program) << letters;
  }
  EXPECT_EQ(ToolOutput(folder, "print" + letters_in_order), FileText(all))
      << "several lists follow one another as successive prints do in PRN";
}

// ---- The results page ----

class ResultsPageTest : public ListsFixture {
 protected:
  explicit ResultsPageTest(bool in_memory = false) : ListsFixture(in_memory) {}

  // The page the program must write for these participants.
  static std::string ExpectedPage(const std::vector<Entrant>& entrants, const std::string& club_name) {
    // The records are ranked here in memory in the order they were entered, while the program
    // reads them in Last Name order. Equal pages therefore show that the reading order does not
    // change the result.
    std::vector<participant::ParticipantRecord> records;
    for (const Entrant& e : entrants) records.push_back(testing::MakeRecord(e));
    participant::ResultsHeading heading;
    heading.club_name = club_name;
    // The date is taken anew at each call and stands in the page's heading, so the expected page
    // must be made on the same day as the one it is compared with.
    heading.date = participant::TodaysDate();
    std::ostringstream page;
    participant::WriteResultsHtml(page, participant::RankResults(records), heading);
    return page.str();
  }
};

TEST_F(ResultsPageTest, RInThePrintMenuWritesResultsHtmlIntoTheClubFolderAndSaysWhere) {
  Build(Club());
  // The stream is a temporary and is closed at the end of this statement, so the setting is on
  // disk before the menu reads it.
  std::ofstream(dir_.File("club.conf")) << "name = Bramblewood Fletchers\n";
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir_.path());  // the club folder is the program's current directory
  std::string menu, notice;
  Answer('r', &menu);
  AcknowledgeNotice(&notice);
  PrintMenu(fileblock_, printer_);
  // The directory is restored before anything is checked, so a failed check cannot leave later
  // tests in the temporary folder. The checks below use full paths.
  std::filesystem::current_path(before);

  EXPECT_EQ(menu, Padded("Sort by   C)adet   L)adies   J)uniors   M)en   M(A)iling List  E)xit  R)esults"));
  const std::string where = (dir_.path() / "results.html").string();
  // The page was written to the relative default name, but the notice gives the full path, so the
  // operator can find it from anywhere.
  EXPECT_EQ(notice, Padded(" " + ResultsWrittenNotice(where) + ". Press any key..."));
  EXPECT_EQ(FileText(where), ExpectedPage(Club(), "Bramblewood Fletchers"))
      << "every participant, every category and class ranked";
  EXPECT_FALSE(std::filesystem::exists(where + ".partial"));
  EXPECT_EQ(printer_.opens(), 0) << "nothing goes to the printer";
  EXPECT_EQ(script_.RowText(1).substr(46, 9), " Results ");
  EXPECT_TRUE(script_.Tones().empty()) << "no tone for a page written";
}

// The page is written a row at a time from the fileblock, a few bytes per participant
// held: the same page, byte for byte, as ranking every record held in memory gives,
// over many participants (past the steps its progress is shown in), equal totals in
// every table, totals of 0 left out, codes of no category or class counted out.
TEST_F(ResultsPageTest, ThePageReadARowAtATimeIsThePageOfTheRecordsHeld) {
  std::vector<Entrant> entrants;
  for (int i = 0; i < 9000; ++i) {
    // 7919 and 9000 have no common factor, so the 9000 names are all different and their order is
    // scattered: entry 1 is N107919 and entry 2 is N106838. Reading by name is thus far from
    // reading by entry.
    const std::string last = "N" + std::to_string(100000 + (i * 7919) % 9000);
    // With the second score of 0 to 2 added, a total lies between 0 and 62. Thousands of
    // participants share those few values, so every table has ties to settle.
    const int total_part = i % 5 == 0 ? 0 : (i * 37) % 61;  // few totals: many ties
    // The two remainders run through all 16 pairs of category and class, one pair after another,
    // every 16 entries. The two scores not given are 0.
    entrants.push_back({last, "F" + std::to_string(i % 13), i % 4, (i / 4) % 4, {total_part, i % 3}, "Club" + std::to_string(i % 7)});
  }
  // This entry has a total of 21: (17 * 37) % 61 = 19, and 2 more. It must be left out for its
  // category code and not for want of a score.
  entrants[17].category = 9;  // no category of that code: left out, counted
  Build(entrants);
  std::string notice;
  AcknowledgeNotice(&notice);
  WriteResultsPage(fileblock_, dir_.File("results.html"));
  EXPECT_EQ(notice, Padded(" " + ResultsWrittenNotice(dir_.File("results.html")) + ". Press any key..."));
  const std::string page = FileText(dir_.File("results.html"));
  // More than 150 bytes for each participant, so the comparison below cannot pass on two pages
  // that are nearly empty.
  EXPECT_GT(page.size(), 9000u * 150);
  // A plain comparison in EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both pages,
  // each of more than a million bytes.
  EXPECT_TRUE(page == ExpectedPage(entrants, "")) << "the pages differ";
}

TEST_F(ResultsPageTest, APageThatCannotBeWrittenIsSaidSoAndLeavesNothing) {
  Build(Club());
  std::string notice;
  AcknowledgeNotice(&notice);
  const std::string path = dir_.File("no-such-folder/results.html");
  WriteResultsPage(fileblock_, path);
  EXPECT_EQ(notice, Padded(" Results page not written: No such file or directory. Press any key..."));
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(script_.Tones(), std::vector<int>{700});

  // A write that fails part-way (a file size limit stands in for a full disk) leaves no
  // page and no part of one.
  struct rlimit limit {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  // Only the soft limit is lowered, to 100 bytes. The hard limit stays as it was, because a
  // process without special rights could not raise it again afterwards.
  const struct rlimit small = {100, limit.rlim_max};
  // Passing the limit sends SIGXFSZ, which ends the process by default. With the signal ignored,
  // the write fails with "File too large" instead, and the program can report it.
  void (*const previous)(int) = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  AcknowledgeNotice(&notice);
  WriteResultsPage(fileblock_, dir_.File("full.html"));
  // The limit holds for every file the process writes, the test's own output included, so it is
  // lifted before the first check that might print something.
  setrlimit(RLIMIT_FSIZE, &limit);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(notice, Padded(" Results page not written: File too large. Press any key..."));
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    // rfind from position 0 finds the text only at the start of a name. Temporary names made by
    // adding to "full.html" are therefore caught too, not just the page itself.
    EXPECT_EQ(entry.path().filename().string().rfind("full.html", 0), std::string::npos) << entry.path();
  }
}

// The page is written under a temporary name of its own: a link placed where a fixed
// working name would be is not written through.
TEST_F(ResultsPageTest, ALinkBesideThePageIsNotWrittenThrough) {
  Build(Club());
  std::string notice;
  AcknowledgeNotice(&notice);
  std::ofstream(dir_.File("victim")) << "keep me";
  // The link stands where a fixed working name would be. Opening that name for writing would
  // follow the link and empty the file it points to.
  std::filesystem::create_symlink(dir_.File("victim"), dir_.File("results.html.partial"));
  WriteResultsPage(fileblock_, dir_.File("results.html"));
  EXPECT_EQ(FileText(dir_.File("victim")), "keep me");
  EXPECT_TRUE(FileText(dir_.File("results.html")).starts_with("<!DOCTYPE html>"));
}

// A results.html the club links to its web folder is written there, the link kept and
// the page's bits those of the page it replaces; a link to a device gets the page
// written into it, and the device's error is told.
TEST_F(ResultsPageTest, ThePageGoesThroughALinkAndADevicesErrorIsTold) {
  Build(Club());
  std::string notice;
  AcknowledgeNotice(&notice);
  std::filesystem::create_directory(dir_.File("site"));
  std::ofstream(dir_.File("site/index.html")) << "last week's page";
  // Owner read and write only is narrower than what a new file usually gets, so a page put in
  // place without taking over the old one's bits would show.
  std::filesystem::permissions(dir_.File("site/index.html"), std::filesystem::perms::owner_read |
                                                                 std::filesystem::perms::owner_write);
  // The target is relative and counts from the folder that holds the link, not from the current
  // directory of the process.
  std::filesystem::create_symlink("site/index.html", dir_.File("results.html"));
  WriteResultsPage(fileblock_, dir_.File("results.html"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("results.html")));
  EXPECT_EQ(FileText(dir_.File("site/index.html")), ExpectedPage(Club(), ""));
  EXPECT_EQ(std::filesystem::status(dir_.File("site/index.html")).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const std::string device = dir_.FullDevice();
  std::filesystem::create_symlink(device, dir_.File("full.html"));
  AcknowledgeNotice(&notice);
  WriteResultsPage(fileblock_, dir_.File("full.html"));
  EXPECT_EQ(notice, Padded(" Results page not written: No space left on device. Press any key..."));
  // A page put in place by renaming would have replaced the link by a plain file. For a device the
  // page is written straight into it, so the link and the device must both still be what they
  // were.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.File("full.html")));
  EXPECT_TRUE(std::filesystem::is_character_file(device));
}

TEST_F(ResultsPageTest, WithoutRecordsTheNoticeComesAndNoPage) {
  Build({});
  std::string notice;
  AcknowledgeNotice(&notice);
  WriteResultsPage(fileblock_, dir_.File("results.html"));
  EXPECT_EQ(notice, Padded(" No records available. Press any key..."));
  EXPECT_FALSE(std::filesystem::exists(dir_.File("results.html")));
}

TEST(ResultsWrittenNoticeTest, ThePathFitsTheMessageLineOrItsEndIsShown) {
  EXPECT_EQ(ResultsWrittenNotice("/home/club/results.html"), "Results page written to /home/club/results.html");
  const std::string deep = "/home/archers/" + std::string(60, 'x') + "/club/results.html";
  const std::string notice = ResultsWrittenNotice(deep);
  // The 80 columns hold a blank, the notice and the 18 characters of ". Press any key...", which
  // leaves 61 for the notice. Its fixed words take 24 and the dots 3, so the last 34 characters of
  // the path are shown: 16 of the x's and "/club/results.html".
  EXPECT_EQ((" " + notice + ". Press any key...").size(), 80u);
  EXPECT_TRUE(notice.starts_with("Results page written to ..."));
  EXPECT_TRUE(notice.ends_with("xxxx/club/results.html"));
}

class ResultsPageFaultTest : public ResultsPageTest {
 protected:
  ResultsPageFaultTest() : ResultsPageTest(true) {}
};

TEST_F(ResultsPageFaultTest, ALockQuestionYesReadsOnNoGivesUpWithoutAPage) {
  Build(Club());
  const std::string path = dir_.File("results.html");
  // No comes first on purpose: the run that is given up must leave no page, and a page from the
  // Yes run would already be lying there.
  for (const console::KeyWord answer : {console::KeyWord{'n'}, console::KeyWord{'y'}}) {
    faults().FailRead(6, store::Fault::kNotReady);
    std::string question;
    WhenLineShows("A lock prevents access.", answer, &question);
    // Only a finished page ends in a notice that waits for a key. After No nothing more is shown,
    // and a key scripted for it would be left over.
    if (answer == 'y') AcknowledgeNotice();
    WriteResultsPage(fileblock_, path);
    EXPECT_EQ(question, Padded("A lock prevents access. Try again? [Y]"));
    EXPECT_TRUE(script_.Exhausted());
    if (answer == 'n') {
      EXPECT_FALSE(std::filesystem::exists(path)) << "given up: no page";
      EXPECT_TRUE(State().lock_retry);
    } else {
      // The failed read is repeated, not passed over, so the page equals the one made from all the
      // records.
      EXPECT_EQ(FileText(path), ExpectedPage(Club(), "")) << "after the retry every participant is in";
    }
  }
}

}  // namespace
}  // namespace app
