#include "entry/choice_editor.h"

#include <gtest/gtest.h>

#include "entry/define_field.h"
#include "entry/entry_command.h"
#include "entry/entry_keys_test_util.h"
#include "entry/entry_test_fixture.h"
#include "entry/run_entry_screen.h"

namespace entry {
namespace {

using namespace console;  // key words

constexpr const char* kCategories[] = {"CADET ", "JUNIOR", "LADIES", "MEN   "};

// A category choice at row 1, column 10 (0 … 3, wrapping both ways) above a tail field.
class ChoiceEditorTest : public EntryTest {
 protected:
  ChoiceEditorTest() {
    EntryErrorBeep(screen_, true);
    screen_.post_edit_proc = [this](EntryScreen& s) { post_edits_.push_back(s.current_index); };
    DefineChoiceField(screen_, "Gender", 1, 1, "XXXXXX", 1, 10, 8, 1,
                      [](std::uint8_t* v, std::uint16_t index, int step, std::string& text) {
                        EXPECT_EQ(index, 0);
                        *v = static_cast<std::uint8_t>((*v + 4 + step) % 4);
                        text = kCategories[*v];
                      },
                      &category_);
    DefinePictureField(screen_, "Tail", 2, 1, "XXXX", 2, 10, 0, 0, nullptr, &tail_);
  }
  std::uint8_t Run(const Keys& keys, bool read_only = false) {
    for (KeyWord k : keys.words) script_.Key(k);
    script_.Key(kKeyCtrlJ);
    return RunEntryScreen(screen_, 0, read_only);
  }
  EntryField& Field() { return *EntryFieldByIndex(screen_, 0); }

  std::uint8_t category_ = 3;
  std::string tail_;
  std::vector<int> post_edits_;
};

TEST_F(ChoiceEditorTest, PlusSpaceAndMinusStepWithAPostEditEach) {
  struct Case {
    Keys keys;
    std::uint8_t expected;
    int steps;
  } cases[] = {
      {{"+"}, 0, 1},           // MEN wraps to CADET
      {{" ", " "}, 1, 2},
      {{"-"}, 2, 1},
      {{"+", "-", "-"}, 2, 3},
  };
  for (const Case& c : cases) {
    category_ = 3;
    post_edits_.clear();
    EXPECT_EQ(Run(c.keys), kDone);
    EXPECT_EQ(category_, c.expected);
    // One post-edit per step, all while the choice is current, then one on leaving.
    EXPECT_EQ(post_edits_, std::vector<int>(c.steps + 1, 0));
    EXPECT_TRUE(Field().HasState(kModified) == (c.expected != 3));
  }
}

TEST_F(ChoiceEditorTest, ShowsTheChoiceTextInThePicture) {
  script_.Key(KeyWordForChar('+'));
  script_.Then([&] { EXPECT_EQ(Cells(1, 10, 6), "CADET "); });
  Run({});
  EXPECT_EQ(Cells(1, 1, 6), "Gender");
  EXPECT_EQ(Cells(1, 10, 6), "CADET ");
}

TEST_F(ChoiceEditorTest, EscAndCtrlRPutBackTheValueOnEntry) {
  EXPECT_EQ(Run({"+", "+", kKeyCtrlR}), kDone);
  EXPECT_EQ(category_, 3);
  EXPECT_FALSE(Field().HasState(kModified));

  post_edits_.clear();
  script_.Keys({KeyWordForChar('-'), kKeyEsc});
  EXPECT_EQ(RunEntryScreen(screen_, 0, false), kAbort);
  EXPECT_EQ(category_, 3);
  EXPECT_EQ(post_edits_.size(), 3u);  // the step, the restore, leaving
  EXPECT_EQ(Cells(1, 10, 6), "MEN   ");
}

TEST_F(ChoiceEditorTest, OtherKeysBeepAndMovementsLeave) {
  EXPECT_EQ(Run({"x", kKeyDel, kKeyHome, kKeyRight, "t"}), kDone);
  EXPECT_EQ(Beeps(), 3);
  EXPECT_EQ(category_, 3);
  EXPECT_EQ(tail_, "t");
}

TEST_F(ChoiceEditorTest, ReadOnlyDoesNotStepAndBeepsOnWhatMeansNothing) {
  // A read-only screen lets Home, End and Ins through to the editor; a choice has no
  // use for them, nor for the steps it may not take.
  EXPECT_EQ(Run({"+", "-", kKeyHome, kKeyEnd, kKeyIns}, true), kDone);
  EXPECT_EQ(category_, 3);
  EXPECT_EQ(Beeps(), 5);
}

TEST_F(ChoiceEditorTest, ClickOnTheCurrentChoiceStepsIt) {
  EnableEntryMouse();
  script_.Click(12, 1);
  EXPECT_EQ(Run({}), kDone);
  EXPECT_EQ(category_, 0);
}

}  // namespace
}  // namespace entry
