/*
 * Checks the leave test and the mouse hit test with tables of cases, each row holding an input and
 * its expected result. The fields are built on the stack and linked by hand, which is enough
 * because neither function asks for the screen's signature or its field storage.
 */
#include "entry/entry_navigation.h"

#include <gtest/gtest.h>

#include "entry/entry_command.h"

namespace entry {
namespace {

TEST(EntryNavigation, MayLeaveRefusesMovesPastTheEdgesOnly) {
  struct Case {
    std::uint8_t command;
    std::uint16_t state;
    bool may;
  } cases[] = {
      {kCharLeft, kIsFirstEnterable, false},       {kWordLeft, kIsFirstEnterable, false},
      {kPreviousSegment, kIsFirstEnterable, false}, {kPreviousField, kIsFirstEnterable, false},
      {kFieldAbove, kIsFirstEnterable, false},     {kCharRight, kIsFirstEnterable, true},
      {kCharRight, kIsLastEnterable, false},       {kWordRight, kIsLastEnterable, false},
      {kNextSegment, kIsLastEnterable, false},     {kFieldBelow, kIsLastEnterable, false},
      {kNextField, kIsLastEnterable, false},       {kNextField, kIsLastEnterable | kIsOnlyField, true},
      {kCharLeft, kIsLastEnterable, true},         {kDone, kIsFirstEnterable | kIsLastEnterable, true},
      {kAbort, kIsFirstEnterable | kIsLastEnterable, true},
      {kLeaveForward, kIsLastEnterable, true},     {kMouseSelect, kIsLastEnterable, true},
      {kCharLeft, 0, true},                        {kNextField, 0, true},
  };
  for (const Case& c : cases) {
    EntryField f;
    f.state = c.state;
    // The command is cast to int because a std::uint8_t would be streamed as a character.
    EXPECT_EQ(MayLeave(c.command, f), c.may) << int(c.command) << " with state " << c.state;
  }
}

TEST(EntryNavigation, HitTestCoversPromptsAndDelimitersInsideTheWindow) {
  EntryScreen screen;
  screen.window_left = 4;  // interior: console columns 5–78, rows 6–20
  screen.window_top = 5;
  screen.window_right = 77;
  screen.window_bottom = 19;
  EntryField a, b;
  a.index = 0;
  a.prompt = "Name";
  a.prompt_row = 1;
  a.prompt_col = 2;
  a.field_row = 1;
  a.field_col = 16;
  a.width = 4;
  // b keeps a's width of 4; its index, prompt and positions are then set anew.
  b = a;
  b.index = 1;
  b.prompt = "Far";
  b.prompt_row = 2;
  b.prompt_col = 73;  // runs past the window's right edge
  b.field_row = 2;
  b.field_col = 1;
  a.next = &b;
  b.prev = &a;
  screen.first_field = &a;
  screen.last_field = &b;

  struct Case {
    int column, row;
    bool delimiters;
    int hit;  // -1: none
  } cases[] = {
      {6, 6, false, 0},   {9, 6, false, 0},  {10, 6, false, -1},  // the prompt "Name"
      {20, 6, false, 0},  {23, 6, false, 0}, {19, 6, false, -1}, {24, 6, false, -1},
      {19, 6, true, 0},   {24, 6, true, 0},  {25, 6, true, -1},   // with delimiters
      {77, 7, false, 1},  {78, 7, false, 1}, {79, 7, false, -1},  // outside the window
      {4, 7, true, -1},   {5, 7, true, 1},                        // left delimiter off-window
  };
  // Subtracting 4 and 5 gives window positions: {20, 6} is column 16, row 1, where the first field
  // starts. The interior is 74 columns wide, so console column 79, window column 75, misses
  // although the prompt "Far" covers 73 to 75.
  for (const Case& c : cases) {
    screen.left_delimiter = c.delimiters ? '[' : 0;
    screen.right_delimiter = c.delimiters ? ']' : 0;
    // Matches no expected index, so a hit that stored nothing would fail the case.
    screen.mouse_hit_index = 99;
    const bool hit = MouseHitTest(screen, c.column, c.row);
    EXPECT_EQ(hit ? screen.mouse_hit_index : -1, c.hit) << c.column << "," << c.row;
  }
  // The same cell hit field 1 in the table; protecting the field takes its prompt out of the test
  // too.
  b.options = kProtected;
  EXPECT_FALSE(MouseHitTest(screen, 77, 7));
}

}  // namespace
}  // namespace entry
