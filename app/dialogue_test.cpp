#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/scripted_console.h"

namespace app {
namespace {

using namespace console;  // key words

// The answer to a question: it arrives after the question has thrown away what was
// typed ahead.
void Answer(ScriptedConsole& script, std::initializer_list<KeyWord> keys) {
  script.Wait(20);
  script.Keys(keys);
}

std::string Line(const ScriptedConsole& script) { return script.RowText(25); }
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

class DialogueTest : public ::testing::Test {
 protected:
  DialogueTest() { SetColours(kColourTextSet); }
  ScriptedConsole script_;
};

TEST_F(DialogueTest, MessageLineFillsRow25AndPutsTheCursorAfterTheText) {
  ShowMessageLine("Enter City");
  EXPECT_EQ(Line(script_), Padded("Enter City"));
  EXPECT_EQ(script_.AttrRuns(25), "1F*80");
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 25);

  ShowMessageLine(std::string(90, 'x'));
  EXPECT_EQ(Line(script_), std::string(80, 'x'));

  ShowMessageLine("");
  EXPECT_EQ(Line(script_), std::string(80, ' '));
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
    script.Then([&] { EXPECT_EQ(Line(script), Padded("Quit program? [" + std::string(1, c.default_letter) + "]")) << c.what; });
    Answer(script, std::initializer_list<KeyWord>());
    for (KeyWord k : c.keys) script.Key(k);
    EXPECT_EQ(AskYesNo("Quit program?", c.default_letter), c.yes) << c.what;
    EXPECT_TRUE(script.Exhausted()) << c.what;
    EXPECT_EQ(Line(script), std::string(80, ' ')) << c.what << ": the line is cleared";
  }
}

TEST_F(DialogueTest, AQuestionThrowsAwayTheKeysTypedBeforeIt) {
  script_.Keys({'y', 'y', kKeyF2});  // typed ahead
  Answer(script_, {'n'});
  EXPECT_FALSE(AskYesNo("Add one?", 'Y'));
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(DialogueTest, AMenuAcceptsOnlyItsLetters) {
  Answer(script_, {'x', kKeyEnter, kKeyEsc, '2', 'q', 'c'});
  EXPECT_EQ(AskChar("ABC", "Print: A-Scores B-Sheet C-Labels"), 'C');
  EXPECT_TRUE(script_.Exhausted());

  Answer(script_, {'z', kKeyEnter});
  EXPECT_EQ(AskChar("\rA", "Menu"), kEnterChar);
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
  script.SetMousePresent(false);
  script.Key(kKeyEsc);
  EXPECT_EQ(WaitKey(), kKeyEsc);
}

TEST_F(DialogueTest, AMouseButtonAnswersAYesNoQuestion) {
  SetMouseEvents(true);
  Answer(script_, {});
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
    script.Then([&] { EXPECT_EQ(Line(script), Padded(c.line)) << c.what; }).Key('x');
    ShowNotice(c.text, true, c.sound);
    EXPECT_TRUE(script.Exhausted()) << c.what << ": one key acknowledges it";
    EXPECT_EQ(Line(script), Padded(c.line)) << c.what << ": the line stays";
    EXPECT_EQ(script.Tones(), c.sound ? std::vector<int>{700} : std::vector<int>{}) << c.what;
    EXPECT_EQ(script.ToneOffs(), c.sound ? 1 : 0) << c.what;
  }
  ShowNotice("Working", false, true);  // returns at once: the script has no key
  EXPECT_EQ(Line(script_), Padded(" Working"));
  EXPECT_TRUE(script_.Tones().empty());
}

TEST_F(DialogueTest, IsamErrorNoticeNamesTheNumberAndWaits) {
  script_.Then([&] { EXPECT_EQ(Line(script_), Padded(" IsamError: 10110. Press any key...")); }).Key('x');
  ShowIsamError(10110);
  EXPECT_TRUE(script_.Exhausted());
  EXPECT_EQ(script_.Tones(), std::vector<int>{700});
}

TEST_F(DialogueTest, TimedMessagePausesAndClearsTheLine) {
  const std::uint32_t before = ClockTicks();
  ShowTimedMessage("Disk error, aborting.", 2000);
  EXPECT_NEAR(static_cast<double>(ClockTicks() - before), 2000 * 18.2 / 1000, 1.0);
  EXPECT_EQ(Line(script_), std::string(80, ' '));
}

TEST_F(DialogueTest, PrintAbortAsksOnlyWhenAKeyIsWaiting) {
  EXPECT_FALSE(PrintAbortRequested()) << "no key: the print goes on without a question";

  script_.Key('q');
  Answer(script_, {'y'});
  EXPECT_TRUE(PrintAbortRequested());
  EXPECT_TRUE(script_.Exhausted());

  script_.Key(kKeyF5);
  Answer(script_, {kKeyEnter});  // default N
  EXPECT_FALSE(PrintAbortRequested());
  EXPECT_EQ(Line(script_), Padded("Press any key to abort print "));
}

}  // namespace
}  // namespace app
