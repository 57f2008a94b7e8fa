// The console's keyboard and mouse logic, driven through a scripted console.
#include "console/console.h"

#include <gtest/gtest.h>

#include "console/scripted_console.h"

#include <utility>
#include <vector>

namespace console {
namespace {

// Checks key reading, clicks, pauses, colour mapping and cursor shapes by queueing steps on a
// scripted console and comparing what the console's free functions return. Those functions are
// never handed the script: constructing one makes it the console they work on, so it has to come
// first in a test. Queued steps are met in order, and time passes on the script's own clock. The
// fixture's constructor body runs after its script member exists, so its mouse tests start with
// mouse events on.
struct Mouse : ::testing::Test {
  Mouse() { SetMouseEvents(true); }
  ScriptedConsole script;
};

TEST(Keyboard, ReadCharGivesZeroThenTheScanCodeOfAnExtendedKey) {
  ScriptedConsole script;
  // In 0x1E61 the low byte 0x61 is 'a' and the high byte 0x1E the scan code. ReadChar gives the
  // low byte at once when it isn't 0, so this key takes one call where F1 takes two.
  script.Keys({kKeyF1, 0x1E61, kKeyHome});
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_TRUE(KeyWaiting()) << "the scan code is still to come";
  EXPECT_EQ(ReadChar(), 0x3B);
  EXPECT_EQ(ReadChar(), 'a');
  EXPECT_EQ(ReadChar(), 0);
  EXPECT_EQ(ReadKeyCode(), kKeyHome) << "a key read after the 0 gets the rest of the key";
  EXPECT_FALSE(KeyWaiting());
}

TEST(Keyboard, CtrlBreakIsSwallowedWhileCheckedAndInsTogglesTheInsertFlag) {
  ScriptedConsole script;
  // The callback stands between the two Ctrl-Breaks, so the first meets the check switched on and
  // vanishes, while the second meets it off and is read as a key.
  script.Keys({kKeyCtrlBreak, kKeyEsc}).Then([] { SetCtrlBreakCheck(false); });
  script.Keys({kKeyCtrlBreak, kKeyIns, kKeyIns, kKeyIns});
  EXPECT_TRUE(CtrlBreakCheck());
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  EXPECT_EQ(ReadKeyCode(), kKeyCtrlBreak);
  EXPECT_EQ(ReadKeyCode(), kKeyIns);
  EXPECT_EQ(ReadKeyCode(), kKeyIns);
  EXPECT_EQ(ReadKeyCode(), kKeyIns);
  EXPECT_FALSE(InsertState()) << "on at start, three presses of Ins";
  SetNumLockState(true);
  EXPECT_TRUE(NumLockState());
}

TEST_F(Mouse, ClickAnswersOnPressWithTheButtonsHeldAndKeepsItsCell) {
  script.Press(10, 5, kButtonLeft).Press(10, 5, kButtonRight).Release(10, 5);
  script.Click(80, 25, kButtonCentre);
  // Asking for the button state must not use up the press, since the ReadClick after it still has
  // to return it.
  EXPECT_TRUE(ButtonDown());
  EXPECT_EQ(ReadClick(), kMouseLeft);
  EXPECT_EQ(ClickColumn(), 10);
  EXPECT_EQ(ClickRow(), 5);
  EXPECT_EQ(ReadClick(), kMouseLeftRight) << "the right button went down while the left was held";
  EXPECT_EQ(ReadClick(), kMouseCentre);
  EXPECT_EQ(ClickColumn(), 80);
  EXPECT_EQ(ClickRow(), 25);
  EXPECT_FALSE(ButtonDown());
}

TEST_F(Mouse, WaitForReleaseAnswersWithTheMostButtonsSeen) {
  SetWaitForRelease(true);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> presses;
    KeyWord expected;
  };
  // Most rows add one button per event, while "left and centre" sends both bits in a single press.
  // The release after each row must also clear the collected buttons: a left kept from the first
  // row would turn the second into left and right.
  for (const Case& c : std::vector<Case>{
           {"left", {kButtonLeft}, kMouseLeft},
           {"right", {kButtonRight}, kMouseRight},
           {"left, then right", {kButtonLeft, kButtonRight}, kMouseLeftRight},
           {"centre", {kButtonCentre}, kMouseCentre},
           {"left and centre", {kButtonLeft | kButtonCentre}, kMouseLeftCentre},
           {"right, then centre", {kButtonRight, kButtonCentre}, kMouseRightCentre},
           {"all three", {kButtonLeft, kButtonRight, kButtonCentre}, kMouseAll},
       }) {
    for (std::uint8_t b : c.presses) script.Press(3, 4, b);
    script.Release(3, 4);
    EXPECT_EQ(ReadClick(), c.expected) << c.what;
  }
  // No separate release follows this event, so a wait that counted only releases would never end
  // here.
  script.Click(7, 8, kButtonRight);
  EXPECT_EQ(ReadClick(), kMouseRight) << "press and release arriving together";
}

TEST_F(Mouse, KeysTypedDuringAClickWaitStayQueuedInOrder) {
  SetWaitForRelease(true);
  // The first key is queued ahead of the press and the second arrives before the release, so the
  // click read has to step over both without losing or reordering them.
  script.Key(0x1E61).Press(1, 1, kButtonLeft).Key(0x3062).Release(1, 1).Key(0x2E63);
  EXPECT_EQ(ReadClick(), kMouseLeft);
  EXPECT_EQ(ReadKeyCode(), 0x1E61);
  EXPECT_EQ(ReadKeyCode(), 0x3062);
  EXPECT_EQ(ReadKeyCode(), 0x2E63);

  script.Key(kKeyF2).Click(5, 6).Key(kKeyF3);
  EXPECT_EQ(ReadKeyOrClick(), kKeyF2);
  EXPECT_EQ(ReadKeyOrClick(), kMouseLeft);
  EXPECT_EQ(ReadKeyOrClick(), kKeyF3);
}

TEST_F(Mouse, ConfinementDropsClicksOutsideAndMouseOffDropsAll) {
  ConfinePointer(10, 5, 20, 8);
  // The limits are inclusive. The first four clicks each miss by one cell, at left, right, top and
  // bottom; the fifth is on the corner 20, 8 and counts.
  script.Click(9, 6).Click(21, 6).Click(10, 4).Click(15, 9).Click(20, 8);
  EXPECT_EQ(ReadKeyOrClick(), kMouseLeft);
  EXPECT_EQ(ClickColumn(), 20);
  EXPECT_EQ(ClickRow(), 8);
  EXPECT_EQ(PointerColumn(), 20);
  EXPECT_EQ(CurrentPointerLimits(), (PointerLimits{10, 5, 20, 8}));

  SetMouseEvents(false);
  EXPECT_FALSE(script.MouseReporting());
  // This cell lies inside the limits still in force, so only the switched-off mouse events can
  // account for the lost click.
  script.Click(15, 6).Key(kKeyEnter);
  EXPECT_EQ(ReadKeyOrClick(), kKeyEnter);
  EXPECT_EQ(ReadClick(), 0) << "no wait while mouse events are off";
  EXPECT_FALSE(ButtonDown());
}

TEST_F(Mouse, TheWheelComesOnlyWhileItsOptionIsOnAndIsNoButton) {
  script.Wheel(5, 6, true).Key(kKeyF2);
  EXPECT_FALSE(ButtonDown()) << "a notch is no button held";
  EXPECT_EQ(ReadKeyOrClick(), kKeyF2) << "passed over while the option is off";

  SetWheelEvents(true);
  script.Wheel(5, 6, true).Wheel(7, 8, false).Key(kKeyF3).Wheel(1, 2, true);
  EXPECT_EQ(ReadKeyOrClick(), kMouseWheelUp);
  EXPECT_EQ(ClickColumn(), 5);
  EXPECT_EQ(ClickRow(), 6);
  EXPECT_EQ(ReadKeyOrClick(), kMouseWheelDown);
  EXPECT_EQ(ClickColumn(), 7);
  EXPECT_EQ(ReadKeyCode(), kKeyF3) << "a key read passes the wheel over";
  script.Click(3, 4);
  EXPECT_EQ(ReadClick(), kMouseLeft) << "and so does a click read";
  EXPECT_FALSE(IsMouseKeyWord(kMouseWheelUp)) << "no button's key word";
  SetWheelEvents(false);
}

// While a click is waited for on its release, each move to another cell goes to the
// drag procedure; moves without a button held, or to the cell already reported, do not.
TEST_F(Mouse, MovesWithTheButtonHeldGoToTheDragProcedure) {
  std::vector<std::pair<int, int>> moves;
  SetDragProc([&moves](int column, int row) { moves.emplace_back(column, row); });
  SetWaitForRelease(true);
  // The move to 9, 9 comes before the press and the second 3, 5 repeats a cell, so neither is
  // reported. The last move returns to the press's cell but is reported, because the cell before
  // it was 4, 5.
  script.Move(9, 9).Press(3, 4, kButtonLeft).Move(3, 5).Move(3, 5).Key(kKeyF4).Move(4, 5).Move(3, 4);
  script.Release(3, 4);
  EXPECT_TRUE(ButtonDown()) << "the press, not the move before it";
  EXPECT_EQ(ReadKeyOrClick(), kMouseLeft);
  EXPECT_EQ(ClickColumn(), 3) << "the press's cell";
  EXPECT_EQ(ClickRow(), 4);
  EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{3, 5}, {4, 5}, {3, 4}}));
  EXPECT_EQ(ReadKeyCode(), kKeyF4);
  // The procedure holds a reference to the local list of moves, so it is removed before that list
  // goes away.
  SetDragProc(nullptr);
  SetWaitForRelease(false);
}

