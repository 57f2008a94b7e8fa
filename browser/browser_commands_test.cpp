// The Browser's commands through real keys: moves by line and page at both ends of the
// range, first and last, sideways scrolling, the exit and user commands, help.
#include "browser/browser_commands.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "console/keys.h"

namespace browser::testing {
namespace {

using namespace console;

// Drives whole Browse runs from scripted keys. A test sets the opening window with StartAt, may
// queue CountFirstPage, and then calls Press, which adds the closing Esc. The build counts taken
// on either side of the keys show whether a key rebuilt the page or only moved the cursor.
class CommandTest : public BrowserTest {
 protected:
  // The window opens with entry n on row `row`.
  void StartAt(int n, int row) {
    // The command has to be cleared as well: the Esc of an earlier run left 3 in it, which would
    // quit before any key is read.
    key_ = NameKey(n);
    ref_ = n;
    current_row_ = static_cast<std::int16_t>(row);
    command_ = 0;
  }
  // Runs Browse with the keys, then Esc; the screen stays as the last command left it.
  void Press(std::initializer_list<KeyWord> keys) {
    script_.Keys(keys);
    // The count is taken just ahead of Esc, so it covers the first page and the tested keys.
    script_.Then([this] { builds_before_esc_ = builds_; }).Key(kKeyEsc);
    // A failed ASSERT leaves only this helper; the test that called it carries on with its own
    // checks.
    ASSERT_EQ(Run(), kBrowseCommand);
    ASSERT_EQ(command_, 3);
  }
  // Builds made by the keys after the first page.
  int BuildsByKeys() const { return builds_before_esc_ - first_page_builds_; }
  void CountFirstPage() {
    // Has to be called before Press: the script runs in the order it was queued, and this snapshot
    // belongs between the first page and the keys.
    script_.Then([this] { first_page_builds_ = builds_; });
  }

