// Tests of the dialogue layer: colour roles, header line, message-line dialogue, the
// retry protocol and the index walk through it.
#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "browser/browser_settings.h"
#include "participant/participant.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/isam.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::AnswerLater;
using testing::Entrant;
using testing::ListsFixture;
using testing::MessageRow;
using testing::Padded;

// ---- Colour roles ----

TEST(Colours, OnlyVideoMode3SelectsTheColourSet) {
  struct Case {
    int mode;
    ColourSet expect;
  } cases[] = {{3, {0x6B, 0x1E, 0x4F, 0x4E, 0x1F}},
               {7, {0x07, 0x70, 0x0F, 0x07, 0x0F}},
               {2, {0x07, 0x70, 0x0F, 0x07, 0x0F}},
               {0, {0x07, 0x70, 0x0F, 0x07, 0x0F}}};
  for (const Case& c : cases) {
    console::ScriptedConsole script;
    script.SetVideoMode(c.mode);
    console::SetColourMapping(true);
    ChooseColours();
    EXPECT_EQ(Colours(), c.expect) << "mode " << c.mode;
    EXPECT_EQ(NormalColour(), c.expect.normal);
    EXPECT_EQ(HighlightColour(), c.expect.highlight);
    EXPECT_EQ(HeadingColour(), c.expect.heading);
    EXPECT_EQ(FormColour(), c.expect.form);
    EXPECT_EQ(HeaderColour(), c.expect.header);
    EXPECT_FALSE(console::ColourMapping()) << "the set is chosen: no further mapping";
  }
  SetColours(kColourTextSet);
}

// ---- Header line ----

class HeaderLineTest : public ::testing::Test {
 protected:
  HeaderLineTest() {
    SetColours(kColourTextSet);
    ResetState();
    browser::InitBrowser();
  }
  ~HeaderLineTest() override {
    browser::InitBrowser();
    ResetState();
  }
  std::string Cols(int row, int first, int last) const {
    return testing::Cells(script_, row, first, last - first + 1);
  }
  console::ScriptedConsole script_;
};

TEST_F(HeaderLineTest, TitleIsCentredOnColumn50BesideTheClubLineAndTheKeyName) {
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 1, 24), "Your club name goes here");
  EXPECT_EQ(Cols(1, 46, 56), " Main Menu ");
  EXPECT_EQ(Cols(1, 25, 45), std::string(21, ' '));
  EXPECT_EQ(Cols(1, 64, 80), " Key: Last Name  ");
  EXPECT_EQ(script_.AttrRuns(1), "1F*80");
}

TEST_F(HeaderLineTest, DrawsTheMainFrame) {
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(script_.RowText(2), "\xD5" + std::string(78, '\xCD') + "\xB8");
  EXPECT_EQ(script_.RowText(24), "\xD4" + std::string(78, '\xCD') + "\xBE");
  for (int row = 3; row <= 23; ++row) {
    EXPECT_EQ(Cols(row, 1, 1), "\xB3") << row;
    EXPECT_EQ(Cols(row, 80, 80), "\xB3") << row;
  }
  EXPECT_EQ(script_.AttrRuns(2), "1F*80");
}

TEST_F(HeaderLineTest, NamesTheKeyInForce) {
  const char* names[] = {" Key: Last Name ", " Key: Total Score", " Key: City ", " Key: Class ",
                         " Key : Home Club"};
  for (int key = 1; key <= 5; ++key) {
    console::ScriptedConsole script;
    State().key_number = static_cast<std::uint16_t>(key);
    ShowHeaderLine("");
    const std::string name = names[key - 1];
    EXPECT_EQ(script.RowText(1).substr(63, name.size()), name) << key;
  }
  State().key_number = 9;  // no such key: nothing is written there
  ShowHeaderLine("");
  EXPECT_EQ(Cols(1, 64, 80), std::string(17, ' '));
}

