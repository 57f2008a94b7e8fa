#include "app/printing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/print_test_support.h"
#include "store/errors.h"

namespace app {
namespace {

using print_testing::Club;
using print_testing::Entrant;
using print_testing::ListsFixture;
using Lines = std::vector<std::string>;

using ListProc = std::function<void(Fileblock*, Printer&)>;
struct NamedList {
  const char* name;
  ListProc print;
};
const NamedList kLists[] = {
    {"men limited", [](Fileblock* f, Printer& p) { PrintScoreList(f, p, kScoreLists[6]); }},
    {"score sheet", PrintScoreSheet},
    {"non-member labels", PrintNonMemberLabels},
    {"member labels", PrintMemberLabels},
};

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The first n lines.
Lines Prefix(const Lines& lines, std::size_t n) {
  return Lines(lines.begin(),
               lines.begin() + static_cast<std::ptrdiff_t>(std::min(n, lines.size())));
}

const std::string kQuitQuestion = Padded("Do you really wish to quit? [N]");

class PrintFrameTest : public ListsFixture {
 protected:
  // What the list prints undisturbed.
  Lines Undisturbed(const ListProc& print) {
    MemoryPrinter printer;
    print(fileblock_, printer);
    return printer.lines();
  }
};

TEST_F(PrintFrameTest, AnEmptyFileblockGivesANoticeAndPrintsNothing) {
  Build({});
  for (const NamedList& list : kLists) {
    std::string seen;
    AcknowledgeNotice(&seen);
    list.print(fileblock_, printer_);
    EXPECT_EQ(seen, Padded(" No records available. Press any key...")) << list.name;
    EXPECT_TRUE(script_.Exhausted()) << list.name << ": the notice waits for a key";
  }
  EXPECT_EQ(printer_.opens(), 0);
  EXPECT_EQ(script_.Tones(), (std::vector<int>{700, 700, 700, 700}));
}

TEST_F(PrintFrameTest, WhilePrintingTheListTitleAndTheAbortLineShow) {
  Build(Club());
  std::string header;
  std::string message;
  printer_.OnLine([&](int lines) {
    if (lines != 1) return;
    header = script_.RowText(1);
    message = script_.RowText(25);
  });
  PrintScoreSheet(fileblock_, printer_);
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
    const std::size_t tones = script_.Tones().size();
    c.list.print(fileblock_, printer);
    EXPECT_EQ(seen, Padded(" Printer error. Press any key..."));
    EXPECT_EQ(script_.Tones().size(), tones + 1);
    EXPECT_EQ(printer.lines().size(), c.kept);
    EXPECT_FALSE(printer.is_open());
    EXPECT_EQ(State().current_record.LastName(), c.stopped_at);
    EXPECT_TRUE(script_.Exhausted()) << "one notice only";
  }
}

// Mended: a list that printed nothing but its heading on a printer that had failed
// would otherwise end as if it had been printed.
TEST_F(PrintFrameTest, APrinterErrorNoTestSawIsReportedAtTheEnd) {
  const Entrant moore{"MOORE",      "MIKE",     print_testing::kCadet, print_testing::kLimited,
                      {0, 0, 0, 0}, "LIMESTONE"};
  Build({moore});
  // Nothing to print: the score list and the member labels make no printer test at
  // all; the score sheet makes its usual one after the record it leaves out.
  for (const NamedList& list : {kLists[0], kLists[1], kLists[3]}) {
    MemoryPrinter printer;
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
      printer.OnLine([&](int lines) {
        if (lines != 8) return;  // in the first record's lines (for the score list: the second)
        script_.Key('x');
        Answer('y', &seen);
      });
      list.print(fileblock_, printer);
      EXPECT_EQ(seen, kQuitQuestion) << list.name;
      EXPECT_LT(printer.lines().size(), full.size()) << list.name;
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
        Answer('n', &seen);
      });
      list.print(fileblock_, printer);
      EXPECT_EQ(seen, kQuitQuestion) << list.name;
      EXPECT_EQ(printer.lines(), full) << list.name << ": No goes on to the end";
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
  const Lines full = [&] {
    MemoryPrinter printer;
    PrintScoreSheet(fileblock_, printer);
    return printer.lines();
  }();
  const std::string lock_question = Padded("A lock prevents access. Try again? [Y]");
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
      EXPECT_EQ(printer.lines(), full);
      EXPECT_FALSE(State().lock_retry);
    } else {
      EXPECT_TRUE(State().lock_retry);
      EXPECT_EQ(script_.RowText(25), std::string(80, ' ')) << "no message after the question";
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
  EXPECT_EQ(seen, Padded(" IsamError: " + std::to_string(store::kErrOs) + ". Press any key..."));
  EXPECT_FALSE(printer.is_open());
  EXPECT_GT(printer.lines().size(), 2u);
  EXPECT_LT(printer.lines().size(), 86u);
}

TEST(PrintFrameHelpersTest, BlankRunIsAtLeastOneBlankAndScoresTakeFive) {
  EXPECT_EQ(BlankRun(3), "   ");
  EXPECT_EQ(BlankRun(1), " ");
  EXPECT_EQ(BlankRun(0), " ");
  EXPECT_EQ(BlankRun(-4), " ");
  EXPECT_EQ(ScoreText(7), "    7");
  EXPECT_EQ(ScoreText(500), "  500");
  EXPECT_EQ(ScoreText(-32768), "-32768") << "a damaged score is never cut";
}

}  // namespace
}  // namespace app
