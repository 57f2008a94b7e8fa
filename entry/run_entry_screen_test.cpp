/*
 * These tests drive RunEntryScreen with key words and clicks queued on a scripted console, then
 * check the returned command, the field the screen ended on, the bound variables, the reported
 * errors and the screen cells. A screen reads its whole script in one call, so checks that must
 * happen while it runs are queued with Then or made inside the screen's hooks. Tests that loop
 * over cases either build a fresh screen and console for each case or reuse one set of fields with
 * a different start index.
 */
#include "entry/run_entry_screen.h"

#include <gtest/gtest.h>

#include "console/commands.h"
#include "entry/define_field.h"
#include "entry/entry_command.h"
#include "entry/entry_keys_test_util.h"
#include "entry/entry_test_fixture.h"

namespace entry {
namespace {

using namespace console;  // key words

// Fields, bound variables and options set on screen_ last for the whole test, so a second Run in
// the same test starts from what the first one stored.
class RunEntryScreenTest : public EntryTest {
 protected:
  // With errors recorded, a test compares errors_ with the expected pairs of code and message,
  // which also shows that no further error was reported.
  RunEntryScreenTest() { RecordErrors(); }

  // Three one-per-row fields "XXXX" at rows 1–3, column 10.
  void ThreeFields() {
    for (std::uint16_t i = 0; i < 3; ++i) {
      DefinePictureField(screen_, "F", i + 1, 1, "XXXX", i + 1, 10, 0, i, nullptr, &vars_[i]);
    }
  }
  // The keys are appended to whatever script_ already holds. A click or a Then queued before Run
  // is therefore met before the first of these keys.
  std::uint8_t Run(const Keys& keys, std::uint16_t start = 0, bool read_only = false) {
    for (KeyWord k : keys.words) script_.Key(k);
    return RunEntryScreen(screen_, start, read_only);
  }