TEST_F(HeaderLineTest, FilterMarkerCoversTheTitleWhileFiltering) {
  browser::SetBrowserFilter([](Fileblock*, int, RecordRef, const std::string&) { return true; });
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 42, 57), "\xAE    Filter    \xAF");
  browser::ClearBrowserFilter();
  ShowHeaderLine(" Main Menu ");
  EXPECT_EQ(Cols(1, 42, 57), "     Main Menu  ");
}

TEST_F(HeaderLineTest, ALongTitleIsCutAndWhatFallsBeyondColumn80IsDropped) {
  State().key_number = 0;  // leave column 64 on to the title
  std::string title;
  for (int i = 0; i < 100; ++i) title += static_cast<char>('0' + i % 10);
  ShowHeaderLine(title);
  // 80 characters centred on 50 start at column 11; the last ten fall off the line.
  EXPECT_EQ(Cols(1, 1, 10), "Your club ");
  EXPECT_EQ(Cols(1, 11, 80), title.substr(0, 70));

  ShowHeaderLine("ab");  // an even length: one more character after the centre
  EXPECT_EQ(Cols(1, 49, 52), " ab ");
}

// ---- Message-line dialogue ----

class DialogueTest : public ::testing::Test {
 protected:
  DialogueTest() { SetColours(kColourTextSet); }
  ScriptedConsole script_;
};

TEST_F(DialogueTest, MessageLineFillsRow25AndPutsTheCursorAfterTheText) {
  ShowMessageLine("Enter City");
  EXPECT_EQ(MessageRow(script_), Padded("Enter City"));
  EXPECT_EQ(script_.AttrRuns(25), "1F*80");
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
    script.Then([&] { EXPECT_EQ(MessageRow(script), Padded("Quit program? [" + std::string(1, c.default_letter) + "]")) << c.what; });
    AnswerLater(script, std::initializer_list<KeyWord>());
    for (KeyWord k : c.keys) script.Key(k);
    EXPECT_EQ(AskYesNo("Quit program?", c.default_letter), c.yes) << c.what;
    EXPECT_TRUE(script.Exhausted()) << c.what;
    EXPECT_EQ(MessageRow(script), std::string(80, ' ')) << c.what << ": the line is cleared";
  }
}

TEST_F(DialogueTest, AQuestionThrowsAwayTheKeysTypedBeforeIt) {
  script_.Keys({'y', 'y', kKeyF2});  // typed ahead
  AnswerLater(script_, {'n'});
  EXPECT_FALSE(AskYesNo("Add one?", 'Y'));
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(DialogueTest, AMenuAcceptsOnlyItsLetters) {
  AnswerLater(script_, {'x', kKeyEnter, kKeyEsc, '2', 'q', 'c'});
  EXPECT_EQ(AskChar("ABC", "Print: A-Scores B-Sheet C-Labels"), 'C');
  EXPECT_TRUE(script_.Exhausted());

  AnswerLater(script_, {'z', kKeyEnter});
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
  script.SetMousePresent(false);
  script.Key(kKeyEsc);
  EXPECT_EQ(WaitKey(), kKeyEsc);
}

TEST_F(DialogueTest, AMouseButtonAnswersAYesNoQuestion) {
  SetMouseEvents(true);
  AnswerLater(script_, {});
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
    EXPECT_EQ(MessageRow(script), Padded(c.line)) << c.what << ": the line stays";
    EXPECT_EQ(script.Tones(), c.sound ? std::vector<int>{700} : std::vector<int>{}) << c.what;
    EXPECT_EQ(script.ToneOffs(), c.sound ? 1 : 0) << c.what;
  }
  // A text too long for the line is cut; what to do stays whole at the end.
  const std::string long_text(90, 'x');
  EXPECT_FALSE(NoticeFits(long_text));
  EXPECT_EQ(NoticeLine(long_text), " " + std::string(62, 'x') + " Press any key...");
  EXPECT_TRUE(NoticeFits(std::string(61, 'x')));
  EXPECT_EQ(NoticeLine(std::string(61, 'x')).size(), 80u) << "61 characters and the period fit";
  EXPECT_FALSE(NoticeFits(std::string(62, 'x')));
  EXPECT_TRUE(NoticeFits(std::string(61, 'x') + "."));

  ShowNotice("Working", false, true);  // returns at once: the script has no key
  EXPECT_EQ(MessageRow(script_), Padded(" Working"));
  EXPECT_TRUE(script_.Tones().empty());
}

