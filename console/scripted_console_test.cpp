/*
 * Drives the free console functions (PutText, ReadKeyCode, KeyWaiting, Pause) against scripted
 * input and checks what they return, what the screen holds and when Then callbacks run. Those
 * functions take no console argument: they act on the ScriptedConsole constructed last, so a test
 * constructs one before it calls them. Steps are queued first, and the reads and polls that follow
 * consume them and trigger the callbacks. The death tests run their block in a child process,
 * because the console aborts there, and match the message it leaves on stderr.
 */
#include "console/scripted_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace console {
namespace {

TEST(ScriptedConsole, IsTheCurrentConsoleWhileItLivesAndNestsBack) {
  ScriptedConsole outer;
  PutText("outer", 1, 1, 0x07);
  {
    ScriptedConsole inner;
    PutText("inner", 1, 1, 0x1F);
    EXPECT_EQ(inner.RowText(1).substr(0, 5), "inner");
  }
  // The end of the block destroyed inner and made outer current again. The attributes show that
  // nothing of inner's 0x1F text reached outer's cells.
  EXPECT_EQ(outer.RowText(1).substr(0, 5), "outer");
  EXPECT_EQ(outer.AttrRuns(1), "07*80");
}

TEST(ScriptedConsole, TextAndUtf8BecomeKeyWordsWithTheirScanCodes) {
  ScriptedConsole script;
  script.Text("aZ1 ").Utf8("é«");
  // Six steps, one per character and not per UTF-8 byte: four from Text, and two from the four
  // bytes of "é«".
  EXPECT_EQ(script.Remaining(), 6u);
  // The high byte is the scan code and the low byte the code page 437 character: 'a' is 0x1E and
  // 0x61. The two characters from Utf8 come with scan code 0.
  for (KeyWord expected : std::initializer_list<KeyWord>{0x1E61, 0x2C5A, 0x0231, 0x3920, 0x0082, 0x00AE}) {
    EXPECT_EQ(ReadKeyCode(), expected);
  }
  EXPECT_TRUE(script.Exhausted());
}

TEST(ScriptedConsole, ThenSeesTheScreenWhenTheCodeWaitsThere) {
  ScriptedConsole script;
  std::string seen;
  script.Key(kKeyEnter).Then([&] { seen = script.RowUtf8(25).substr(0, 9); }).Key(kKeyEsc);
  PutText("Question?", 25, 1, 0x1F);
  EXPECT_EQ(ReadKeyCode(), kKeyEnter);
  PutText("Answered!", 25, 1, 0x1F);
  // The callback runs inside this read, before Esc is returned, so it finds the text drawn after
  // Enter and not the question.
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  EXPECT_EQ(seen, "Answered!");
}

TEST(ScriptedConsole, PollingWithUnreadInputDoesNotRunTheNextCallback) {
  ScriptedConsole script;
  bool ran = false;
  script.Key(kKeyF1).Then([&] { ran = true; }).Key(kKeyF2);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(KeyWaiting());
  EXPECT_FALSE(ran) << "F1 is not read yet";
  EXPECT_EQ(ReadKeyCode(), kKeyF1);
  // F1 is now read, so this poll runs the callback first and then reports F2.
  EXPECT_TRUE(KeyWaiting());
  EXPECT_TRUE(ran);
  EXPECT_EQ(ReadKeyCode(), kKeyF2);
}

// A check placed right after keys sees what every one of them did: the code polls,
// reads them one by one and, handling each, beeps (a pause) before it draws.
TEST(ScriptedConsole, ThenRunsOnlyAfterEveryKeyBeforeItWasHandled) {
  ScriptedConsole script;
  std::string seen;
  script.Text("abc").Then([&] { seen = script.RowText(1).substr(0, 3); }).Text("d");
  for (int i = 0; i < 3; ++i) {
    while (!KeyWaiting()) GiveTimeSlice();
    const char c = static_cast<char>(KeyChar(ReadKeyCode()));
    // After 'c' is read the Then is due, but a Pause does not run it, so seen is still empty in
    // the third round too. The read of 'd' below runs it, once all three letters are drawn.
    Pause(100);
    EXPECT_EQ(seen, "") << "ran before the key '" << c << "' was handled";
    PutText(std::string(1, c), 1, i + 1, 0x07);
  }
  EXPECT_EQ(KeyChar(ReadKeyCode()), 'd');
  EXPECT_EQ(seen, "abc");
}

TEST(ScriptedConsole, AWaitBeforeAThenLetsItSeeTheScreenDuringAPause) {
  ScriptedConsole script;
  std::string seen;
  script.Key(kKeyF9).Wait(100).Then([&] { seen = script.RowText(25).substr(0, 4); }).Key(kKeyEsc);
  EXPECT_EQ(ReadKeyCode(), kKeyF9);
  PutText("Busy", 25, 1, 0x07);
  // The 100 ms run out inside these 2000 ms, so the callback runs while "Busy" is still on the
  // screen, before the blanks replace it.
  Pause(2000);
  PutText("    ", 25, 1, 0x07);
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  EXPECT_EQ(seen, "Busy");
}

TEST(ScriptedConsole, InputTheConsoleDropsCountsAsRead) {
  struct Case {
    const char* what;
    bool mouse_events;
    std::function<void(ScriptedConsole&)> step;
  };
  // Each case has one reason to be dropped: (3, 3) lies inside the 10 by 10 confinement, so only
  // the disabled events drop it, while (80, 25) is dropped with events on.
  for (const Case& c : std::vector<Case>{
           {"Ctrl-Break while checked", false, [](ScriptedConsole& s) { s.Key(kKeyCtrlBreak); }},
           {"a click while mouse events are off", false, [](ScriptedConsole& s) { s.Click(3, 3); }},
           {"a click outside the confinement", true, [](ScriptedConsole& s) { s.Click(80, 25); }},
       }) {
    ScriptedConsole script;
    SetMouseEvents(c.mouse_events);
    ConfinePointer(1, 1, 10, 10);
    bool ran = false;
    c.step(script);
    script.Then([&] { ran = true; }).Key(kKeyEnter);
    EXPECT_EQ(ReadKeyOrClick(), kKeyEnter) << c.what;
    EXPECT_TRUE(ran) << c.what;
  }
}

TEST(ScriptedConsole, ScreenAsTextRowsAndAttributeRows) {
  ScriptedConsole script;
  DrawFrame(1, 2, 80, 24, 0x1F, 0x1E, "");
  PutText("\xAE Filter \xAF", 1, 42, 0x1F);
  EXPECT_EQ(script.RowUtf8(1).substr(0, 3), "   ");
  EXPECT_NE(script.ScreenUtf8().find("« Filter »"), std::string::npos);
  EXPECT_EQ(script.RowText(2)[0], '\xD5');
  EXPECT_EQ(script.RowAttrs(3)[0], '\x1F');
  // Only the frame's two side cells carry 0x1F; the inside keeps 0x07, and 1 + 78 + 1 makes the 80
  // columns.
  EXPECT_EQ(script.AttrRuns(3), "1F*1 07*78 1F*1");
}

TEST(ScriptedConsole, ExhaustedKeyAnswersReadsAfterTheScript) {
  ScriptedConsole script;
  script.SetExhaustedKey(kKeyEsc);
  script.Key(kKeyF1);
  EXPECT_EQ(ReadKeyCode(), kKeyF1);
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
  EXPECT_EQ(ReadKeyCode(), kKeyEsc);
}

// Polls for keys (and lets time pass, as a timed message does) until the script has
// given `keys` keys; what it read, with the clock at each read.
std::vector<std::pair<KeyWord, std::uint32_t>> PollKeys(int keys) {
  std::vector<std::pair<KeyWord, std::uint32_t>> read;
  while (static_cast<int>(read.size()) < keys) {
    if (KeyWaiting()) {
      read.emplace_back(ReadKeyCode(), ClockTicks());
      Pause(40);
    } else {
      GiveTimeSlice();
    }
  }
  return read;
}

TEST(ScriptedConsole, StepsMadeOnDemandArriveAsIfAddedAtTheStart) {
  const auto add_round = [](ScriptedConsole& script, int round) {
    const KeyWord keys[] = {kKeyF1, kKeyF2, kKeyF3};
    // The waits grow by round: 100, 400, 700 ms. The closing 70 ms delays the next round's first
    // key, so a delay must carry over from one batch of steps to the next.
    script.Wait(100 + 300 * round).Key(keys[round]).Key(kKeyEsc).Wait(70);
  };
  std::vector<std::pair<KeyWord, std::uint32_t>> upfront;
  {
    ScriptedConsole script;
    script.Key(kKeyEnter);
    for (int round = 0; round < 3; ++round) add_round(script, round);
    // One Enter and two keys in each of three rounds make 7. This console is gone before the next
    // one starts, so both clocks run from 0 and the times can be compared.
    upfront = PollKeys(7);
  }
  ScriptedConsole script;
  script.Key(kKeyEnter);
  int rounds = 0;
  script.MoreSteps([&] {
    if (rounds == 3) return false;
    add_round(script, rounds++);
    return true;
  });
  EXPECT_EQ(PollKeys(7), upfront);
  EXPECT_EQ(rounds, 3);
}

TEST(ScriptedConsoleDeath, ReadingPastStepsMadeOnDemandAborts) {
  // The first read has F1 made for it; the second asks again, gets false and aborts. The count of
  // 1 includes the step made on demand.
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        bool made = false;
        script.MoreSteps([&] {
          if (made) return false;
          made = true;
          script.Key(kKeyF1);
          return true;
        });
        ReadKeyCode();
        ReadKeyCode();
      },
      "ran out after 1 steps, and the code under test waited for input");
}

