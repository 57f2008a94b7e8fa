// The message-line dialogue: questions, menus, notices and the wait for a key.
#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "browser/browser_settings.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "participant/participant.h"
#include "store/errors.h"
#include "store/isam.h"
#include "testing/fault_files.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::AnswerLater;
using testing::MessageRow;
using testing::Padded;

class DialogueTest : public ::testing::Test {
 protected:
  // The attribute check below expects the colour set's header value, 0x1F, whatever set was in
  // force before.
  DialogueTest() { SetColours(kColourTextSet); }
  ScriptedConsole script_;
};

TEST_F(DialogueTest, MessageLineFillsRow25AndPutsTheCursorAfterTheText) {
  ShowMessageLine("Enter City");
  EXPECT_EQ(MessageRow(script_), Padded("Enter City"));
  EXPECT_EQ(script_.AttrRuns(25), "1F*80");
  // 10 characters + 2 is column 12, one blank after the text; the empty text below gives 0 + 2.
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 25);

  ShowMessageLine(std::string(90, 'x'));
  EXPECT_EQ(MessageRow(script_), std::string(80, 'x'));

  ShowMessageLine("");
  EXPECT_EQ(MessageRow(script_), std::string(80, ' '));
  EXPECT_EQ(CursorColumn(), 2);
}

TEST_F(DialogueTest, YesNoTakesYNEitherCaseAndEnterForTheDefaultAndIgnoresTheRest) {
  struct Case {
    const char* what;
    char default_letter;
    std::vector<KeyWord> keys;
    bool yes;
  } cases[] = {
      {"y", 'N', {'y'}, true},
      {"Y", 'N', {'Y'}, true},
      {"n", 'Y', {'n'}, false},
      {"N", 'Y', {'N'}, false},
      {"Enter takes the default Y", 'Y', {kKeyEnter}, true},
      {"Enter takes the default N", 'N', {kKeyEnter}, false},
      {"Esc, other letters, digits and function keys are ignored", 'N',
       {kKeyEsc, 'x', '1', kKeyF1, kKeyCtrlBreak, kKeySpace, 'y'}, true},
      {"Ctrl-M is Enter", 'Y', {kKeyCtrlM}, true},
  };
  for (const Case& c : cases) {
    ScriptedConsole script;
    // Checked while the question waits, since the answer clears the line.
    script.Then([&] { EXPECT_EQ(MessageRow(script), Padded("Quit program? [" + std::string(1, c.default_letter) + "]")) << c.what; });
    // The list is empty because the keys of the case are queued by the loop that follows.
    AnswerLater(script, std::initializer_list<KeyWord>());
    for (KeyWord k : c.keys) script.Key(k);
    EXPECT_EQ(AskYesNo("Quit program?", c.default_letter), c.yes) << c.what;
    EXPECT_TRUE(script.Exhausted()) << c.what;
    EXPECT_EQ(MessageRow(script), std::string(80, ' ')) << c.what << ": the line is cleared";
  }
}