TEST_F(DialogueTest, IsamErrorNoticeNamesTheNumberAndWaits) {
  script_.Then([&] { EXPECT_EQ(MessageRow(script_), Padded(" IsamError: 10110. Press any key...")); }).Key('x');
  ShowIsamError(10110);
  EXPECT_TRUE(script_.Exhausted());
  EXPECT_EQ(script_.Tones(), std::vector<int>{700});
}

TEST_F(DialogueTest, TimedMessagePausesAndClearsTheLine) {
  const std::uint32_t before = ClockTicks();
  ShowTimedMessage("Disk error, aborting.", 2000);
  EXPECT_NEAR(static_cast<double>(ClockTicks() - before), 2000 * 18.2 / 1000, 1.0);
  EXPECT_EQ(MessageRow(script_), std::string(80, ' '));
}

TEST_F(DialogueTest, PrintAbortAsksOnlyWhenAKeyIsWaiting) {
  EXPECT_FALSE(PrintAbortRequested()) << "no key: the print goes on without a question";

  script_.Key('q');
  AnswerLater(script_, {'y'});
  EXPECT_TRUE(PrintAbortRequested());
  EXPECT_TRUE(script_.Exhausted());

  script_.Key(kKeyF5);
  AnswerLater(script_, {kKeyEnter});  // default N
  EXPECT_FALSE(PrintAbortRequested());
  EXPECT_EQ(MessageRow(script_), Padded("Press any key to abort print "));
}

// ---- Retry protocol and the index walk ----

// A participant fileblock with one record (no keys), in memory, whose reads can be made
// to fail.
class LockRetryTest : public participant::testing::ParticipantFileblockTest {
 protected:
  void SetUp() override {
    ParticipantFileblockTest::SetUp();
    SetColours(kColourTextSet);
    ResetState();
    record_.SetLastName("SMITH");
    RecordInsert(fb_, ref_, record_.Bytes());
    EXPECT_TRUE(IsamSuccess) << IsamError;
  }
  ~LockRetryTest() override { ResetState(); }

  // The operator's answer comes after the question has thrown away what was typed ahead.
  // `meanwhile` runs while the question is on the screen.
  void Answer(console::KeyWord key, std::function<void()> meanwhile = nullptr) {
    script_.Then([this, meanwhile] {
      questions_.push_back(MessageRow(script_));
      if (meanwhile) meanwhile();
    });
    AnswerLater(script_, {key});
  }
  // Reads the record through the retry loop, counting the tries.
  bool ReadRetrying() {
    return Retrying([this] {
      ++tries_;
      participant::ParticipantRecord read;
      RecordRead(fb_, ref_, read.Bytes());
      if (IsamSuccess) read_ = read;
    });
  }

  console::ScriptedConsole script_;
  participant::ParticipantRecord record_;
  participant::ParticipantRecord read_;
  RecordRef ref_ = 0;
  int tries_ = 0;
  std::vector<std::string> questions_;
};

const std::string kQuestion = [] {
  std::string line = "A lock prevents access. Try again? [Y]";
  line.resize(80, ' ');
  return line;
}();

