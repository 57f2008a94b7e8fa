#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialogue.h"
#include "app/open_fileblock.h"
#include "app/program_test_fixture.h"
#include "browser/browser_settings.h"
#include "console/console.h"

namespace app {
namespace {

using namespace console;  // key words
using club::testing::Entrant;

class CommandLoopTest : public testing::ProgramTest {};

// Participants P01, P02, ... (in Last Name order), scores rising with the number.
std::vector<Entrant> Numbered(int count) {
  std::vector<Entrant> entrants;
  for (int i = 1; i <= count; ++i) {
    // The zero keeps text order equal to number order: P02 sorts before P10, where P2 would sort
    // after it. This holds up to 99.
    const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
    entrants.push_back({name, "A", 0, i % 4, {i}, "CLUB " + std::to_string(i % 3)});
  }
  return entrants;
}

TEST_F(CommandLoopTest, EveryMainMenuKeyAndMenuWordReachesItsCommand) {
  MakeClub({{"SMITH", "JOHN"}, {"ADAMS", "MARY"}});
  struct Case {
    std::vector<KeyWord> keys;  // or a click on the menu line at the column, row 25
    // 0 stands for no click. Columns 3 and 8 are the first and last characters of F2-Add, and 9 is
    // the blank after it, so both edges of a word are tried.
    int click_column;
    std::vector<std::string> calls;
  } cases[] = {
      {{kKeyEnter}, 0, {"modify"}},
      {{kKeyF2}, 0, {"add"}},
      {{kKeyF3}, 0, {"delete"}},
      {{kKeyF4}, 0, {"search"}},
      {{kKeyF5}, 0, {"next key"}},
      {{kKeyF6}, 0, {"filter"}},
      {{kKeyF8}, 0, {"print"}},
      {{kKeyF9}, 0, {"status"}},
      {{kKeyF1, kKeyF7, 'a', kKeyF11}, 0, {}},  // nothing, unbound, a plain character
      {{}, 3, {"add"}},
      {{}, 8, {"add"}},
      {{}, 9, {}},  // the blank between two words
      {{}, 12, {"delete"}},
      {{}, 20, {"search"}},
      {{}, 30, {"next key"}},
      {{}, 32, {"filter"}},
      {{}, 45, {"print"}},
      {{}, 57, {"status"}},
  };
  StartNormally();
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    for (KeyWord k : c.keys) script_->Key(k);
    if (c.click_column != 0) script_->Click(c.click_column, 25);
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    // expected is captured by value because the check runs later, when the vector already holds
    // the calls of the cases after it.
    Check([this, expected] { EXPECT_EQ(calls_, expected); });
  }
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, EscCtrlBreakAndTheQuitWordAskAndNoGoesBackToTheList) {
  MakeClub({{"SMITH", "JOHN"}});
  StartNormally();
  script_->Key(kKeyEsc);
  // Enter takes the bracketed default N, so the list returns. Only the y at the end lets Run
  // finish, which is why this test has no Quit step.
  Answer("Quit program? [N]", kKeyEnter);
  Check([this] { EXPECT_EQ(Line().substr(0, 8), "  F2-Add"); });
  script_->Click(78, 25);
  Answer("Quit program? [N]", 'n');
  script_->Key(kKeyCtrlBreak);  // does not stop the program: it asks like Esc
  Answer("Quit program? [N]", 'n');
  script_->Click(71, 25, kButtonRight);  // the right button is Esc wherever it is
  Answer("Quit program? [N]", 'y');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{});
}