  // The fields write into these strings through pointers, so they have to live as long as screen_
  // does. That is why they belong to the fixture and not to a test body.
  std::string vars_[8];
};

// Mode 0 stops at the edges, mode 1 goes round and mode 2 ends the screen.
TEST_F(RunEntryScreenTest, WrapModesAtTheEdgesOfTheScreen) {
  // The fields are empty and four positions wide: three Rights go from position 1 to 4 and the
  // fourth asks to leave. So four Rights end the screen in mode 2, while the mode 0 row sends five
  // to show that repeats do nothing either. Cases that return by themselves have no closing
  // Ctrl-J.
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint16_t start;
    Keys keys;
    std::uint8_t result;
    std::uint16_t ends_on;
  } cases[] = {
      {"1: Enter in the last goes to the first", 1, 2, {kKeyEnter, kKeyCtrlJ}, kDone, 0},
      {"1: Up in the first goes to the last", 1, 0, {kKeyUp, kKeyCtrlJ}, kDone, 2},
      {"1: Left at the start of the first goes to the last", 1, 0, {kKeyLeft, kKeyCtrlJ}, kDone, 2},
      {"1: PgDn ends the screen", 1, 1, {kKeyPgDn}, kLeaveForward, 1},
      {"1: PgUp ends the screen", 1, 1, {kKeyPgUp}, kLeaveBackward, 1},
      {"0: Right at the end of the last does nothing", 0, 2,
       {kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyRight, kKeyCtrlJ}, kDone, 2},
      {"0: Enter in the last does nothing", 0, 2, {kKeyEnter, kKeyCtrlJ}, kDone, 2},
      {"0: Up in the first does nothing", 0, 0, {kKeyUp, kKeyShiftTab, kKeyCtrlJ}, kDone, 0},
      {"0: Enter moves on", 0, 0, {kKeyEnter, kKeyEnter, kKeyCtrlJ}, kDone, 2},
      {"2: Right at the end of the last ends it", 2, 2,
       {kKeyRight, kKeyRight, kKeyRight, kKeyRight}, kLeaveForward, 2},
      {"2: typing past the end of the last ends it", 2, 2, {"abcd"}, kLeaveForward, 2},
      {"2: Enter in the last ends it", 2, 2, {kKeyEnter}, kLeaveForward, 2},
      {"2: Shift-Tab in the first ends it", 2, 0, {kKeyShiftTab}, kLeaveBackward, 0},
      {"Ctrl-PgDn and Ctrl-PgUp", 0, 1, {kKeyCtrlPgDn, kKeyCtrlPgUp, kKeyCtrlJ}, kDone, 0},
      {"Ctrl-Q C goes to the last", 0, 0, {kKeyCtrlQ, "c", kKeyCtrlJ}, kDone, 2},
      {"Down and Up", 0, 0, {kKeyDown, kKeyDown, kKeyUp, kKeyCtrlJ}, kDone, 1},
      {"a start beyond the last field starts at the first", 0, 9, {kKeyCtrlJ}, kDone, 0},
      {"Esc ends the screen", 0, 1, {kKeyEsc}, kAbort, 1},
      {"Ctrl-Break ends the screen like Esc", 0, 1, {kKeyCtrlBreak}, kAbort, 1},
      {"Ctrl-K D ends the screen", 0, 1, {kKeyCtrlK, "d"}, kDone, 1},
  };
  for (const Case& c : cases) {
    // Each case has its own console, so keys left over by a failing case cannot be read by the
    // next one.
    console::ScriptedConsole script;
    EntryScreenInit(screen_);
    ThreeFields();
    // The mode is set after the fields are defined, and RunEntryScreen has to apply it to them
    // when it starts.
    EntryEdgeMode(screen_, c.mode);
    for (KeyWord k : c.keys.words) script.Key(k);
    EXPECT_EQ(RunEntryScreen(screen_, c.start, false), c.result) << c.what;
    EXPECT_EQ(screen_.current_index, c.ends_on) << c.what;
    // The result alone could be right although the screen ended one key too early. An exhausted
    // script proves that each queued key was really consumed.
    EXPECT_TRUE(script.Exhausted()) << c.what;
  }
}

// The refused Done has to move to the blank field, and the same screen must then go on and accept
// a second Done.
TEST_F(RunEntryScreenTest, DoneIsRefusedWhileARequiredFieldIsBlank) {
  ThreeFields();
  EntryFieldByIndex(screen_, 1)->options |= kRequired;
  // The first Ctrl-J is pressed in field 0. The callback runs before "x" is read, so it sees the
  // state just after the refusal: field 1 current and the cursor at its first column, 10, in row
  // 2.
  script_.Key(kKeyCtrlJ);
  script_.Then([&] {
    EXPECT_EQ(screen_.current_index, 1);
    EXPECT_EQ(CursorColumn(), 10);
    EXPECT_EQ(CursorRow(), 2);
  });
  EXPECT_EQ(Run({"x", kKeyCtrlJ}), kDone);
  EXPECT_EQ(errors_, (decltype(errors_){{6, "Field is required."}}));
  // The "x" landed in the field that the refusal made current, although no key moved there.
  EXPECT_EQ(vars_[1], "x");
}

// Leaving is judged by command: Enter and Down are refused in a blank required field, Esc and a
// click are not.
TEST_F(RunEntryScreenTest, ARequiredFieldCannotBeLeftBlankButEscAndClicksMayLeaveIt) {
  EnableEntryMouse();
  ThreeFields();
  EntryFieldByIndex(screen_, 0)->options |= kRequired;
  // Enter refused; Esc leaves it (and ends the screen).
  EXPECT_EQ(Run({kKeyEnter, kKeyDown, kKeyEsc}), kAbort);
  // One error each for Enter and Down, none for Esc.
  EXPECT_EQ(errors_.size(), 2u);
  EXPECT_EQ(screen_.current_index, 0);
  // A click on another field leaves it too; Done then brings the operator back.
  errors_.clear();
  // Column 11 of row 3 lies inside the third field, which covers columns 10 to 13. The click comes
  // before "z", so "z" is typed there.
  script_.Click(11, 3);
  EXPECT_EQ(Run({"z", kKeyCtrlJ, "a", kKeyCtrlJ}), kDone);
  // A single error means that the click left the blank field silently and that the first Ctrl-J
  // was the one refused.
  EXPECT_EQ(errors_, (decltype(errors_){{6, "Field is required."}}));
  EXPECT_EQ(vars_[2], "z");
  EXPECT_EQ(vars_[0], "a");
}

// A refused entry is reported with the refused text on the screen: the character
// that was typed past the end and made the field leave is shown before the message, and
// the cursor stands where editing goes on.
TEST_F(RunEntryScreenTest, ARefusedEntryIsReportedWithTheRefusedTextShown) {
  // The edited text is padded with blanks to the picture's length, so its size says nothing about
  // how much was typed. The index of the last non-blank is used instead: it is 14 for 15 letters,
  // which pass, and 19 for 20 letters, which do not.
  const auto at_most_15 = [](const EntryField& f, std::uint8_t& code, std::string& message) {
    const std::size_t end = f.edit_text.find_last_not_of(' ');
    if (end == std::string::npos || end < 15) return true;
    code = 5;
    message = "Too long.";
    return false;
  };
  // In the name case the 20th letter is typed at position 20. With 15 columns shown, the field is
  // scrolled by 5, so letters 6 to 20 (F to T) are visible and the cursor stands at column 10 + 20
  // - 1 - 5 = 24.
  struct Case {
    const char* what;
    bool score;  // an integer field "999" ranged 0..500, else a name of 20 letters shown in 15
    Keys typed;
    std::pair<int, std::string> error;
    std::string shown;  // the field's columns while the error is reported
    int cursor_column;
  } cases[] = {
      {"a score above the range", true, {"600"}, {5, "Number is out of range."}, "600", 12},
      {"a score emptied", true, {kKeyCtrlY, kKeyEnter}, {4, "Invalid number format."}, "   ", 10},
      {"the 20th letter of a name", false, {"abcdefghijklmnopqrst"}, {5, "Too long."},
       "FGHIJKLMNOPQRST", 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    console::ScriptedConsole script;
    errors_.clear();
    EntryScreenInit(screen_);
    // The wrap mode lets a character typed in the last position leave the field, which is what
    // sets off the check in the cases without an Enter.
    EntryEdgeMode(screen_, kWrapAround);
    // The setting takes no screen argument, so it is switched off again by hand after the loop.
    EntryClearOnFirstKey(true);
    std::int16_t score = 0;
    if (c.score) {
      DefineNumberField(screen_, "Score", 1, 1, "999", 1, 10, 0, 0, 500, &score);
    } else {
      DefinePictureField(screen_, "Name", 1, 1, std::string(20, 'A'), 1, 10, 15, 0, at_most_15,
                         &vars_[0]);
    }
    // This second field gives the leaving command somewhere to go, so that current_index still
    // being 0 at the end proves the refusal.
    DefinePictureField(screen_, "Next", 2, 1, "XXXX", 2, 10, 0, 1, nullptr, &vars_[1]);
    const int width = static_cast<int>(c.shown.size());
    std::string shown;
    int column = 0;
    // Text and cursor are captured inside the hook because the Esc that follows restores the
    // field, and nothing of the refused text could be checked after the run.
    screen_.error_proc = [&](EntryScreen&, std::uint8_t code, std::string_view message) {
      errors_.emplace_back(code, std::string(message));
      // RowText is indexed from 0 and the field starts at column 10, hence offset 9.
      shown = script.RowText(1).substr(9, static_cast<std::size_t>(width));
      column = CursorColumn();
    };
    for (KeyWord k : c.typed.words) script.Key(k);
    script.Key(kKeyEsc);
    EXPECT_EQ(RunEntryScreen(screen_, 0, false), kAbort);
    EXPECT_EQ(errors_, (decltype(errors_){c.error}));
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(column, c.cursor_column);
    EXPECT_EQ(screen_.current_index, 0);  // the refused field was not left
  }
  EntryClearOnFirstKey(false);
}

TEST_F(RunEntryScreenTest, EscDiscardsOnlyTheCurrentField) {
  ThreeFields();
  vars_[1] = "old";
  std::vector<std::uint16_t> post_edits;
  screen_.post_edit_proc = [&](EntryScreen& s) { post_edits.push_back(s.current_index); };
  // The picture takes four letters, so "firs" fills field 0 and moves on, and the "t" goes into
  // field 1. Ctrl-Y clears it there before "new" is typed, which Esc then throws away.
  EXPECT_EQ(Run({"first", kKeyCtrlY, "new", kKeyEsc}), kAbort);
  EXPECT_EQ(vars_[0], "firs");  // kept: stored when the field was left
  EXPECT_EQ(vars_[1], "old");
  // The post-edit hook fires for the field left by Esc as well as for the one left by typing.
  EXPECT_EQ(post_edits, (std::vector<std::uint16_t>{0, 1}));
  // The screen must show the restored text too, not just the variable.
  EXPECT_EQ(Cells(2, 10, 4), "old ");
}

// Row 1: fields at columns 1, 20, 40; row 2: at 5, 30 (protected), 50; row 3: at 25.
TEST_F(RunEntryScreenTest, DownAndUpChooseByColumn) {
  const std::uint16_t layout[][2] = {{1, 1}, {1, 20}, {1, 40}, {2, 5}, {2, 30}, {2, 50}, {3, 25}};
  int i = 0;
  for (const auto& [row, col] : layout) {
    // Index 4 is the field at row 2, column 30. Protection is switched on just before it is
    // defined and off again right after.
    if (i == 4) EntryProtectFields(true);
    DefinePictureField(screen_, "", row, 60, "XXX", row, col, 0, 0, nullptr, &vars_[i++]);
    EntryProtectFields(false);
  }
  // The column that counts is the cursor's, not the field's. In the second case two Rights move it
  // from 40 to 42, which still selects the field at 5 because 50 lies to the right.
  struct Case {
    std::uint16_t start;
    Keys keys;
    std::uint16_t ends_on;
  } cases[] = {
      {2, {kKeyDown}, 3},                      // column 40: 30 is protected, 5 is left of it
      {2, {kKeyRight, kKeyRight, kKeyDown}, 3},
      {0, {kKeyDown}, 3},                      // column 1: nothing left of it, first to the right
      {5, {kKeyUp}, 2},                        // column 50: rightmost at or left is 40
      {3, {kKeyUp}, 0},
      {1, {kKeyDown, kKeyDown}, 6},            // 20 → 5 → 25 (the only field of row 3)
      {6, {kKeyUp}, 3},                        // column 25: 5 (30 protected)
      {6, {kKeyUp, kKeyUp}, 0},                // then column 5 in row 1: the field at 1
  };
  for (const Case& c : cases) {
    // The fields are defined once and no case types any text, so one screen and one console serve
    // all the cases.
    for (KeyWord k : c.keys.words) script_.Key(k);
    script_.Key(kKeyCtrlJ);
    EXPECT_EQ(RunEntryScreen(screen_, c.start, false), kDone);
    EXPECT_EQ(screen_.current_index, c.ends_on) << "from " << c.start;
  }
}

// Coming back into a field, the cursor lands where the command that left the field
// after it points: Left at the last position shown, Shift-Tab at the start of the
// last segment, Ctrl-Left at the start of the last word, anything else at the start.
TEST_F(RunEntryScreenTest, MovingBackPlacesTheCursorByTheCommand) {
  // Position p of the field is shown at column 10 + p - 1. So the last of 10 shown columns is 19,
  // the third segment of "999-999-9999" starts at position 9 and column 18, and "two" in "one two"
  // starts at position 5 and column 14.
  struct Case {
    const char* what;
    const char* picture;
    std::uint8_t width;
    const char* text;
    KeyWord key;
    int column;
  } cases[] = {
      {"Left: the last column shown", "XXXXXXXXXXXXXXXXXXXX", 10, "one two three", kKeyLeft, 19},
      {"Left: the last position", "XXXXXX", 0, "ab", kKeyLeft, 15},
      {"Shift-Tab: the last segment", "999-999-9999", 0, "", kKeyShiftTab, 18},
      {"Ctrl-Left: the last word", "XXXXXXXXXX", 0, "one two", kKeyCtrlLeft, 14},
      {"Ctrl-Left: a one-letter last word", "XXXXXXXX", 0, "abcdef h", kKeyCtrlLeft, 17},
      {"Up: the start", "XXXXXX", 0, "ab", kKeyUp, 10},
  };
  for (const Case& c : cases) {
    console::ScriptedConsole script;
    EntryScreenInit(screen_);
    vars_[0] = c.text;
    DefinePictureField(screen_, "A", 1, 1, c.picture, 1, 10, c.width, 0, nullptr, &vars_[0]);
    DefinePictureField(screen_, "B", 2, 1, "XXXX", 2, 10, 0, 0, nullptr, &vars_[1]);
    // The run starts in field B with the cursor at its start, so even Left and Ctrl-Left leave it
    // at once. The callback then looks at field A before Ctrl-J ends the screen.
    script.Key(c.key).Then([&] {
      EXPECT_EQ(screen_.current_index, 0) << c.what;
      EXPECT_EQ(CursorColumn(), c.column) << c.what;
    });
    script.Key(kKeyCtrlJ);
    EXPECT_EQ(RunEntryScreen(screen_, 1, false), kDone) << c.what;
  }
}

TEST_F(RunEntryScreenTest, TopAndBottomRowCommandsChooseByColumn) {
  // The two commands are bound to F2 and F3 in the table that EntryCommands() returns, so that
  // scripted keys can reach them.
  BindCommand(EntryCommands(), kEntryCommandsSize - 1, kTopRowField, 1, kKeyF2);
  BindCommand(EntryCommands(), kEntryCommandsSize - 1, kBottomRowField, 1, kKeyF3);
  const std::uint16_t layout[][2] = {{1, 1}, {1, 20}, {2, 5}, {3, 1}, {3, 30}};
  int i = 0;
  for (const auto& [row, col] : layout) {
    DefinePictureField(screen_, "", row, 60, "XXX", row, col, 0, 0, nullptr, &vars_[i++]);
  }
  EXPECT_EQ(Run({kKeyF2, kKeyCtrlJ}, 4), kDone);  // column 30 in row 1: the field at 20
  EXPECT_EQ(screen_.current_index, 1);
  EXPECT_EQ(Run({kKeyF3, kKeyCtrlJ}, 2), kDone);  // column 5 in row 3: the field at 1
  EXPECT_EQ(screen_.current_index, 3);
}

// Clicks are given in console coordinates, while fields and prompts are defined relative to the
// window. The City prompt at row 3, column 2 is therefore hit in row 8, columns 6 to 9, and its
// left delimiter stands at column 19, just before the field at 20.
TEST_F(RunEntryScreenTest, MouseClicksSelectFieldsAndToggleYesNo) {
  EnableEntryMouse();
  EXPECT_TRUE(script_.MouseReporting());
  EntryScreenWindow(screen_, 5, 6, 78, 20, 0, 0x07, 0x07);  // field (r, c) at console (5 + r, 4 + c)
  EntryDelimiters(screen_, '[', ']', 0x07, 0x07);
  std::uint8_t yes = 0;
  DefinePictureField(screen_, "Name", 1, 2, "XXXX", 1, 16, 0, 0, nullptr, &vars_[0]);
  DefinePictureField(screen_, "City", 3, 2, "XXXX", 3, 16, 0, 0, nullptr, &vars_[1]);
  DefineBooleanField(screen_, "Sponsored", 5, 2, "", 5, 16, 0, &yes);
  EntryProtectFields(true);
  DefinePictureField(screen_, "Total", 7, 2, "XXXX", 7, 16, 0, 0, nullptr, &vars_[2]);
  EntryProtectFields(false);

  // A column of 0 is no click position: it marks the case that starts on the yes/no field and
  // clicks that field itself.
  struct Case {
    const char* what;
    int column, row;
    std::uint16_t ends_on;
    std::uint8_t yes;
  } cases[] = {
      {"a click on a prompt selects its field", 8, 8, 1, 0},
      {"a click on a delimiter selects the field", 19, 8, 1, 0},
      {"a click on a protected field does nothing", 21, 12, 0, 0},
      {"a click outside the window does nothing", 2, 8, 0, 0},
      {"a click beside a prompt does nothing", 10, 8, 0, 0},
      {"a click on the current yes/no toggles it", 0, 0, 2, 1},
  };
  for (const Case& c : cases) {
    // The toggle is stored in this variable when the screen ends, so it is reset for each case.
    yes = 0;
    std::uint16_t start = 0;
    if (c.column == 0) {
      start = 2;
      // The yes/no field at row 5, column 16 stands at console row 10, column 20. The click
      // toggles it without ending the screen, and Ctrl-J is still needed.
      script_.Click(20, 10);
    } else {
      script_.Click(c.column, c.row);
    }
    script_.Key(kKeyCtrlJ);
    EXPECT_EQ(RunEntryScreen(screen_, start, false), kDone) << c.what;
    EXPECT_EQ(screen_.current_index, c.ends_on) << c.what;
    EXPECT_EQ(yes, c.yes) << c.what;
    // The cell is checked in every case: the yes/no field must show its value even when another
    // field was clicked.
    EXPECT_EQ(Cells(10, 20, 1), c.yes ? "Y" : "N") << c.what;
  }
}

TEST_F(RunEntryScreenTest, PointerIsConfinedToAFramedWindowWhileRunning) {
  EnableEntryMouse();
  EntryScreenWindow(screen_, 5, 6, 78, 20, 1, 0x07, 0x07);
  ThreeFields();
  const PointerLimits before = CurrentPointerLimits();
  // The limits and the pointer are checked from a callback because both are put back by the time
  // RunEntryScreen returns.
  script_.Then([&] {
    EXPECT_EQ(CurrentPointerLimits(), (PointerLimits{5, 6, 78, 20}));
    EXPECT_TRUE(PointerShown());
  });
  EXPECT_EQ(Run({kKeyCtrlJ}), kDone);
  EXPECT_EQ(CurrentPointerLimits(), before);
  EXPECT_FALSE(PointerShown());
}

TEST_F(RunEntryScreenTest, ExitFieldsEndTheScreenWithAUserExit) {
  EnableEntryMouse();
  ThreeFields();
  EntryFieldByIndex(screen_, 2)->options |= kExitField;
  // The two Enters lead to the third field. There "x" is refused, as an exit field takes no
  // typing, and the next Enter becomes the user exit.
  EXPECT_EQ(Run({kKeyEnter, kKeyEnter, "x", kKeyEnter}), kUserExit);  // typing: beeps, no text
  EXPECT_EQ(vars_[2], "");
  // The run starts on field 0, so a click on an exit field that is not current ends the screen
  // too, with no further key.
  script_.Click(10, 3);
  EXPECT_EQ(Run({}), kUserExit);
  EXPECT_EQ(screen_.current_index, 2);
}

TEST_F(RunEntryScreenTest, ClickReportingFieldWithoutAYesNoValueEndsWith45) {
  EnableEntryMouse();
  ThreeFields();
  // The state bit is set by hand on a plain text field. With no yes/no value to toggle, the click
  // is handed to the caller as the screen's result.
  EntryFieldByIndex(screen_, 0)->state |= kReportClick;
  script_.Click(10, 1);
  EXPECT_EQ(Run({}), kToggleValue);
}

TEST_F(RunEntryScreenTest, PreEditProcThatMovesTheFieldSkipsTheOneAboutToBeEdited) {
  ThreeFields();
  std::vector<std::uint16_t> seen;
  // The hook changes current_field and leaves current_index alone. The 2 recorded in seen shows
  // that the index was brought into line and that the hook fired again for the new field before it
  // was edited.
  screen_.pre_edit_proc = [&](EntryScreen& s) {
    seen.push_back(s.current_index);
    if (s.current_index == 1) s.current_field = EntryFieldByIndex(s, 2);
  };
  EXPECT_EQ(Run({"a", kKeyEnter, "c", kKeyCtrlJ}), kDone);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0, 1, 2}));
  EXPECT_EQ(vars_[0], "a");
  // Field 1 was announced to the hook but not edited, so "c" went to field 2.
  EXPECT_EQ(vars_[1], "");
  EXPECT_EQ(vars_[2], "c");
}