TEST_F(LockRetryTest, ADriveNotReadyAsksAndYesTriesAgain) {
  files_->FailRead(1, store::Fault::kNotReady);
  Answer(console::kKeyEnter);  // Enter takes the default: Yes
  EXPECT_TRUE(ReadRetrying());
  EXPECT_EQ(tries_, 2);
  EXPECT_EQ(questions_, std::vector<std::string>{kQuestion});
  EXPECT_TRUE(IsamSuccess);
  EXPECT_FALSE(State().lock_retry);
  EXPECT_EQ(read_.LastName(), "SMITH");
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(LockRetryTest, NoAbandonsTheCommandAndLeavesLockRetrySet) {
  files_->FailRead(1, store::Fault::kNotReady);
  Answer('y', [this] { files_->FailRead(1, store::Fault::kNotReady); });  // still not ready
  Answer('n');
  EXPECT_FALSE(ReadRetrying());
  EXPECT_EQ(tries_, 2);
  EXPECT_EQ(questions_.size(), 2u);
  EXPECT_TRUE(State().lock_retry);
  EXPECT_EQ(IsamError, store::kErrNotReady);
  EXPECT_EQ(script_.RowText(25), std::string(80, ' ')) << "no further message";
}

TEST_F(LockRetryTest, OtherOutcomesAskNothing) {
  EXPECT_TRUE(ReadRetrying()) << "success";
  EXPECT_EQ(tries_, 1);

  files_->FailRead(1, store::Fault::kIoError);  // a failure, not a lock: the caller reports it
  EXPECT_TRUE(ReadRetrying());
  EXPECT_EQ(tries_, 2);
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, store::kErrOs);
  EXPECT_FALSE(State().lock_retry);

  RecordRef missing = 0;
  EXPECT_TRUE(Retrying([&] { IndexFind(fb_, participant::kKeyLastName, missing, "NOBODY"); })) << "not found";
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kExpected);
  EXPECT_TRUE(questions_.empty());
}

class NextRecordInOrderTest : public ListsFixture {};

TEST_F(NextRecordInOrderTest, WalksTheIndexThenWrapsToTheFirstEntryAndSaysSo) {
  Build({{"YOUNG", "PETER", 3, 1, {1, 2, 3, 4}, ""},
         {"ADAMS", "JOHN", 3, 1, {9, 9, 9, 9}, ""},
         {"KING", "ED", 3, 1, {5, 5, 5, 5}, ""}});
  IndexResetPosition(fileblock_, participant::kKeyLastName);
  RecordRef ref = 0;
  std::string key;
  participant::ParticipantRecord record;
  struct Step {
    bool result;
    RecordRef ref;
    const char* last;
  } steps[] = {
      {true, 2, "ADAMS"},  {true, 3, "KING"}, {true, 1, "YOUNG"},
      {false, 2, "ADAMS"},  // passed the end: back on the first entry, its record read
      {true, 3, "KING"},    // and the walk goes on from there
  };
  for (const Step& s : steps) {
    EXPECT_EQ(NextRecordInOrder(fileblock_, participant::kKeyLastName, ref, key, record), s.result) << s.last;
    EXPECT_TRUE(IsamSuccess) << s.last;
    EXPECT_EQ(ref, s.ref);
    EXPECT_EQ(record.LastName(), s.last);
  }
  EXPECT_FALSE(State().lock_retry);

  // The Total Score index hands back its stored keys, which the next step takes again.
  IndexResetPosition(fileblock_, participant::kKeyTotalScore);
  std::vector<int> totals;
  while (NextRecordInOrder(fileblock_, participant::kKeyTotalScore, ref, key, record))
    totals.push_back(record.TotalScore());
  EXPECT_EQ(totals, (std::vector<int>{36, 20, 10}));
}

TEST_F(NextRecordInOrderTest, AnEmptyIndexGivesFalseAndAFailure) {
  Build({});
  RecordRef ref = 0;
  std::string key;
  participant::ParticipantRecord record;
  record.SetLastName("UNTOUCHED");
  EXPECT_FALSE(NextRecordInOrder(fileblock_, participant::kKeyLastName, ref, key, record));
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, store::kErrNoNext);
  EXPECT_EQ(record.LastName(), "UNTOUCHED");
}

}  // namespace
}  // namespace app