TEST_F(CommandLoopTest, AfterAddAndFilterTheCurrentEntryComesOnTheTopRowAfterOthersItStays) {
  MakeClub(Numbered(40));  // P20 and the 19 after it fill a window
  // Each command makes P20 current, as a command that found or added it would.
  const auto make_p20_current = [this](const std::string& name) {
    return [this, name] {
      calls_.push_back(name);
      // The entrants are stored in order, so P20 is record 20. The reference and the key must name
      // the same entry: the key is the last name padded to 20 characters (3 + 17) and the first
      // name padded to 10 (1 + 9).
      State().current_ref = 20;
      State().current_key = "P20" + std::string(17, ' ') + "A" + std::string(9, ' ');
    };
  };
  setup_.commands.add = make_p20_current("add");
  setup_.commands.filter = make_p20_current("filter");
  setup_.commands.search = make_p20_current("search");
  struct Case {
    KeyWord key;
    int row_of_p20;
  } cases[] = {{kKeyF2, 1}, {kKeyF6, 1}, {kKeyF4, 5}};
  StartNormally();
  for (const Case& c : cases) {
    // Each case starts from row 5, since the one before may have left the cursor on row 1. Search
    // then keeps P20 on row 5, while Add and Filter move it to row 1.
    script_->Keys({kKeyCtrlPgUp, kKeyDown, kKeyDown, kKeyDown, kKeyDown});  // cursor on row 5
    script_->Key(c.key);
    Check([this, c] {
      EXPECT_EQ(ListRow(c.row_of_p20).substr(0, 6), "P20, A") << c.key;
      // List row 1 is screen row 4, hence the 3; 0x1E is the highlight of the colour set.
      EXPECT_EQ(script_->RowAttrs(3 + c.row_of_p20)[1], '\x1E') << "the cursor is on it";
    });
  }
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, WhenNothingPassesTheFilterItIsSwitchedOffAndTheWholeListReturns) {
  MakeClub({{"SMITH", "JOHN"}, {"ADAMS", "MARY"}});
  setup_.commands.filter = [] {
    // Rejects every entry, so the Browser has nothing to show although the club has two
    // participants.
    browser::SetBrowserFilter([](Fileblock*, int, RecordRef, const std::string&) { return false; });
  };
  // The pass without a switch has to come first: filtering_off, once assigned, stays in setup_ for
  // the next pass.
  for (const bool own_switch : {false, true}) {
    SCOPED_TRACE(own_switch ? "the commands' own switch" : "the Browser's filter cleared");
    // Each pass is a program run of its own, with a fresh script and an empty call list.
    NewScript();
    calls_.clear();
    if (own_switch) {
      setup_.commands.filtering_off = [this] {
        calls_.push_back("filtering off");
        browser::ClearBrowserFilter();
      };
    }
    StartNormally();
    script_->Key(kKeyF6);
    Acknowledge(" No records found matching current filter. Filtering disabled. Press any key...");
    Check([this] {
      EXPECT_FALSE(browser::BrowserFiltering());
      EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
      EXPECT_EQ(ListRow(2).substr(0, 5), "SMITH");
    });
    Quit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(calls_, own_switch ? std::vector<std::string>{"filtering off"} : std::vector<std::string>{});
  }
}

TEST_F(CommandLoopTest, HomeAndEndScrollTheRowsSidewaysAndCtrlPgDnGoesToTheLast) {
  MakeClub(Numbered(30));
  StartNormally();
  script_->Key(kKeyEnd);
  Check([this] {
    EXPECT_EQ(ListRow(1).substr(0, 9), "LIMITED  ") << "20 columns to the right, no further";
    EXPECT_EQ(Cells(3, 2, 9), "Class    ");
  });
  // Home returns to the first column in one step, however far the rows were scrolled.
  script_->Keys({kKeyRight, kKeyHome});
  Check([this] { EXPECT_EQ(ListRow(1).substr(0, 6), "P01, A"); });
  script_->Key(kKeyCtrlPgDn);
  Check([this] {
    // Thirty entries in a window of 20 rows: the last one stands on the bottom row, screen row 23,
    // with P11 at the top.
    EXPECT_EQ(ListRow(20).substr(0, 6), "P30, A");
    EXPECT_EQ(script_->RowAttrs(23)[1], '\x1E');
  });
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, RebuildRenumbersTheParticipantsAndStartsAgainAtTheTopOfTheLastNameOrder) {
  // Stored as records 1 to 4 in this order; deleting record 2, GONE, leaves the gap that the
  // rebuild has to close.
  MakeClub({{"SMITH", "JOHN", 0, 0, {10}}, {"GONE", "X"}, {"ADAMS", "MARY", 0, 0, {300}}, {"BROWN", "ED", 0, 0, {50}}},
           {2});
  std::vector<RecordRef> modified;
  setup_.commands.modify = [&modified] { modified.push_back(State().current_ref); };
  setup_.commands.next_key = [] {
    State().key_number = club::kKeyTotalScore;
    State().current_key = club::ParticipantKey(State().current_record, club::kKeyTotalScore);
  };
  StartNormally();
  // The totals are 300, 50 and 10 with the highest first, so one Down from ADAMS reaches BROWN,
  // record 4.
  script_->Keys({kKeyF5, kKeyDown, kKeyEnter});  // Total Score order: ADAMS, BROWN, SMITH
  Check([this] {
    EXPECT_EQ(Cells(1, 64, 17), " Key: Total Score");
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
  });
  script_->Key(kKeyF10);
  Check([this] {
    EXPECT_EQ(Cells(1, 64, 16), " Key: Last Name ");
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
    EXPECT_EQ(ListRow(2).substr(0, 5), "BROWN");
    EXPECT_EQ(ListRow(3).substr(0, 5), "SMITH");
    EXPECT_EQ(ListRow(4), "");
    EXPECT_EQ(script_->RowAttrs(4)[1], '\x1E') << "the cursor on the first participant";
    // The rebuilt fileblock no longer holds the space of GONE.
    EXPECT_EQ(DeletedRecordCount(Club().fileblock), 0);
  });
  script_->Keys({kKeyDown, kKeyDown, kKeyEnter});  // SMITH, now record 1; ADAMS 2, BROWN 3
  Quit();
  EXPECT_EQ(Run(), 0);
  // The 4 is BROWN before the rebuild, the 1 is SMITH after it, third in Last Name order.
  EXPECT_EQ(modified, (std::vector<RecordRef>{4, 1}));
}

}  // namespace
}  // namespace app