  int first_page_builds_ = 0;
  int builds_before_esc_ = 0;
};

TEST_F(CommandTest, DownOnTheLastRowScrollsByTheStep) {
  struct Case {
    int scroll_step;
    int first;   // the name now in row 1
    int cursor;  // the cursor's row, on N021
  };
  // The window opens on N001 to N020 with the cursor on N020. A step of 5 shows N006 to N025 with
  // N021 in row 16; steps 0 and 21 both fall back to half of 20 rows, so N011 comes to the top and
  // N021 stands in row 11.
  for (const Case c : {Case{1, 2, 20}, Case{0, 11, 11}, Case{5, 6, 16}, Case{21, 11, 11}}) {
    SCOPED_TRACE(c.scroll_step);
    Settings().scroll_step = static_cast<std::uint16_t>(c.scroll_step);
    StartAt(20, 20);
    Press({kKeyDown});
    EXPECT_EQ(ShownNames(), Names(c.first, 20));
    EXPECT_EQ(Highlighted(), c.cursor);
    EXPECT_EQ(ShownName(c.cursor), "N021");
  }
}

TEST_F(CommandTest, LineMovesAtTheEndsOfTheRange) {
  struct Case {
    const char* what;
    bool keep_range_ends;
    int start, row;
    KeyWord key;
    int first, cursor;
    bool rebuilt;
  };
  // N050 on row 1 scrolls back by 10, so the page starts at N040 and the cursor is on N049 in row
  // 10. N050 on row 5 means a page from N046, where Up and Down have room to move without a
  // rebuild. At the ends of the index the screen is the same with or without known range ends;
  // only the build count tells the two apart.
  const Case cases[] = {
      {"Up on row 1 at the start re-reads the page", false, 1, 1, kKeyUp, 1, 1, true},
      {"Up on row 1 at the start with the ends known does nothing", true, 1, 1, kKeyUp, 1, 1,
       false},
      {"Up on row 1 inside the range scrolls one step", false, 50, 1, kKeyUp, 40, 10, true},
      {"Up inside the window only moves the cursor", false, 50, 5, kKeyUp, 46, 4, false},
      {"Down on the last entry re-reads the page", false, 300, 20, kKeyDown, 281, 20, true},
      {"Down on the last entry with the ends known does nothing", true, 300, 20, kKeyDown, 281, 20,
       false},
      {"the second key of the table's Down works alike", false, 50, 5, kKeyCtrlX, 46, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().keep_range_ends = c.keep_range_ends;
    StartAt(c.start, c.row);
    CountFirstPage();
    Press({c.key});
    EXPECT_EQ(ShownNames(), Names(c.first, 20));
    EXPECT_EQ(Highlighted(), c.cursor);
    EXPECT_EQ(BuildsByKeys() > 0, c.rebuilt);
  }
}

TEST_F(CommandTest, PageAndEndMovesAtBothEnds) {
  struct Case {
    const char* what;
    bool keep_range_ends;
    int start, row;
    KeyWord key;
    int first, cursor;
    bool rebuilt;
  };
  // The starting entry and row fix the opening page: N023 on row 3 gives N021 to N040, N285 on row
  // 5 and N287 on row 7 both give the last page from N281, and N300 on row 20 gives that page too,
  // so PgUp leads to N261. With the ends known, the cursor must reach the same row although
  // nothing is rebuilt.
  const Case cases[] = {
      {"PgDn brings the next page, the cursor row stays", false, 3, 3, kKeyPgDn, 21, 3, true},
      {"PgUp brings the page before", false, 23, 3, kKeyPgUp, 1, 3, true},
      {"PgUp from the last page", false, 300, 20, kKeyPgUp, 261, 20, true},
      {"PgUp on the first page puts the cursor on row 1", false, 5, 5, kKeyPgUp, 1, 1, true},
      {"PgDn on the last page puts it on the last row", false, 285, 5, kKeyPgDn, 281, 20, true},
      {"PgUp on the first page with the ends known", true, 5, 5, kKeyPgUp, 1, 1, false},
      {"PgDn on the last page with the ends known", true, 285, 5, kKeyPgDn, 281, 20, false},
      {"Home goes to the first page", false, 150, 7, kKeyHome, 1, 1, true},
      {"End goes to the last page", false, 150, 7, kKeyEnd, 281, 20, true},
      {"Ctrl-PgDn is End too", false, 150, 7, kKeyCtrlPgDn, 281, 20, true},
      {"Home on the first page with the ends known", true, 7, 7, kKeyHome, 1, 1, false},
      {"End on the last page with the ends known", true, 287, 7, kKeyEnd, 281, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Settings().keep_range_ends = c.keep_range_ends;
    StartAt(c.start, c.row);
    CountFirstPage();
    Press({c.key});
    EXPECT_EQ(ShownNames(), Names(c.first, 20));
    EXPECT_EQ(Highlighted(), c.cursor);
    // Compared as yes or no, because the cases are about whether the page was rebuilt and not how
    // often.
    EXPECT_EQ(BuildsByKeys() > 0, c.rebuilt);
  }
}

TEST_F(CommandTest, EndInARangeSmallerThanTheWindowStopsOnItsLastEntry) {
  // The range holds N250 to N259, so N252 on row 3 opens with all ten entries showing. End goes to
  // row 10, and Down and PgDn then find nothing after N259 to bring in.
  low_ = "N25";
  high_ = "N25";
  StartAt(252, 3);
  Press({kKeyEnd, kKeyDown, kKeyPgDn});
  EXPECT_EQ(ShownNames(), Names(250, 10));
  EXPECT_EQ(Highlighted(), 10);
}

TEST_F(CommandTest, SidewaysScrollingChangesTheOffsetAndRepaints) {
  struct Case {
    std::uint16_t offset;
    KeyWord key;
    std::uint16_t after;
    bool repainted;
  };
  // Left at 0 changes nothing, and Right at 31999 wraps to 0. Ctrl-D is a second key for Right.
  const Case cases[] = {
      {0, kKeyLeft, 0, false}, {5, kKeyLeft, 4, true},
      {7, kKeyRight, 8, true}, {31999, kKeyRight, 0, true},  // 32000 presses from 0 come back to 0
      {3, kKeyCtrlD, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    StartAt(1, 1);
    offset_ = c.offset;
    int paints_before = 0;
    // Taken after the first page, so that its paints are not counted.
    script_.Then([&] { paints_before = paints_; });
    Press({c.key});
    EXPECT_EQ(offset_, c.after);
    // The loop highlights the cursor row after every command that does not end it, which is one
    // paint even when the offset stays put; more than one means that the rows were repainted.
    EXPECT_EQ(paints_ - paints_before > 1, c.repainted);
  }
  offset_ = 2;
  StartAt(1, 1);
  Press({});
  // With an offset of 2 the name N001 loses its first two characters, while key and record number
  // are shown whole.
  EXPECT_EQ(Shown(1), "01|N001|1");
}

TEST_F(CommandTest, FarRightAndFarLeftSetTheOffsetAndReReadThePage) {
  // Commands 16 and 17 are put on End and Home, which the other tests use for the last and the
  // first page.
  ASSERT_TRUE(BindBrowserKeys(16, 1, kKeyEnd));
  ASSERT_TRUE(BindBrowserKeys(17, 1, kKeyHome));
  struct Case {
    std::optional<std::uint16_t> limit;
    KeyWord key;
    std::uint16_t after;
  };
  // Without a limit the offset stays at the 32767 that command 16 stores; with a limit of 20 it
  // comes back as 20.
  for (const Case c : {Case{std::nullopt, kKeyEnd, 32767}, Case{20, kKeyEnd, 20},
                       Case{std::nullopt, kKeyHome, 0}}) {
    offset_limit_ = c.limit;
    offset_ = 9;
    StartAt(40, 6);
    CountFirstPage();
    Press({c.key});
    EXPECT_EQ(offset_, c.after);
    EXPECT_EQ(Highlighted(), 6);
    // One build for each of the 20 rows: the page was read again exactly once.
    EXPECT_EQ(BuildsByKeys(), 20);
  }
}

TEST_F(CommandTest, ExitCommandsReturnTheCursorsEntryAndRecord) {
  // 28 and 37 are the two ends of the exit range and 30 lies inside it; Enter's command 2 is the
  // exit command outside that range.
  ASSERT_TRUE(BindBrowserKeys(30, 1, kKeyF2));
  ASSERT_TRUE(BindBrowserKeys(28, 1, kKeyF10));
  ASSERT_TRUE(BindBrowserKeys(37, 1, kKeyF9));
  struct Case {
    KeyWord key;
    std::uint8_t command;
  };
  for (const Case c : {Case{kKeyEnter, 2}, Case{kKeyF2, 30}, Case{kKeyF10, 28}, Case{kKeyF9, 37}}) {
    SCOPED_TRACE(c.command);
    StartAt(10, 1);
    // Two Downs from N010 on row 1 reach N012 on row 3. No Esc is queued, since the last key has
    // to end Browse itself.
    script_.Keys({kKeyDown, kKeyDown, c.key});
    EXPECT_EQ(Run(), kBrowseCommand);
    EXPECT_EQ(command_, c.command);
    EXPECT_EQ(ref_, 12);
    EXPECT_EQ(key_, "N012");
    EXPECT_EQ(NameOf(record_), "N012");
    EXPECT_EQ(current_row_, 3);
  }
  // A leftover key would mean that some run had ended too early.
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(CommandTest, EnterOnARecordDeletedMeanwhileReReadsThePageInstead) {
  StartAt(1, 1);
  // The record goes once the cursor stands on N003 and before Enter, so the window still lists an
  // entry whose record is deleted.
  script_.Keys({kKeyDown, kKeyDown}).Then([&] { Delete(3); });
  Press({kKeyEnter});
  // Names gives N004 to N023; with N001 and N002 put in front there are 22 names, and the cut to
  // 20 leaves N021 as the last.
  std::vector<std::string> expected = Names(4, 20);
  expected.insert(expected.begin(), {"N001", "N002"});
  expected.resize(20);
  EXPECT_EQ(ShownNames(), expected);
  EXPECT_EQ(Highlighted(), 2);  // the entry before the deleted one, on the row above
}

TEST_F(CommandTest, PlusReReadsAroundTheCursorAndShowsChangesMadeMeanwhile) {
  StartAt(2, 2);
  std::string before;
  // The new entry points at record 7 under a key that does not match its name, so the row shows
  // N007 beside N0015. N002 keeps row 2, and the entry just before it is now N0015, which pushes
  // N001 off the top.
  script_.Then([&] {
    before = Shown(1);
    IndexInsert(fb_, 1, 7, "N0015");  // sorts between N001 and N002
  });
  Press({'+'});
  EXPECT_EQ(before, "N001|N001|1");
  EXPECT_EQ(Shown(1), "N007|N0015|7");
  EXPECT_EQ(Shown(2), "N002|N002|2");
  EXPECT_EQ(Highlighted(), 2);
}

TEST_F(CommandTest, HelpCallsTheHelpProcedureWithItsContext) {
  std::vector<std::tuple<std::uint8_t, Fileblock*, std::uint16_t>> calls;
  Settings().help_context = 42;
  StartAt(1, 1);
  // With no procedure set, the command falls through and the loop goes on to Esc.
  Press({kKeyF1});  // no procedure: nothing
  Settings().help_proc = [&](std::uint8_t kind, Fileblock* fb, std::uint16_t context) {
    calls.emplace_back(kind, fb, context);
  };
  StartAt(1, 1);
  Press({kKeyF1});
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], std::make_tuple(std::uint8_t{7}, fb_, std::uint16_t{42}));
}

TEST_F(CommandTest, UserCommandsRunTheProcedureOnTheCursorsRecord) {
  ASSERT_TRUE(BindBrowserKeys(20, 1, kKeyF7));
  StartAt(1, 1);
  Press({kKeyF7});  // without a procedure the command is ignored

  struct Call {
    RecordRef ref;
    std::string key;
    std::string name;
    std::uint8_t command;
  };
  std::vector<Call> calls;
  // The procedure captures these by reference, so each run below changes its behaviour without
  // setting it again.
  std::uint8_t leave = 0;
  std::int16_t status = 0;
  bool delete_it = false;
  user_ = [&](Fileblock* fb, std::span<std::uint8_t> record, RecordRef ref, const std::string& key,
              int key_number, std::uint8_t& command, std::int16_t& st, std::uint16_t) {
    EXPECT_EQ(fb, fb_);
    EXPECT_EQ(key_number, 1);
    calls.push_back({ref, key, NameOf(record), command});
    if (leave != 0) command = leave;
    st = status;
    // Deleting inside the call means that the re-read Browse makes afterwards already finds the
    // record gone.
    if (delete_it) Delete(ref);
  };

  // Left alone, the command is done once and the next key is read.
  StartAt(5, 1);
  Press({kKeyDown, kKeyF7});
  // Exactly one call: the procedure left 20 in place, which must not run it a second time.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].ref, 6);
  EXPECT_EQ(calls[0].key, "N006");
  EXPECT_EQ(calls[0].name, "N006");
  EXPECT_EQ(calls[0].command, 20);

  // A status ends Browse with it.
  status = 9;
  StartAt(5, 1);
  // No Esc is queued here or in the next run, because the procedure's status or command has to end
  // Browse.
  script_.Key(kKeyF7);
  EXPECT_EQ(Run(), 9);

  // The command it leaves is carried out next.
  status = 0;
  leave = 31;
  StartAt(5, 1);
  script_.Key(kKeyF7);
  // The page is read again first, and 31 is then carried out as an exit command on the same entry,
  // N005.
  EXPECT_EQ(Run(), kBrowseCommand);
  EXPECT_EQ(command_, 31);
  EXPECT_EQ(ref_, 5);

  // Afterwards the page is read again, around the cursor's entry.
  leave = 0;
  delete_it = true;
  // N005 opens on row 3 and is deleted by the procedure, so the re-read finds N004 as the nearest
  // entry before it.
  StartAt(5, 3);
  Press({kKeyF7});
  EXPECT_EQ(ShownName(3), "N004");  // the entry before the deleted one keeps the row
  EXPECT_EQ(ShownName(4), "N006");
}

}  // namespace
}  // namespace browser::testing
