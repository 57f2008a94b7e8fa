// Tests of the F1 box: what it shows for each screen, that any key closes it and the
// screen comes back whole, and F1 in the questions and menus.
#include "app/keys_help.h"

#include <gtest/gtest.h>

#include <string>

#include "app/app_test_support.h"
#include "app/colours.h"
#include "app/dialogue.h"
#include "console/console.h"
#include "console/scripted_console.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::MessageText;

class KeysHelpTest : public ::testing::Test {
 protected:
  // The colours are set before each test, so that the attributes drawn do not depend on what an
  // earlier test chose.
  KeysHelpTest() { SetColours(kColourTextSet); }

  // The screen's text, one row after another.
  std::string Screen() const {
    // The line break after each row keeps Shows from finding a text that only seems to be there
    // because one row's end meets the next row's beginning.
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += script_.RowText(row) + '\n';
    return all;
  }
  std::string Attrs() const {
    std::string all;
    for (int row = 1; row <= kScreenRows; ++row) all += script_.RowAttrs(row);
    return all;
  }
  bool Shows(std::string_view text) const { return Screen().find(text) != std::string::npos; }

  ScriptedConsole script_;
};

TEST_F(KeysHelpTest, TheBoxNamesTheKeysOfItsScreenAndAnyKeyPutsTheScreenBack) {
  // Each case opens a box of its own, so the form appears three times to check three of its lines.
  // The menu's box is left to the next test, which opens it from AskChar.
  struct Case {
    HelpScreen screen;
    const char* title;
    const char* line;  // one of its lines
  } cases[] = {
      {HelpScreen::kMainList, " Keys of the main list ", "Enter                   change the participant"},
      {HelpScreen::kForm, " Keys of the form ", "Ctrl+Enter or Ctrl-J    done: keep the entries"},
      {HelpScreen::kForm, " Keys of the form ", "score's third digit an Enter skips the next field."},
      {HelpScreen::kForm, " Keys of the form ", "Find and Filter: a blank Gender or Class is any."},
      {HelpScreen::kQuestion, " Keys of the question ", "Enter                   the answer shown in [ ]"},
  };
  for (const Case& c : cases) {
    // Something on every row, the cursor somewhere, to see it all come back.
    for (int row = 1; row <= kScreenRows; ++row) PutText(std::string(80, static_cast<char>('a' + row % 26)), row, 1, 0x6B);
    MoveCursor(17, 9);
    HalfBlockCursor();
    const std::string before = Screen();
    const std::string attrs = Attrs();
    // Queued ahead of the key, so the checks run while the box is open and waiting. They use c by
    // reference, which holds because ShowKeysHelp returns within the same round.
    script_.Then([&] {
      EXPECT_TRUE(Shows(c.title)) << c.title;
      EXPECT_TRUE(Shows(c.line)) << c.title;
      EXPECT_TRUE(Shows("Any key closes this box.")) << c.title;
      EXPECT_EQ(CursorShape() & kCursorHidden, kCursorHidden) << "no cursor in the box";
    });
    // F10 is a command on the main list, yet here it must do no more than close the box.
    script_.Key(kKeyF10);
    ShowKeysHelp(c.screen);
    EXPECT_EQ(Screen(), before) << c.title;
    // The text alone would not show a box that left its colours behind, so the attributes are
    // compared too.
    EXPECT_EQ(Attrs(), attrs) << c.title;
    EXPECT_EQ(CursorColumn(), 17);
    EXPECT_EQ(CursorRow(), 9);
    EXPECT_EQ(CursorShape(), kHalfBlockShape);
  }
  EXPECT_TRUE(script_.Exhausted()) << "one key closes each box";
}

TEST_F(KeysHelpTest, F1InAQuestionOrMenuShowsItsKeysAndTheQuestionWaitsOn) {
  // F1 opens the box, 'x' closes it, and only 'y' reaches the question. The message line is
  // checked in between to show that the question is still there.
  testing::AnswerLater(script_, {kKeyF1});
  script_.Then([this] { EXPECT_TRUE(Shows(" Keys of the question ")); }).Key('x');  // closes it
  script_.Then([this] { EXPECT_EQ(MessageText(script_), "Delete it? [N]"); });
  script_.Key('y');
  EXPECT_TRUE(AskYesNo("Delete it?", 'N')) << "neither F1 nor the key closing the box answered";

  testing::AnswerLater(script_, {kKeyF1});
  script_.Then([this] {
    EXPECT_TRUE(Shows(" Keys of the menu "));
    EXPECT_TRUE(Shows("A letter of the menu chooses: L, U, A."));
  });
  // 'l' is itself a valid choice of this menu. Were the closing key passed on, AskChar would
  // return 'L' and not 'U'.
  script_.Keys({'l', 'u'});  // the first closes the box, the second answers
  EXPECT_EQ(AskChar("LUA", "Sort by  Ladies   L)imited  or  U)nlimited  or  A)bort"), 'U');
  EXPECT_TRUE(script_.Exhausted());
}

TEST(KeysHelp, TheMentionOnTheMainListAnswersAClickOnItsWords) {
  // The mention has 9 characters and starts at column 71, so it ends at 79. Its first and last are
  // blanks, which leaves 72 to 78 for the click.
  EXPECT_EQ(kHelpMentionColumn + static_cast<int>(kHelpMention.size()) - 1, 79) << "before the corner";
  EXPECT_FALSE(OnHelpMention(71, 24));
  EXPECT_TRUE(OnHelpMention(72, 24));
  EXPECT_TRUE(OnHelpMention(78, 24));
  EXPECT_FALSE(OnHelpMention(79, 24));
  EXPECT_FALSE(OnHelpMention(75, 25));
}

}  // namespace
}  // namespace app