TEST_F(Mouse, PointerFlagsFollowTheCalls) {
  EXPECT_FALSE(PointerShown());
  ShowPointer();
  EXPECT_TRUE(PointerShown());
  HidePointer();
  EXPECT_FALSE(PointerShown());
  SetPointerPosition(40, 12);
  EXPECT_EQ(PointerColumn(), 40);
  EXPECT_EQ(PointerRow(), 12);
  SetTextPointer(0x0000, 0x7004);
  EXPECT_EQ(CurrentConsole().PointerCursorMask(), 0x7004);
}

TEST(Mouseless, NoMouseMeansNoEventsAndReadKeyOrClickReadsKeys) {
  ScriptedConsole script;
  // The mouse must be gone before events are asked for, as the request is then refused and
  // MouseEvents stays false.
  script.SetMousePresent(false);
  SetMouseEvents(true);
  EXPECT_FALSE(MouseEvents());
  script.Click(1, 1).Key(kKeyEsc);
  EXPECT_EQ(ReadKeyOrClick(), kKeyEsc);
}

TEST(Time, PauseAndTicksRunOnTheConsolesClock) {
  ScriptedConsole script;
  EXPECT_EQ(ClockTicks(), 0u);
  Pause(1000);
  EXPECT_EQ(ClockTicks(), 18u);
  // Ticks come from the total time, not from a sum of rounded pauses: 10000 ms gives 182, whereas
  // 18 for the first pause plus 163 for the second would give 181.
  Pause(9000);
  EXPECT_EQ(ClockTicks(), 182u) << "18.2 ticks a second";
  Tone(700);
  ToneOff();
  EXPECT_EQ(script.Tones(), std::vector<int>{700});
  EXPECT_EQ(script.ToneOffs(), 1);
}