// The only field is both first and last: moves out of it are refused, while Enter and
// a click end the screen forward.
TEST_F(RunEntryScreenTest, SingleFieldScreenEndsOnEnterAndRefusesOtherMoves) {
  struct Case {
    Keys keys;
    std::uint8_t result;
  } cases[] = {
      {{"ab", kKeyDown, kKeyUp, kKeyTab, kKeyCtrlJ}, kDone},
      {{kKeyLeft, kKeyShiftTab, kKeyCtrlLeft, kKeyEnter}, kLeaveForward},
      {{"abcde", kKeyEnter}, kLeaveForward},  // wrap mode 0 took AdvanceAtEnd away first
      {{kKeyPgUp}, kLeaveBackward},
  };
  for (const Case& c : cases) {
    console::ScriptedConsole script;
    EntryScreenInit(screen_);
    DefinePictureField(screen_, "F", 1, 1, "XXXX", 1, 10, 0, 0, nullptr, &vars_[0]);
    for (KeyWord k : c.keys.words) script.Key(k);
    EXPECT_EQ(RunEntryScreen(screen_, 0, false), c.result);
    // EntryEdgeMode is not called in this test: the run itself switches a screen with a single
    // field to kWrapLeave.
    EXPECT_EQ(screen_.wrap_mode, kWrapLeave);
  }
  EnableEntryMouse();
  // screen_ still holds the field of the last case. A click on it counts as a move forward and
  // ends the screen without another key.
  script_.Click(11, 1);
  EXPECT_EQ(Run({}), kLeaveForward);
}