// Both the typed-ahead "y" and the default would give true, so false can come only from the "n"
// pressed after the question appeared.
TEST_F(DialogueTest, AQuestionThrowsAwayTheKeysTypedBeforeIt) {
  script_.Keys({'y', 'y', kKeyF2});  // typed ahead
  AnswerLater(script_, {'n'});
  EXPECT_FALSE(AskYesNo("Add one?", 'Y'));
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(DialogueTest, AMenuAcceptsOnlyItsLetters) {
  // The first five keys are refused: none is in "ABC", and AskChar sets no leave letter for Esc.
  // The "c" is raised to C.
  AnswerLater(script_, {'x', kKeyEnter, kKeyEsc, '2', 'q', 'c'});
  EXPECT_EQ(AskChar("ABC", "Print: A-Scores B-Sheet C-Labels"), 'C');
  EXPECT_TRUE(script_.Exhausted());

  AnswerLater(script_, {'z', kKeyEnter});
  // With Enter in the list the character itself is returned; turning it into a default letter is
  // left to AskYesNo.
  EXPECT_EQ(AskChar("\rA", "Menu"), kEnterChar);
}

// A hand lets go of a button a moment after pressing it: the press answers at once,
// and the keys that come while the button is still down, or after it is up, answer
// the waits that follow; none of them waits for another click.
TEST_F(DialogueTest, KeysAnswerWhileAndAfterTheButtonOfAClickIsUp) {
  SetMouseEvents(true);
  script_.Wait(20).Press(5, 25, kButtonLeft).Wait(80).Release(5, 25).Wait(20).Key(kKeyF3);
  EXPECT_EQ(WaitKey(), 0x000D) << "the press";
  EXPECT_EQ(WaitKey(), kKeyF3) << "the key after the release";

  // The "x" comes before the release, so the second wait must return it with the button still
  // down.
  script_.Wait(20).Press(5, 25, kButtonLeft).Wait(20).Key('x').Wait(80).Release(5, 25);
  EXPECT_EQ(WaitKey(), 0x000D);
  EXPECT_EQ(WaitKey(), KeyWord{'x'}) << "a key typed while the button is still down";

  // In a menu: a click on no choice, then letters, the menu's own answering it.
  script_.Wait(20).Press(5, 25, kButtonLeft).Wait(80).Release(5, 25).Wait(20).Keys({'x', 'y', 'e'});
  EXPECT_EQ(AskChar("CE", "Sort by   C)adet   E)xit"), 'E');
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(DialogueTest, WaitKeyTurnsMouseButtonsIntoEnterAndEsc) {
  struct Case {
    const char* what;
    std::uint8_t buttons;
    KeyWord expect;
  } cases[] = {
      {"left", kButtonLeft, 0x000D},
      {"right", kButtonRight, 0x001B},
      {"centre", kButtonCentre, 0x000D},
      {"left and right", kButtonLeft | kButtonRight, 0x000D},
  };
  for (const Case& c : cases) {
    ScriptedConsole script;
    SetMouseEvents(true);
    script.Wait(30).Click(10, 5, c.buttons);
    EXPECT_EQ(WaitKey(), c.expect) << c.what;
  }
  ScriptedConsole script;
  SetMouseEvents(true);
  script.Wait(30).Key(kKeyF3);
  EXPECT_EQ(WaitKey(), kKeyF3) << "a key comes through as it is";
  // Mouse events are still on here, so this covers the other half of WaitKey's first test: no
  // mouse present, keyboard only.
  script.SetMousePresent(false);
  script.Key(kKeyEsc);
  EXPECT_EQ(WaitKey(), kKeyEsc);
}

TEST_F(DialogueTest, AMouseButtonAnswersAYesNoQuestion) {
  SetMouseEvents(true);
  AnswerLater(script_, {});
  // The right button answers the leave letter, which is 0 here, so the question goes on. The left
  // click at column 3 finds no choice in "Try again? [Y]" and falls back to Enter, which stands
  // for Y.
  script_.Click(3, 25, kButtonRight).Click(3, 25, kButtonLeft);  // Esc is ignored, Enter the default
  EXPECT_TRUE(AskYesNo("Try again?", 'Y'));
}

TEST_F(DialogueTest, NoticesEndWithPressAnyKeyAndSoundWhenAsked) {
  struct Case {
    const char* what;
    const char* text;
    bool sound;
    const char* line;
  } cases[] = {
      {"a period is added", "Field is required", true, " Field is required. Press any key..."},
      {"no second period", "Field is required.", true, " Field is required. Press any key..."},
      {"quiet", "No records found", false, " No records found. Press any key..."},
  };
  for (const Case& c : cases) {
    ScriptedConsole script;
    script.Then([&] { EXPECT_EQ(MessageRow(script), Padded(c.line)) << c.what; }).Key('x');
    ShowNotice(c.text, true, c.sound);
    EXPECT_TRUE(script.Exhausted()) << c.what << ": one key acknowledges it";
    // Unlike a question, a notice leaves its line standing after the key.
    EXPECT_EQ(MessageRow(script), Padded(c.line)) << c.what << ": the line stays";
    EXPECT_EQ(script.Tones(), c.sound ? std::vector<int>{700} : std::vector<int>{}) << c.what;
    EXPECT_EQ(script.ToneOffs(), c.sound ? 1 : 0) << c.what;
  }
  // A text too long for the line is cut; what to do stays whole at the end.
  const std::string long_text(90, 'x');
  EXPECT_FALSE(NoticeFits(long_text));
  // 1 blank + 62 characters + the 17 of the ending make 80; the added period is cut off along with
  // the rest of the text.
  EXPECT_EQ(NoticeLine(long_text), " " + std::string(62, 'x') + " Press any key...");
  EXPECT_TRUE(NoticeFits(std::string(61, 'x')));
  EXPECT_EQ(NoticeLine(std::string(61, 'x')).size(), 80u) << "61 characters and the period fit";
  // One character more makes blank, text and period 64, past the 63 there is room for, although
  // just the period would be lost.
  EXPECT_FALSE(NoticeFits(std::string(62, 'x')));
  // The text brings its own period, so none is added and the length is again 63.
  EXPECT_TRUE(NoticeFits(std::string(61, 'x') + "."));

  // Sound is asked for, yet no tone may follow, because the call returns before the tone when it
  // does not wait.
  ShowNotice("Working", false, true);  // returns at once: the script has no key
  EXPECT_EQ(MessageRow(script_), Padded(" Working"));
  EXPECT_TRUE(script_.Tones().empty());
}

TEST_F(DialogueTest, IsamErrorNoticeNamesTheNumberAndWaits) {
  // The period after the number is the one NoticeLine adds, as the text ends in a digit.
  script_.Then([&] { EXPECT_EQ(MessageRow(script_), Padded(" IsamError: 10110. Press any key...")); }).Key('x');
  ShowIsamError(10110);
  EXPECT_TRUE(script_.Exhausted());
  EXPECT_EQ(script_.Tones(), std::vector<int>{700});
}

TEST_F(DialogueTest, TimedMessagePausesAndClearsTheLine) {
  const std::uint32_t before = ClockTicks();
  ShowTimedMessage("Disk error, aborting.", 2000);
  // 2000 ms at 18.2 ticks a second is 36.4 ticks. The count is whole, so 36 and 37 both pass
  // within the tolerance of 1.
  EXPECT_NEAR(static_cast<double>(ClockTicks() - before), 2000 * 18.2 / 1000, 1.0);
  EXPECT_EQ(MessageRow(script_), std::string(80, ' '));
}

TEST_F(DialogueTest, PrintAbortAsksOnlyWhenAKeyIsWaiting) {
  EXPECT_FALSE(PrintAbortRequested()) << "no key: the print goes on without a question";

  // The "q" only raises the question and is thrown away; the "y" that comes later answers it.
  script_.Key('q');
  AnswerLater(script_, {'y'});
  EXPECT_TRUE(PrintAbortRequested());
  EXPECT_TRUE(script_.Exhausted());

  script_.Key(kKeyF5);
  AnswerLater(script_, {kKeyEnter});  // default N
  EXPECT_FALSE(PrintAbortRequested());
  // The hint is back on the line although the question cleared it.
  EXPECT_EQ(MessageRow(script_), Padded("Press any key to abort print "));
}

}  // namespace
}  // namespace app