TEST(ScriptedConsoleDeath, ReadingPastTheScriptAbortsWithTheScreen) {
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        script.Key(kKeyF1);
        PutText("Quit program? [N]", 25, 1, 0x1F);
        ReadKeyCode();
        ReadKeyCode();
      },
      "ran out after 1 steps, and the code under test waited for input(.|\n)*25\\|Quit program\\? \\[N\\]");
}

TEST(ScriptedConsoleDeath, PollingForeverPastTheScriptAborts) {
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        while (!KeyWaiting() && !ButtonDown()) GiveTimeSlice();
      },
      "polled for input 10000 times");
}

TEST(ScriptedConsoleDeath, AThenNeverReachedFailsTheTest) {
  // Enter is read, but nothing waits for input afterwards, so the callback is still pending when
  // the block destroys the console.
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        script.Key(kKeyEnter).Then([] {});
        ReadKeyCode();
      },
      "a Then callback was never run: after 1 steps the code under test stopped asking for input");
}

TEST(ScriptedConsoleDeath, AClickWaitWithKeysUnreadBeforeAThenFailsTheTest) {
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        SetMouseEvents(true);
        script.Key(kKeyF1).Then([] {}).Click(5, 5);
        ReadClick();
      },
      "waits for a click while keys placed before a Then are unread");
}

TEST(ScriptedConsoleDeath, AnExhaustedKeyThatIsIgnoredForeverAborts) {
  EXPECT_DEATH(
      {
        ScriptedConsole script;
        script.SetExhaustedKey(kKeyEsc);
        while (ReadKeyCode() != kKeyEnter) {
        }
      },
      "exhausted-script key 1000 times");
}

}  // namespace
}  // namespace console