TEST(Time, APauseUntilAKeyEndsWithTheKeyAndLeavesItToBeRead) {
  ScriptedConsole script;
  script.Wait(300).Key(kKeyF2);
  EXPECT_TRUE(PauseUntilKey(5000));
  // Whole ticks only: 300 * 182 / 10000 is 5.46, so 5. After the further 1000 ms it is 23.66, so
  // 23.
  EXPECT_EQ(ClockTicks(), 300u * 182 / 10000) << "ended by the key, at 300 ms";
  EXPECT_EQ(ReadKeyCode(), kKeyF2);
  EXPECT_FALSE(PauseUntilKey(1000)) << "no key: the whole time passes";
  EXPECT_EQ(ClockTicks(), 1300u * 182 / 10000);
  script.Key('a');
  EXPECT_TRUE(PauseUntilKey(1000)) << "a key typed before it ends it at once";
  EXPECT_EQ(ClockTicks(), 1300u * 182 / 10000);
  EXPECT_EQ(KeyChar(ReadKeyCode()), 'a');
}

TEST(Time, AKeyAfterAWaitIsNotThereUntilTheTimeHasPassed) {
  ScriptedConsole script;
  script.Wait(5000).Key(kKeyEnter);
  const std::uint32_t start = ClockTicks();
  int polls = 0;
  while (!KeyWaiting()) {
    ++polls;
    GiveTimeSlice();
  }
  // Five seconds are 91 ticks; the bound of 90 leaves room for rounding at either end.
  EXPECT_GE(ClockTicks() - start, 90u) << "about five seconds of ticks";
  EXPECT_GT(polls, 100);
  EXPECT_EQ(ReadKeyCode(), kKeyEnter);
}