TEST_F(RunEntryScreenTest, ReadOnlyVisitsWithoutChangingButStillChecksRequired) {
  ThreeFields();
  vars_[0] = "keep";
  EntryFieldByIndex(screen_, 2)->options |= kRequired;
  std::vector<std::uint16_t> post_edits;
  screen_.post_edit_proc = [&](EntryScreen& s) { post_edits.push_back(s.current_index); };
  // Ctrl-Y and "x" do nothing in field 0 and Enter goes to field 1. Ctrl-J is refused there
  // because field 2 is blank and required, which makes field 2 current, and Esc then ends the
  // screen.
  EXPECT_EQ(Run({kKeyCtrlY, "x", kKeyEnter, kKeyCtrlJ, kKeyEsc}, 0, true), kAbort);
  EXPECT_EQ(vars_[0], "keep");
  EXPECT_EQ(errors_, (decltype(errors_){{6, "Field is required."}}));
  // The hook also fires for field 1, which was left by the refused Done.
  EXPECT_EQ(post_edits, (std::vector<std::uint16_t>{0, 1, 2}));
}

TEST_F(RunEntryScreenTest, NothingToEditReturnsZeroWithoutDrawing) {
  // No keys are queued in this test, so the screen has to return before it asks for one.
  EXPECT_EQ(Run({}), kNoCommand);  // no fields
  EntryProtectFields(true);
  DefinePictureField(screen_, "Total", 1, 1, "9999", 1, 10, 0, 0, nullptr, &vars_[0]);
  EXPECT_EQ(Run({}), kNoCommand);  // only a protected field
  // The prompt "Total" would stand in these five cells if anything had been drawn.
  EXPECT_EQ(Cells(1, 1, 5), "     ");
  screen_.signature = {0, 0};
  EXPECT_EQ(Run({}), kNoCommand);
}

