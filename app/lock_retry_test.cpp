#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "club/participant.h"
#include "console/scripted_console.h"
#include "store/errors.h"
#include "store/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace app {
namespace {

// A participant fileblock with one record, in memory, whose reads can be made to fail.
class LockRetryTest : public ::testing::Test {
 protected:
  LockRetryTest() {
    SetColours(kColourTextSet);
    ResetState();
    EXPECT_TRUE(club::CreateParticipantFileblock());
    FileblockOpen(fb_, club::kParticipantFileblock, false, false, false, false);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    record_.SetLastName("SMITH");
    RecordInsert(fb_, ref_, record_.Bytes());
    EXPECT_TRUE(IsamSuccess) << IsamError;
  }
  ~LockRetryTest() override {
    FileblockClose(fb_);
    ResetState();
  }

  // The operator's answer comes after the question has thrown away what was typed ahead.
  // `meanwhile` runs while the question is on the screen.
  void Answer(console::KeyWord key, std::function<void()> meanwhile = nullptr) {
    script_.Then([this, meanwhile] {
      questions_.push_back(script_.RowText(25));
      if (meanwhile) meanwhile();
    });
    script_.Wait(20).Key(key);
  }
  // Reads the record through the retry loop, counting the tries.
  bool ReadRetrying() {
    return Retrying([this] {
      ++tries_;
      club::ParticipantRecord read;
      RecordRead(fb_, ref_, read.Bytes());
      if (IsamSuccess) read_ = read;
    });
  }

  testing_support::StoreSession session_;
  store::ScopedFaultFiles files_;
  console::ScriptedConsole script_;
  Fileblock* fb_ = nullptr;
  club::ParticipantRecord record_;
  club::ParticipantRecord read_;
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
  EXPECT_TRUE(Retrying([&] { IndexFind(fb_, club::kKeyLastName, missing, "NOBODY"); })) << "not found";
  EXPECT_EQ(IsamErrorKind(), 1);
  EXPECT_TRUE(questions_.empty());
}

}  // namespace
}  // namespace app