TEST(Display, ColourMappingOnlyActsOnAMonochromeDisplayWhenOn) {
  ScriptedConsole script;
  EXPECT_EQ(VideoMode(), 3);
  EXPECT_FALSE(ColourMapping());
  SetColourMapping(true);
  EXPECT_EQ(MapColour(0x4E), 0x4E) << "colour display";
  script.SetVideoMode(7);
  struct Case {
    std::uint8_t in, out;
  };
  // A foreground with bit 0x08 becomes 0x0F and other colours 0x07, but background 7 stays as
  // reverse video (0x74 gives 0x70) and 0x00 stays 0x00. The top bit is kept: 0x9F gives 0x8F.
  for (Case c : std::vector<Case>{{0x4E, 0x0F}, {0x1E, 0x0F}, {0x6B, 0x0F}, {0x17, 0x07},
                                  {0x03, 0x07}, {0x9F, 0x8F}, {0x70, 0x70}, {0x74, 0x70},
                                  {0x00, 0x00}, {0x08, 0x0F}}) {
    // The cast makes a failure print the attribute as a hex number; a std::uint8_t would be
    // printed as a character.
    EXPECT_EQ(MapColour(c.in), c.out) << std::hex << int{c.in};
  }
  SetColourMapping(false);
  EXPECT_EQ(MapColour(0x4E), 0x4E);
}

TEST(Display, CursorStylesAndTheStartShape) {
  ScriptedConsole script;
  EXPECT_EQ(StartCursorShape(), kUnderlineShape);
  HalfBlockCursor();
  EXPECT_EQ(CursorShape(), kHalfBlockShape);
  FullBlockCursor();
  EXPECT_EQ(CursorShape(), kFullBlockShape);
  SetCursorShape(0x2000);
  EXPECT_FALSE(script.screen().CursorVisible());
  UnderlineCursor();
  EXPECT_EQ(CursorShape(), kUnderlineShape);
}

// This test relies on earlier scripts having been destroyed with their tests, so that none is
// still installed.
TEST(NoConsole, WritesLandInAModelAndAReadEndsTheProgram) {
  PutText("x", 1, 1, 7);
  EXPECT_EQ(CurrentConsole().screen().At(1, 1).ch, 'x');
  EXPECT_FALSE(KeyWaiting());
  // The read ends the process, so it runs in a child process and the test program itself carries
  // on.
  EXPECT_DEATH(ReadKeyCode(), "no console is installed");
}

}  // namespace
}  // namespace console