TEST_F(RunEntryScreenTest, ProtectedFieldsAreSkippedAndAStartOnOneMovesOn) {
  ThreeFields();
  EntryFieldByIndex(screen_, 1)->options |= kProtected;
  // The start index names the protected field itself, so the screen moves forward to the next
  // enterable one.
  EXPECT_EQ(Run({kKeyCtrlJ}, 1), kDone);
  EXPECT_EQ(screen_.current_index, 2);
  // Enter in field 0 passes over the protected field 1, and "x" is stored by field 2.
  EXPECT_EQ(Run({kKeyEnter, "x", kKeyCtrlJ}, 0), kDone);
  EXPECT_EQ(vars_[2], "x");
}

TEST_F(RunEntryScreenTest, MarksFollowTheWrapMode) {
  ThreeFields();
  EXPECT_EQ(Run({kKeyCtrlJ}), kDone);
  const EntryField& first = *EntryFieldByIndex(screen_, 0);
  const EntryField& last = *EntryFieldByIndex(screen_, 2);
  EXPECT_TRUE(first.HasState(kIsFirstEnterable));
  // Without kRetreatAtStart the text editor keeps Left and Ctrl-Left at the first position inside
  // the field, and without kAdvanceAtEnd typing past the end does not leave it.
  EXPECT_FALSE(first.HasOption(kRetreatAtStart));
  EXPECT_TRUE(last.HasState(kIsLastEnterable));
  EXPECT_FALSE(last.HasOption(kAdvanceAtEnd));
  EntryEdgeMode(screen_, kWrapAround);
  // The marks are looked at after another run, which has to clear the old state bits as well as
  // give the options back.
  EXPECT_EQ(Run({kKeyCtrlJ}), kDone);
  EXPECT_FALSE(first.HasState(kIsFirstEnterable));
  EXPECT_TRUE(first.HasOption(kRetreatAtStart));
  EXPECT_TRUE(last.HasOption(kAdvanceAtEnd));
}

}  // namespace
}  // namespace entry
