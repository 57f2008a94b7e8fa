/*
 * Runs whole entry screens on a scripted console and checks what editing leaves behind: the stored
 * variable, the field below, the beeps, the reported errors and the picture on the screen. Keys
 * and Then callbacks are queued first, and nothing is edited until RunEntryScreen takes them in
 * order, so a callback sees the screen as the keys queued before it left it. Table tests build a
 * fresh Rig per row through RunCases; the others queue their own steps on a Rig, or build a screen
 * by hand where the first field is not a picture field. The entry defaults are global, so they are
 * reset before each screen is set up.
 */
#include "entry/text_editor.h"

#include <gtest/gtest.h>

#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/define_field.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_keys_test_util.h"
#include "entry/run_entry_screen.h"

namespace entry {
namespace {

using namespace console;  // key words

// A whole-console screen with the field under test at row 1, column 10, and a
// four-character "tail" field below it that shows where later keys went.
struct Rig {
  // The screen keeps the addresses of var and tail, and error_proc captures this, so a Rig must
  // stay where it was built: a copy or a move would leave those pointers at the old object.
  Rig(const char* picture, const char* initial, std::uint8_t width = 0, std::uint16_t add = 0,
      std::uint16_t remove = 0)
      : var(initial) {
    // Must come before the fields are defined. Defaults such as the insert mode outlive a screen,
    // so an Ins pressed in one test would otherwise change how the next one types.
    ResetEntryDefaults();
    EntryCommands() = BuiltInEntryCommands();
    EntryScreenInit(screen);
    EntryErrorBeep(screen, true);
    screen.error_proc = [this](EntryScreen&, std::uint8_t code, std::string_view message) {
      errors.emplace_back(code, std::string(message));
    };
    DefinePictureField(screen, "Field", 1, 1, picture, 1, 10, width, 0, nullptr, &var);
    // The removal is applied last, so a bit given in both add and remove ends up clear. Only the
    // field under test is changed; the tail keeps the options its definition gave it.
    field().options = static_cast<std::uint16_t>((field().options | add) & ~remove);
    DefinePictureField(screen, "Tail", 2, 1, "XXXX", 2, 10, 0, 0, nullptr, &tail);
  }
  ~Rig() { ResetEntryDefaults(); }
  EntryField& field() { return *EntryFieldByIndex(screen, 0); }
  // Types the keys, then Ctrl-J ends the screen.
  std::uint8_t Run(const Keys& keys) {
    // These keys go behind anything the test has already queued on script, so a test can queue
    // keys and checks first and then call Run({}) merely to add the Ctrl-J and start.
    for (KeyWord k : keys.words) script.Key(k);
    script.Key(kKeyCtrlJ);
    return RunEntryScreen(screen, 0, false);
  }
  // Counts only the tones of exactly 700 Hz, each comparison adding 0 or 1; a tone of another
  // pitch is ignored.
  int Beeps() const {
    int n = 0;
    for (int hz : script.Tones()) n += hz == 700;
    return n;
  }
  // Takes a 1-based screen column, as the field definitions do, and turns it into a string index:
  // column 10 reads from index 9.
  std::string Row(int row, int column, int count) const {
    return script.RowText(row).substr(column - 1, count);
  }

