// The retry protocol of the store calls, and the index walk through it.
#include "app/retry_protocol.h"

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
using testing::ListsFixture;
using testing::MessageRow;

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
