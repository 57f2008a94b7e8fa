/*
 * Checks the packed key tables, the reader that walks them and the binder that edits them, largely
 * by comparing table bytes as hex text. An entry is a length byte, the key bytes and a command
 * byte, and the length counts what follows it: 03 00 47 04 binds the key bytes 00 47 to command 4.
 * Read cases go through ExpectReads, which plays a scripted key list into ReadCommand.
 * BrowserCommands() and the ControlLetters setting are shared by the whole program, so the tests
 * that change them put them back at their end.
 */
#include "console/commands.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

namespace console {
namespace {

// A key reader over a fixed list; running past its end fails the test.
struct Keys {
  // Copies the list into a deque, so each Keys object plays its case once and the case itself
  // stays unchanged.
  explicit Keys(std::vector<KeyWord> keys) : left(keys.begin(), keys.end()) {}
  // The returned reader points back at this object, so the Keys object must stay in place and
  // outlive it.
  KeyReader Reader() {
    return [this]() -> KeyWord {
      if (left.empty()) {
        // ADD_FAILURE records the failure without returning, so the reader can still hand back a
        // key word and let ReadCommand finish.
        ADD_FAILURE() << "ReadCommand read more keys than the case gives";
        return kKeyEsc;
      }
      KeyWord k = left.front();
      left.pop_front();
      return k;
    };
  }
  // What is still here after a read are keys ReadCommand did not ask for; ExpectReads requires it
  // to be empty.
  std::deque<KeyWord> left;
};

std::string Hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Two hex digits, the blank and the ending NUL fill these four bytes exactly.
  char b[4];
  for (std::uint8_t x : bytes) {
    std::snprintf(b, sizeof b, "%02X ", x);
    out += b;
  }
  // Drops the blank after the last byte; an empty span has none and gives an empty string.
  if (!out.empty()) out.pop_back();
  return out;
}

// UsedSize counts the ending 0, so the expected strings below finish with 00.
std::string Used(const CommandTable& t) { return Hex(t.bytes().first(t.UsedSize())); }

// The size is 201 and not 200 so that a 0 still follows when the entries take all of their 200
// bytes.
TEST(CommandTables, BuiltInBrowserTableIsTheExact101BytesThenZeros) {
  const CommandTable t = BuiltInBrowserCommands();
  ASSERT_EQ(t.size(), 201u);
  EXPECT_EQ(t.UsedSize(), 102u);  // 101 bytes of entries and the ending 0
  EXPECT_EQ(Used(t),
            "03 00 00 03 03 00 3B 0D 03 00 47 04 03 00 48 08 03 00 49 0A 03 00 4B 06 "
            "03 00 4D 07 03 00 4F 05 03 00 50 09 03 00 51 0B 03 00 76 05 03 00 84 04 "
            "02 03 0B 02 04 07 02 05 08 02 0D 02 02 12 0A 02 13 06 02 17 08 02 18 09 "
            "02 1A 09 02 1B 03 02 2B 0C 03 11 03 05 03 11 12 04 03 00 EF 0F 03 00 EE 03 "
            "03 00 ED 0D 00");
  // Bytes after the ending 0 must be zero too, because whole tables are compared with ==, which
  // looks at every byte.
  for (std::size_t i = t.UsedSize(); i < t.size(); ++i) EXPECT_EQ(t.bytes()[i], 0) << i;
}

TEST(CommandTables, BuiltInEntryTableHas51EntriesIn185BytesOf242) {
  const CommandTable t = BuiltInEntryCommands();
  ASSERT_EQ(t.size(), 242u);
  EXPECT_EQ(t.UsedSize(), 185u);
  int entries = 0;
  // Walks the table by its length bytes. A length leaves itself out, hence the extra 1: after 03
  // 00 47 04 the next entry starts 4 bytes on. The walk stops at the length 0.
  for (std::size_t at = 0; t.bytes()[at] != 0; at += t.bytes()[at] + 1u) ++entries;
  // 31 entries of 4 bytes and 20 of 3 bytes make 184, and the ending 0 makes the 185 checked
  // above.
  EXPECT_EQ(entries, 51);
  for (std::size_t i = t.UsedSize(); i < t.size(); ++i) EXPECT_EQ(t.bytes()[i], 0) << i;
}

// Order counts here as well as content: the same bindings in another order would read alike but
// fail this comparison.
TEST(CommandTables, BuiltInEntryTableByteForByte) {
  EXPECT_EQ(Used(BuiltInEntryCommands()),
            // Ctrl-Break, Shift-Tab, F1, Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del
            "03 00 00 2C 03 00 0F 13 03 00 3B 11 03 00 47 04 03 00 48 19 03 00 49 1B "
            "03 00 4B 06 03 00 4D 07 03 00 4F 05 03 00 50 18 03 00 51 1A 03 00 52 10 "
            "03 00 53 0B "
            // Ctrl-Left, Ctrl-Right, Ctrl-End, Ctrl-PgDn, Ctrl-Home, Ctrl-PgUp
            "03 00 73 08 03 00 74 09 03 00 75 0D 03 00 76 1D 03 00 77 0E 03 00 84 1C "
            // ^A ^D ^E ^F ^G ^H Tab ^J Enter ^P ^R ^S ^T ^X ^Y Esc 127
            "02 01 08 02 04 07 02 05 19 02 06 09 02 07 0B 02 08 0A 02 09 12 02 0A 2B "
            "02 0D 16 02 10 02 02 12 03 02 13 06 02 14 0F 02 18 18 02 19 0C 02 1B 2C "
            "02 7F 0A "
            // ^K D, ^K Q, ^Q C, ^Q D, ^Q L, ^Q R, ^Q S, ^Q Y
            "03 0B 04 2B 03 0B 11 2B 03 11 03 1D 03 11 04 05 03 11 0C 03 03 11 12 1C "
            "03 11 13 04 03 11 19 0D "
            // centre, both, right and left buttons; "-", "+", blank; the end
            "03 00 EC 16 03 00 ED 11 03 00 EE 2C 03 00 EF 2E 02 2D 15 02 2B 14 02 20 14 00");
}

// One scripted read. The keys must not be empty, since ExpectReads compares the last key word with
// keys.back().
struct ReadCase {
  const char* what;
  std::vector<KeyWord> keys;
  std::uint8_t command;
};

void ExpectReads(const CommandTable& table, const std::vector<ReadCase>& cases) {
  for (const ReadCase& c : cases) {
    Keys keys(c.keys);
    // Starts at a made-up key word, so a ReadCommand that never sets last_key is caught by the
    // check below.
    KeyWord last = 0x1234;
    EXPECT_EQ(ReadCommand(table, keys.Reader(), last), c.command) << c.what;
    // Catches a read that stops too early, for instance one that gives up after ^Q and leaves the
    // second key for the next command.
    EXPECT_TRUE(keys.left.empty()) << c.what << ": not every key was used up";
    EXPECT_EQ(last, c.keys.back()) << c.what << ": last key word";
  }
}

// The second key shows the folding at work: c is 0x63, becomes C (0x43) and then 0x03, which
// matches the entry 03 11 03 05 and gives 5. A printable key gives 1 only when it stands alone; z
// after ^Q gives 0.
TEST(ReadCommand, BrowserTableSequencesAndUnboundKeys) {
  ExpectReads(BuiltInBrowserCommands(), {
      {"^Q C", {kKeyCtrlQ, 0x2E43}, 5},
      {"^Q c", {kKeyCtrlQ, 0x2E63}, 5},
      {"^Q ^C", {kKeyCtrlQ, kKeyCtrlC}, 5},
      {"^Q r", {kKeyCtrlQ, 0x1372}, 4},
      {"^Q then an unbound key", {kKeyCtrlQ, 0x2C7A}, 0},
      {"^Q then an extended key", {kKeyCtrlQ, kKeyF1}, 0},
      {"unbound printable a", {0x1E61}, 1},
      {"unbound accented character", {0x0082}, 1},
      {"DEL", {kKeyCtrlBackspace}, 0},
      {"unbound function key F7", {kKeyF7}, 0},
      {"unbound control character ^A", {kKeyCtrlA}, 0},
      {"Ctrl-Break", {kKeyCtrlBreak}, 3},
      {"Enter", {kKeyEnter}, 2},
      {"Esc", {kKeyEsc}, 3},
      {"+", {0x0D2B}, 12},
      {"Ctrl-PgUp", {kKeyCtrlPgUp}, 4},
      {"left button", {kMouseLeft}, 15},
      {"both buttons", {kMouseLeftRight}, 13},
  });
}

TEST(ReadCommand, WithoutControlLettersTheSecondKeyMustBeTheControlCharacter) {
  // With the setting off, C stays 0x43 after ^Q and matches no entry, while ^C is already 0x03.
  SetControlLetters(false);
  ExpectReads(BuiltInBrowserCommands(), {
      {"^Q C", {kKeyCtrlQ, 0x2E43}, 0},
      {"^Q ^C", {kKeyCtrlQ, kKeyCtrlC}, 5},
  });
  // Later tests count on the setting being on. The EXPECT checks above do not leave the function
  // when they fail, so this line is still reached.
  SetControlLetters(true);
}

// Every key of the entry screens' key list, as the keyboard delivers it, through the
// table the editors read; the second key of a pair in each of its forms.
TEST(ReadCommand, EntryTableKeysGiveTheirCommands) {
  // Reads the shared table rather than a fresh built-in copy, so a test that changes
  // EntryCommands() without restoring it would show up here. For ^K d, 0x64 folds to 0x04 and the
  // entry 03 0B 04 2B gives 0x2B, which is 43.
  ExpectReads(EntryCommands(), {
      {"Ctrl-Enter", {kKeyCtrlEnter}, 43},
      {"Ctrl-J", {kKeyCtrlJ}, 43},
      {"^K d", {kKeyCtrlK, 0x2064}, 43},
      {"^K Q", {kKeyCtrlK, 0x1051}, 43},
      {"^K D", {kKeyCtrlK, 0x2044}, 43},
      {"^K ^Q", {kKeyCtrlK, kKeyCtrlQ}, 43},
      {"^Q y", {kKeyCtrlQ, 0x1579}, 13},
      {"^Q Y", {kKeyCtrlQ, 0x1559}, 13},
      {"Backspace", {kKeyBackspace}, 10},
      {"Ctrl-H", {kKeyCtrlH}, 10},
      {"Ctrl-Backspace", {kKeyCtrlBackspace}, 10},
      {"Shift-Tab", {kKeyShiftTab}, 19},
      {"blank", {kKeySpace}, 20},
      {"+", {0x0D2B}, 20},
      {"-", {0x0C2D}, 21},
      {"Ctrl-Home", {kKeyCtrlHome}, 14},
      {"centre button", {kMouseCentre}, 22},
      {"left button", {kMouseLeft}, 46},
      {"right button", {kMouseRight}, 44},
      {"both buttons", {kMouseLeftRight}, 17},
      {"typed x", {0x2D78}, 1},
      {"typed accented character", {0x0082}, 1},
      {"Ctrl-Break", {kKeyCtrlBreak}, 44},
      {"Esc", {kKeyEsc}, 44},
      {"Ctrl-P", {kKeyCtrlP}, 2},
      {"Ctrl-R", {kKeyCtrlR}, 3},
      {"^Q L", {kKeyCtrlQ, 0x264C}, 3},
      {"^Q l", {kKeyCtrlQ, 0x266C}, 3},
      {"^Q ^L", {kKeyCtrlQ, kKeyCtrlL}, 3},
      {"Home", {kKeyHome}, 4},
      {"^Q S", {kKeyCtrlQ, 0x1F53}, 4},
      {"End", {kKeyEnd}, 5},
      {"^Q d", {kKeyCtrlQ, 0x2064}, 5},
      {"Left", {kKeyLeft}, 6},
      {"Ctrl-S", {kKeyCtrlS}, 6},
      {"Right", {kKeyRight}, 7},
      {"Ctrl-D", {kKeyCtrlD}, 7},
      {"Ctrl-Left", {kKeyCtrlLeft}, 8},
      {"Ctrl-A", {kKeyCtrlA}, 8},
      {"Ctrl-Right", {kKeyCtrlRight}, 9},
      {"Ctrl-F", {kKeyCtrlF}, 9},
      {"Del", {kKeyDel}, 11},
      {"Ctrl-G", {kKeyCtrlG}, 11},
      {"Ctrl-Y", {kKeyCtrlY}, 12},
      {"Ctrl-End", {kKeyCtrlEnd}, 13},
      {"Ctrl-T", {kKeyCtrlT}, 15},
      {"Ins", {kKeyIns}, 16},
      {"F1", {kKeyF1}, 17},
      {"Tab", {kKeyTab}, 18},
      {"Enter", {kKeyEnter}, 22},
      {"Ctrl-M", {kKeyCtrlM}, 22},
      {"Down", {kKeyDown}, 24},
      {"Ctrl-X", {kKeyCtrlX}, 24},
      {"Up", {kKeyUp}, 25},
      {"Ctrl-E", {kKeyCtrlE}, 25},
      {"PgDn", {kKeyPgDn}, 26},
      {"PgUp", {kKeyPgUp}, 27},
      {"Ctrl-PgUp", {kKeyCtrlPgUp}, 28},
      {"^Q R", {kKeyCtrlQ, 0x1352}, 28},
      {"Ctrl-PgDn", {kKeyCtrlPgDn}, 29},
      {"^Q c", {kKeyCtrlQ, 0x2E63}, 29},
      {"unbound control character", {kKeyCtrlB}, 0},
      {"unbound function key", {kKeyF2}, 0},
      {"^K then an unbound key", {kKeyCtrlK, 0x1E61}, 0},
  });
}

TEST(BindCommand, HomeTo17ChangesTheEntryInPlaceAndF2To30Appends) {
  CommandTable t = BuiltInBrowserCommands();
  ASSERT_TRUE(BindCommand(t, 200, 17, 1, kKeyHome));
  // Home is the third 4-byte entry and so starts at offset 8; only its command byte changes, from
  // 04 to 11 (17).
  EXPECT_EQ(Hex(t.bytes().subspan(8, 4)), "03 00 47 11");
  EXPECT_EQ(t.UsedSize(), 102u) << "nothing added";
  ASSERT_TRUE(BindCommand(t, 200, 30, 1, kKeyF2));
  // The entries took offsets 0 to 100, so the new one starts at 101, over the old ending 0, and a
  // 0 must follow it again.
  EXPECT_EQ(Hex(t.bytes().subspan(101, 5)), "03 00 3C 1E 00");
  ExpectReads(t, {{"Home", {kKeyHome}, 17}, {"F2", {kKeyF2}, 30}});
}

TEST(BindCommand, DisablingPlusLeavesRoomThatAOneByteBindingTakes) {
  CommandTable t = BuiltInBrowserCommands();
  const std::size_t plus = 78;  // offset of the "+" entry
  ASSERT_EQ(Hex(t.bytes().subspan(plus, 3)), "02 2B 0C");
  ASSERT_TRUE(BindCommand(t, 200, 0, 1, 0x0D2B));
  // A disabled entry keeps its length, so the walk can still step over it, while its key byte
  // becomes FF and its command 0.
  EXPECT_EQ(Hex(t.bytes().subspan(plus, 3)), "02 FF 00");
  ExpectReads(t, {{"+ after disabling", {0x0D2B}, 1},
                  {"0xFF is a plain character, not the disabled entry", {0x00FF}, 1}});
  ASSERT_TRUE(BindCommand(t, 200, 40, 1, 0x1E61));  // "a"
  // The new binding has one key byte like the disabled one and fits its place, so the table does
  // not grow: 61 is the character a and 28 is command 40.
  EXPECT_EQ(Hex(t.bytes().subspan(plus, 3)), "02 61 28");
  EXPECT_EQ(t.UsedSize(), 102u);
}

TEST(BindCommand, RefusalsLeaveTheTableUnchanged) {
  const CommandTable before = BuiltInBrowserCommands();
  // The size is the table_size argument, the limit on the entries, and not the size of the table
  // itself.
  struct Case {
    const char* what;
    std::size_t size;
    int count;
    KeyWord k1, k2;
  };
  // For the size case, the entries take 101 bytes and F2 needs 4 more, so 104 is one byte short
  // and 105 is enough. The ^Q and Enter cases are refused because one sequence would begin
  // another, and the reader could no longer tell when a sequence is complete.
  for (const Case& c : std::vector<Case>{
           {"^Q alone while ^Q ^C is bound", 200, 1, kKeyCtrlQ, 0},
           {"key count 0", 200, 0, kKeyF2, 0},
           {"key count 3", 200, 3, kKeyF2, kKeyF3},
           {"Enter F2: Enter is bound alone", 200, 2, kKeyEnter, kKeyF2},
           {"no room: table size 104", 104, 1, kKeyF2, 0},
       }) {
    // A fresh copy for each case keeps a change made by one from hiding or causing a failure in
    // the next.
    CommandTable t = before;
    EXPECT_FALSE(BindCommand(t, c.size, 7, c.count, c.k1, c.k2)) << c.what;
    EXPECT_EQ(t, before) << c.what;
  }
  CommandTable t = before;
  EXPECT_TRUE(BindCommand(t, 105, 7, 1, kKeyF2)) << "exactly enough room";
}

TEST(BindCommand, TheApplicationsBindingsGiveThisTable) {
  // A reference, not a copy: BindBrowserKeys works on this same table. It is reset first so that
  // the result does not depend on earlier tests.
  CommandTable& t = BrowserCommands();
  t = BuiltInBrowserCommands();
  struct Binding {
    std::uint8_t command;
    KeyWord key;
  };
  // F1, End and Home are already bound and change in place; the other eight keys are appended in
  // the order of this list, so reordering it changes the expected bytes.
  for (const Binding& b : std::vector<Binding>{{29, kKeyF1}, {30, kKeyF2}, {31, kKeyF3},
                                               {32, kKeyF4}, {33, kKeyF5}, {34, kKeyF6},
                                               {36, kKeyF8}, {37, kKeyF9}, {28, kKeyF10},
                                               {16, kKeyEnd}, {17, kKeyHome}}) {
    EXPECT_TRUE(BindBrowserKeys(b.command, 1, b.key)) << b.key;
  }
  EXPECT_EQ(Used(t),
            "03 00 00 03 03 00 3B 1D 03 00 47 11 03 00 48 08 03 00 49 0A 03 00 4B 06 "
            "03 00 4D 07 03 00 4F 10 03 00 50 09 03 00 51 0B 03 00 76 05 03 00 84 04 "
            "02 03 0B 02 04 07 02 05 08 02 0D 02 02 12 0A 02 13 06 02 17 08 02 18 09 "
            "02 1A 09 02 1B 03 02 2B 0C 03 11 03 05 03 11 12 04 03 00 EF 0F 03 00 EE 03 "
            "03 00 ED 0D "
            "03 00 3C 1E 03 00 3D 1F 03 00 3E 20 03 00 3F 21 03 00 40 22 03 00 42 24 "
            "03 00 43 25 03 00 44 1C 00");
  // Restores the shared table for the tests that follow.
  t = BuiltInBrowserCommands();
}

TEST(BindCommand, TwoKeySequencesBindAndReadBack) {
  CommandTable t = BuiltInEntryCommands();
  ASSERT_TRUE(BindCommand(t, 242, 33, 2, kKeyCtrlK, 0x2D58));  // ^K X, stored as ^K ^X
  // X is 0x58 and is stored as 0x18, the form the reader makes of x or X. The entries ended at
  // offset 184, where the new one now starts.
  EXPECT_EQ(Hex(t.bytes().subspan(184, 5)), "03 0B 18 21 00");
  ExpectReads(t, {{"^K x", {kKeyCtrlK, 0x2D78}, 33}, {"^K D", {kKeyCtrlK, 0x2044}, 43}});
  ASSERT_TRUE(BindCommand(t, 242, 34, 2, kKeyF9, kKeyF10));
  // Two extended keys make four key bytes, 0 and a scan code for each. F1 after F9 leaves the
  // sequence unbound, and both keys are used up.
  ExpectReads(t, {{"F9 F10", {kKeyF9, kKeyF10}, 34}, {"F9 F1", {kKeyF9, kKeyF1}, 0}});
}

TEST(ReadCommand, DamagedTableEndsTheWalkInsteadOfReadingPastIt) {
  // The second length byte, at offset 3, claims 9 more bytes, up to offset 12 of a table of 6. A
  // still works because its entry comes first, while B counts as unbound.
  CommandTable t(6, {0x02, 0x41, 0x07, 0x09, 0x42, 0x43});  // second entry runs past the end
  ExpectReads(t, {{"A", {0x1E41}, 7}, {"B", {0x3042}, 1}});
  // Without a whole chain of entries there is no known end to append at, so the binding is
  // refused.
  EXPECT_FALSE(BindCommand(t, 6, 3, 1, 0x2E43));
}

TEST(ReadCommand, DamagedEntryThatStaysPartialStopsAfterTwoKeys) {
  // Key bytes "0" alone: every extended key begins it and none completes it.
  const CommandTable t(8, {0x02, 0x00, 0x07});
  int reads = 0;
  KeyWord last = 0;
  const KeyReader endless = [&reads]() -> KeyWord {
    // Turns an endless loop into an exception, so that the test fails instead of hanging.
    if (++reads > 100) throw std::runtime_error("ReadCommand never stops reading");
    return kKeyF1;
  };
  // Starts at a value other than the expected 0, so the check below passes only if ReadCommand
  // returned it.
  std::uint8_t command = 0xFF;
  EXPECT_NO_THROW(command = ReadCommand(t, endless, last));
  EXPECT_EQ(command, 0);
  EXPECT_EQ(reads, 2);
}

}  // namespace
}  // namespace console