  ScriptedConsole script;
  EntryScreen screen;
  std::string var;
  std::string tail;
  std::vector<std::pair<int, std::string>> errors;
};

// Rows are filled by position, so the members' order matters: a row that only removes an option
// still has to spell out the tail, the beeps and a 0 for add before it.
struct EditCase {
  const char* what;
  const char* picture;
  const char* initial;
  Keys keys;
  const char* expected;  // the variable after Ctrl-J
  // Empty unless keys went on into the second field, so the default also checks that the editor
  // did not leave the first field too early.
  const char* tail = "";
  int beeps = 0;
  std::uint16_t add = 0;
  std::uint16_t remove = 0;
};

void RunCases(const std::vector<EditCase>& cases) {
  for (const EditCase& c : cases) {
    Rig rig(c.picture, c.initial, 0, c.add, c.remove);
    // Expectations rather than assertions, so one failing row does not stop the rows after it; the
    // row's name tells which one failed.
    EXPECT_EQ(rig.Run(c.keys), kDone) << c.what;
    EXPECT_EQ(rig.var, c.expected) << c.what;
    EXPECT_EQ(rig.tail, c.tail) << c.what;
    EXPECT_EQ(rig.Beeps(), c.beeps) << c.what;
    // Keys left over would mean the screen ended before the final Ctrl-J, which the variable alone
    // might not show.
    EXPECT_TRUE(rig.script.Exhausted()) << c.what;
  }
}

// A refused character beeps and leaves the cursor where it was: in "ss4v" the second s meets a
// digit position, then 4 and v fill the second and third, giving "S4V-   ". Expected values of
// pictures with a literal keep their trailing blanks, while the short entry in "hh" comes back as
// "1", trimmed.
TEST(TextEditor, PicturesForceCaseAndRefuseWhatTheyDoNotTake) {
  RunCases({
      {"letters forced upper", "AAAAAAAAAA", "", {"smith"}, "SMITH"},
      {"a digit beeps", "AAAAAAAAAA", "", {"smi7th"}, "SMITH", "", 1},
      {"an apostrophe beeps", "AAAAAAAAAA", "", {"o'neil"}, "ONEIL", "", 1},
      {"blank, dash, dot, comma are letters", "AAAAAAAAAA", "", {"st-j. a,b"}, "ST-J. A,B"},
      {"accented letters forced upper", "AAAA", "", {"\x82\x87\x85"}, "\x90\x80" "A"},
      {"lower case picture", "llll", "", {"ABC"}, "abc"},
      {"upper case any character", "!!!!", "", {"a1?"}, "A1?"},
      {"postal code skips its literal", "A9A-9A9", "", {"s4v1a2"}, "S4V-1A2", "", 0},
      {"postal code refuses a letter for a digit", "A9A-9A9", "", {"ss4v"}, "S4V-   ", "", 1},
      {"telephone skips its literals", "999-999-9999", "", {"5551234567"}, "555-123-4567"},
      {"signed digits", "####", "", {"-1.5+"}, "-1.5", "+", 0},  // full: "+" goes on
      {"true/false", "BB", "", {"xtf"}, "TF", "", 1},
      {"time positions take digits only", "hh", "", {"1a"}, "1", "", 1},
      {"am/pm", "te", "", {"pm"}, "pm"},
  });
}

// Most rows depend on where the cursor stands after each key. In the word-move row Ctrl-Right goes
// to the t of "two", x makes "one xtwo", the first Ctrl-Left returns to that x and the second to
// the o of "one", where y is inserted. In the Ins row x overwrites a, then the second Ins restores
// inserting, so y goes in before b.
TEST(TextEditor, EditingCommands) {
  RunCases({
      {"Home then type inserts", "XXXXXX", "bcd", {kKeyHome, "a"}, "abcd"},
      {"End goes after the text", "XXXXXX", "ab", {kKeyHome, kKeyEnd, "c"}, "abc"},
      {"Left and Right move", "XXXXXX", "ac", {kKeyEnd, kKeyLeft, "b", kKeyRight, "d"}, "abcd"},
      {"Backspace deletes left", "XXXXXX", "abc", {kKeyEnd, kKeyBackspace, "x"}, "abx"},
      {"Del deletes at the cursor", "XXXXXX", "abc", {kKeyDel}, "bc"},
      {"Del after the text does nothing", "XXXXXX", "abc", {kKeyEnd, kKeyDel}, "abc"},
      {"Ctrl-Y blanks the field", "XXXXXX", "abc", {kKeyCtrlY, "z"}, "z"},
      {"Ctrl-End blanks to the segment end", "XXX-XXX", "abcdef", {kKeyRight, kKeyCtrlEnd},
       "a  -def"},
      {"Ctrl-End on a segment's last position", "XXX-XXX", "abcdef",
       {kKeyRight, kKeyRight, kKeyCtrlEnd}, "abc-def"},
      {"Ctrl-Home deletes to the segment start", "XXXXXX", "abcdef",
       {kKeyRight, kKeyRight, kKeyCtrlHome}, "cdef"},
      {"Ctrl-T deletes a word and the blanks after it", "XXXXXXXXXX", "one two",
       {kKeyCtrlT}, "two"},
      {"Ctrl-Right and Ctrl-Left move by words", "XXXXXXXXXX", "one two",
       {kKeyCtrlRight, "x", kKeyCtrlLeft, kKeyCtrlLeft, "y"}, "yone xtwo"},
      {"Ctrl-R undoes the visit", "XXXXXX", "abc", {"zz", kKeyCtrlR, kKeyEnd, "d"}, "abcd"},
      {"Ins switches to overwrite", "XXXXXX", "abc", {kKeyIns, "x", kKeyIns, "y"}, "xybc"},
      {"Ctrl-P needs a control colour of its own", "XXXXXX", "", {kKeyCtrlP, kKeyCtrlA, "b"},
       "b", "", 1},
      {"a control key without a meaning beeps", "XXXXXX", "", {kKeyCtrlB, "a"}, "a", "", 1},
      {"insert pushes the last character out", "XXXX", "abcd", {"z"}, "zabc"},
      {"without push-out a full segment refuses silently", "XXXX", "abcd", {"z"}, "abcd", "", 0,
       0, kInsertPushesOut},
      {"own overwrite mode ignores Ins", "XXXX", "abcd", {kKeyIns, "z"}, "zbcd", "", 0,
       kOwnInsertMode | kOverwriteMode},
      {"cursor at end", "XXXXXX", "ab", {"c"}, "abc", "", 0, kCursorAtEnd},
      {"first character clears the field", "AAAAAAAAAA", "Smith", {"jo"}, "JO", "", 0,
       kClearOnFirstChar},
      {"but not after a cursor move", "AAAAAAAAAA", "Smith", {kKeyRight, "j"}, "SJMITH", "", 0,
       kClearOnFirstChar},
      {"a refused first character does not clear", "AAAAAAAAAA", "Smith", {"1j"}, "JSMITH", "", 1,
       kClearOnFirstChar},
      {"trailing blanks trimmed", "XXXXXX", "", {"  ab"}, "ab"},
      {"no trimming without the option", "XXXXXX", "", {" ab"}, " ab   ", "", 0, 0, kTrimBlanks},
  });
}

// The tail shows whether the field was left: a final z lands there if it was, and in the variable
// if not. In the row without AdvanceAtEnd the cursor stays on the third position after "123", so 4
// is inserted there and pushes the 3 out, giving "124".
TEST(TextEditor, LeavingTheFieldByTypingAndMoving) {
  RunCases({
      {"third digit of 999 leaves", "999", "", {"123", "z"}, "123", "z"},
      // Either edge option brings the other back when the screen starts: clear both.
      {"without AdvanceAtEnd it stays", "999", "", {"1234"}, "124", "", 0, 0,
       kAdvanceAtEnd | kRetreatAtStart},
      {"Right at the end leaves", "XXX", "ab", {kKeyEnd, kKeyRight, kKeyRight, "z"}, "ab", "z"},
      {"Enter leaves", "XXX", "", {"a", kKeyEnter, "z"}, "a", "z"},
      {"Tab moves by segment, leaves from the last", "999-999-9999", "",
       {"55", kKeyTab, "12", kKeyTab, "3", kKeyTab, "z"}, "55 -12 -3   ", "z"},
      {"Shift-Tab goes back a segment", "999-999-9999", "",
       {kKeyTab, "2", kKeyShiftTab, "1"}, "1  -2  -    "},
      {"Ctrl-Right after the last word stops after the text", "XXXXXXXX", "ab cd",
       {kKeyCtrlRight, kKeyCtrlRight, "z"}, "ab cdz", ""},
      {"Ctrl-Right from after the text leaves", "XXXXXXXX", "ab cd",
       {kKeyEnd, kKeyCtrlRight, "z"}, "ab cd", "z"},
  });
}

// The picture has 20 positions but the window only 15, screen columns 10 to 24. With the cursor on
// position 19 the window shows positions 5 to 19, which is E to R and one blank. Reading 16
// characters also checks that column 25, just outside the window, stays blank.
TEST(TextEditor, WidePictureScrollsInItsWindow) {
  Rig rig(std::string(20, 'A').c_str(), "", 15);
  EXPECT_EQ(rig.field().width, 15);
  for (char c : std::string_view("abcdefghijklmnopqr")) rig.script.Key(KeyWordForChar(c));
  rig.script.Then([&] {
    // 18 letters typed: the cursor on column 19 of the text, 15 shown ending before it.
    EXPECT_EQ(rig.Row(1, 10, 16), "EFGHIJKLMNOPQR  ");
    EXPECT_EQ(CursorColumn(), 10 + 14);
  });
  rig.script.Key(kKeyHome);
  rig.script.Then([&] {
    EXPECT_EQ(rig.Row(1, 10, 16), "ABCDEFGHIJKLMNO ");
    EXPECT_EQ(CursorColumn(), 10);
  });
  rig.script.Key(kKeyEnd);
  rig.script.Then([&] { EXPECT_EQ(rig.Row(1, 10, 15), "EFGHIJKLMNOPQR "); });
  EXPECT_EQ(rig.Run({}), kDone);
  EXPECT_EQ(rig.var, "ABCDEFGHIJKLMNOPQR");
  EXPECT_EQ(rig.Row(1, 10, 16), "ABCDEFGHIJKLMNO ");  // left: shown from its start
}

// The variable starts at 0, so the rows expecting 0 show that it was not changed, and only the y
// row has to store something new. The n row is told apart by its two beeps, for the blank and the
// x.
TEST(TextEditor, YesNoFieldIsFixedAndTakesOnlyYOrN) {
  struct Case {
    Keys keys;
    std::uint8_t expected;
    const char* tail;
    int beeps;
  } cases[] = {
      {{kKeyCtrlY}, 0, "", 0},             // cannot be cleared
      {{"y", "z"}, 1, "z", 0},             // Y and the field is left
      {{" ", "x", "n"}, 0, "", 2},         // blank and x beep; n leaves
      {{kKeyDel, kKeyBackspace}, 0, "", 0},
  };
  for (const Case& c : cases) {
    ResetEntryDefaults();
    ScriptedConsole script;
    EntryScreen screen;
    EntryScreenInit(screen);
    EntryErrorBeep(screen, true);
    std::uint8_t yes = 0;
    std::string tail;
    DefineBooleanField(screen, "Sponsored", 1, 1, "", 1, 12, 0, &yes);
    DefinePictureField(screen, "Tail", 2, 1, "XXXX", 2, 12, 0, 0, nullptr, &tail);
    for (KeyWord k : c.keys.words) script.Key(k);
    script.Key(kKeyCtrlJ);
    EXPECT_EQ(RunEntryScreen(screen, 0, false), kDone);
    EXPECT_EQ(yes, c.expected);
    EXPECT_EQ(tail, c.tail);
    int beeps = 0;
    for (int hz : script.Tones()) beeps += hz == 700;
    EXPECT_EQ(beeps, c.beeps);
  }
}

// Leaving an integer field runs its validation; a refusal keeps the field in editing.
TEST(TextEditor, IntegerFieldReportsFormatAndRange) {
  // The second row needs no Enter: the third digit fills "999" and leaves the field by itself,
  // which starts the validation.
  struct Case {
    const char* what;
    Keys keys;
    int code;
    const char* message;
  } cases[] = {
      {"emptied with Ctrl-Y", {kKeyCtrlY, kKeyEnter}, 4, "Invalid number format."},
      {"501 in 0 to 500", {kKeyCtrlY, "501"}, 5, "Number is out of range."},
  };
  for (const Case& c : cases) {
    ResetEntryDefaults();
    ScriptedConsole script;
    EntryScreen screen;
    EntryScreenInit(screen);
    std::vector<std::pair<int, std::string>> errors;
    int pre_edits = 0;
    screen.error_proc = [&](EntryScreen&, std::uint8_t code, std::string_view message) {
      errors.emplace_back(code, std::string(message));
    };
    screen.pre_edit_proc = [&](EntryScreen&) { ++pre_edits; };
    std::int16_t score = 120, other = 0;
    DefineNumberField(screen, "Score", 1, 1, "999", 1, 10, 0, 0, 500, &score);
    DefineNumberField(screen, "Next", 2, 1, "999", 2, 10, 0, 0, 500, &other);
    for (KeyWord k : c.keys.words) script.Key(k);
    // Runs after the refusal and before Ctrl-R, while the refused text still shows. The key count
    // tells the rows apart: Ctrl-Y and Enter are two words, Ctrl-Y and "501" are four.
    script.Then([&] {
      EXPECT_EQ(script.RowText(1).substr(9, 3), std::string(c.keys.words.size() > 2 ? "501" : "   "))
          << c.what << ": the refused text stays on the screen";
    });
    // Ctrl-R brings back the text from the start of the visit, and Esc then leaves without a
    // check, so no second error is added to the one expected below.
    script.Keys({kKeyCtrlR, kKeyEsc});
    EXPECT_EQ(RunEntryScreen(screen, 0, false), kAbort) << c.what;
    // An assertion, because the lines after it read errors[0], which must exist.
    ASSERT_EQ(errors.size(), 1u) << c.what;
    EXPECT_EQ(errors[0].first, c.code) << c.what;
    EXPECT_EQ(errors[0].second, c.message) << c.what;
    EXPECT_EQ(pre_edits, 2) << c.what << ": once on entry, once after the error";
    EXPECT_EQ(score, 120) << c.what;
    // Still the first field: the refused number did not let the editor move on to "Next".
    EXPECT_EQ(screen.current_index, 0) << c.what;
  }
}

// The "a" comes from the variable, not from typing, so only the check on leaving can find it. The
// cursor must then stand on column 10 + 1 = 11.
TEST(TextEditor, IllegalCharacterIsReportedAtItsPosition) {
  for (const bool beep : {false, true}) {
    Rig rig("999", "1a3");  // a variable as long as the picture is taken as it stands
    if (beep) rig.screen.error_proc = nullptr;  // reported by a beep, with its pause
    rig.script.Key(kKeyEnter);
    rig.script.Then([&] { EXPECT_EQ(CursorColumn(), 11) << "beep " << beep; });  // on the "a"
    // Ins switches to overwriting so that 2 replaces the "a"; inserted instead, it would push the
    // 3 out and leave "12a".
    rig.script.Key(kKeyIns).Text("2");
    EXPECT_EQ(rig.Run({}), kDone);
    if (beep) {
      EXPECT_EQ(rig.Beeps(), 1);
    } else {
      ASSERT_EQ(rig.errors.size(), 1u);
      EXPECT_EQ(rig.errors[0], (std::pair<int, std::string>{9, "Illegal character entered."}));
    }
    EXPECT_EQ(rig.var, "123");
  }
}

// Enter with only "555" typed is refused with the code and message set by the mask check. The
// seven digits typed next complete the number from the kept cursor position, so leaving again is
// accepted and exactly one error remains.
TEST(TextEditor, ValidateProcRefusesWithItsOwnCodeAndMessage) {
  Rig rig("999-999-9999", "");
  rig.field().validate_proc = [](const EntryField& f, std::uint8_t& code, std::string& message) {
    EXPECT_EQ(message, "");
    return CheckEntryMask("ppp-uuu-uuuu", f, code, message);
  };
  rig.script.Keys({KeyWordForChar('5'), KeyWordForChar('5'), KeyWordForChar('5'), kKeyEnter});
  rig.script.Then([&] {
    EXPECT_EQ(CursorColumn(), 14);  // back where it was before Enter, past the "-"
    EXPECT_EQ(rig.Row(1, 10, 12), "555-   -    ");
  });
  rig.script.Text("1234567");
  EXPECT_EQ(rig.Run({}), kDone);
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_EQ(rig.errors[0], (std::pair<int, std::string>{8, "Partial entries not allowed here."}));
  EXPECT_EQ(rig.var, "555-123-4567");
}

TEST(TextEditor, CtrlPTypesTheNextKeyUnchanged) {
  Rig rig("XXXXXX", "");
  // Ctrl-P works here because the field has a control colour of its own; the matching row in
  // EditingCommands leaves it unset and expects a beep.
  rig.field().control_char_attr = 0x0F;
  rig.script.Key(kKeyCtrlP).Key(kKeyCtrlA);
  rig.script.Then([&] {
    EXPECT_EQ(rig.Row(1, 10, 2), "A ");
    // The control character shows as the letter A in the control colour, while the blank after it
    // keeps the ordinary 0x07.
    EXPECT_EQ(rig.script.RowAttrs(1).substr(9, 2), "\x0F\x07");
  });
  rig.Run({"b"});
  // The literal is split because a hex escape takes every hex digit that follows, and b is one.
  EXPECT_EQ(rig.var, "\x01" "b");
  EXPECT_EQ(rig.Beeps(), 0);
}

TEST(TextEditor, HelpHookAndNumLockWhileEditing) {
  Rig rig("XXXX", "");
  rig.field().help_index = 42;
  rig.field().options |= kNumLockOn;
  std::vector<int> helps;
  GlobalEntryDefaults().help_hook = [&](std::uint8_t kind, const void* data, std::uint16_t index) {
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(data, nullptr);
    helps.push_back(index);
    EXPECT_TRUE(NumLockState());
  };
  // Switched off first, so that on inside the help hook proves the field's option did it, and off
  // afterwards proves the old state was put back.
  SetNumLockState(false);
  rig.Run({kKeyF1});
  EXPECT_EQ(helps, std::vector<int>{42});
  EXPECT_FALSE(NumLockState());
}

// Typing that Ctrl-R undoes counts as no change, just like a mere cursor move. The mark is read
// after the screen has ended, so it must outlast the visit.
TEST(TextEditor, ModifiedMarksAChangedVisitOnly) {
  struct Case {
    Keys keys;
    bool modified;
  } cases[] = {{{"x"}, true}, {{kKeyRight}, false}, {{"x", kKeyCtrlR}, false}};
  for (const Case& c : cases) {
    Rig rig("XXXX", "ab");
    rig.Run(c.keys);
    EXPECT_EQ(rig.field().HasState(kModified), c.modified);
  }
}

TEST(TextEditor, ReadOnlyScreenMovesButChangesNothing) {
  Rig rig("XXXX", "ab");
  // Queued by hand with its own Ctrl-J, since Run always starts a screen that can be edited. Enter
  // still moves on, so q is refused in the tail and not in the first field.
  rig.script.Keys({KeyWordForChar('z'), kKeyCtrlY, kKeyDel, kKeyEnd, kKeyEnter, KeyWordForChar('q'),
                   kKeyCtrlJ});
  EXPECT_EQ(RunEntryScreen(rig.screen, 0, true), kDone);
  EXPECT_EQ(rig.var, "ab");
  EXPECT_EQ(rig.tail, "");
  EXPECT_EQ(rig.Beeps(), 4);  // z, Ctrl-Y, Del and q mean nothing here
}

TEST(TextEditor, InsertModeIsKeptBetweenFields) {
  Rig rig("XXXX", "abcd");
  // Without push-out a full field refuses an inserted character, so "1bcd" can only come from
  // overwriting.
  rig.field().options &= static_cast<std::uint16_t>(~kInsertPushesOut);
  // Filled so that the mode shows in the second field too: overwriting gives "2xyz", where
  // inserting could not keep both the y and the z in place.
  rig.tail = "wxyz";
  rig.Run({kKeyIns, "1", kKeyEnter, "2"});
  EXPECT_EQ(rig.var, "1bcd");
  EXPECT_EQ(rig.tail, "2xyz");
  // Read while the rig still exists, as its destructor resets the defaults.
  EXPECT_FALSE(GlobalEntryDefaults().insert_mode);
  EXPECT_FALSE(InsertState());
  EXPECT_EQ(CursorShape(), StartCursorShape());  // the editor put the shape back
}

}  // namespace
}  // namespace entry
