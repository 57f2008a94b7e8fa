// F2 Add, Enter Modify and F3 Delete in Save mode: each change is one unit of the record
// store, so a failed read, write or commit at any point after the operator confirmed it
// leaves the participant wholly as before or wholly changed, never in between, and the
// operator is told when the change was undone.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "app/app_test_support.h"
#include "app/change_commands.h"
#include "store/errors.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::CommandsTest;
using testing::Participant;

enum class Change { kAdd, kModify, kDelete };
enum class Target { kRead, kWrite, kCommit };

const char* Name(Change c) {
  return c == Change::kAdd ? "add" : c == Change::kModify ? "modify" : "delete";
}
const char* Name(Target t) { return t == Target::kRead ? "read" : t == Target::kWrite ? "write" : "commit"; }

class SaveModeChangesTest : public CommandsTest {
 protected:
  const participant::ParticipantRecord subject_ = Participant("SMITH", "JOHN", "KINGSTON", 1, "QUINTE", 120);

  // Enough participants that the change splits or merges pages, none of them in memory.
  void Prepare(Change change) {
    NewScript();
    ResetState();
    FileblockClose(fb_);
    ASSERT_TRUE(participant::CreateParticipantFileblock());
    Open(true);
    for (int i = 0; i < 70; ++i) {
      Seed(Participant("P" + std::to_string(1000 + i), "ANN", i % 2 ? "OTTAWA" : "NAPANEE", i % 4, "QUINTE",
                       i * 7));
    }
    if (change != Change::kAdd) subject_ref_ = Seed(subject_);
    Reopen(true);
    if (change != Change::kAdd) MakeCurrent(subject_ref_);
  }
  // The change, with `arm` run the moment the operator confirms it; every notice after
  // it is acknowledged.
  void Run(Change change, const std::function<void()>& arm) {
    switch (change) {
      case Change::kAdd:
        Type({"smith", kKeyEnter, "john", kKeyEnter, kKeyEnter, "kingston", kKeyEnter, kKeyEnter, kKeyEnter,
              kKeyEnter, "quinte", kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, "120"});
        script().Then(arm);
        Type({kKeyCtrlEnter});
        break;
      case Change::kModify:
        // Another last name, and a city: two keys change.
        Type({"smythe", kKeyEnter, kKeyEnter, kKeyEnter, "perth"});
        script().Then(arm);
        Type({kKeyCtrlEnter});
        break;
      case Change::kDelete:
        script().Then(arm);
        testing::AnswerLater(script(), {'y'});
        break;
    }
    script().SetExhaustedKey(' ');
    switch (change) {
      case Change::kAdd: AddParticipant(fb_); break;
      case Change::kModify: ModifyParticipant(fb_); break;
      case Change::kDelete: DeleteParticipant(fb_); break;
    }
  }

  // Where the subject stands: 0 not there, 1 as before, 2 changed; -1 in between.
  // (`changed_` is the participant as a change that went through left it.)
  int Standing(Change change) {
    RecordRef ref = 0;
    const RecordRef slots = RecordCount(fb_) + DeletedRecordCount(fb_);
    int live = 0;
    participant::ParticipantRecord found;
    for (RecordRef r = 1; r <= slots; ++r) {
      participant::ParticipantRecord record;
      RecordRead(fb_, r, record.Bytes());
      if (!IsamSuccess || record.Status() != 0) continue;
      if (record.LastName() == "SMITH" || record.LastName() == "SMYTHE") {
        ref = r;
        found = record;
        ++live;
      }
    }
    if (live == 0) return 0;
    if (live > 1 || EntriesOf(found, ref) != kAllEntries) return -1;
    if (change == Change::kAdd) return participant::SameParticipant(found, changed_) ? 1 : -1;
    if (participant::SameParticipant(found, subject_)) return 1;
    if (change == Change::kModify && participant::SameParticipant(found, changed_)) return 2;
    return -1;
  }
  // Notes the subject as the change left it.
  void NoteChanged() {
    const RecordRef slots = RecordCount(fb_) + DeletedRecordCount(fb_);
    for (RecordRef r = 1; r <= slots; ++r) {
      participant::ParticipantRecord record;
      RecordRead(fb_, r, record.Bytes());
      if (IsamSuccess && record.Status() == 0 && record.FirstName() == "JOHN") changed_ = record;
    }
  }

  RecordRef subject_ref_ = 0;
  participant::ParticipantRecord changed_;
};

TEST_F(SaveModeChangesTest, AFailureAnywhereLeavesTheParticipantWholeAndSaysTheChangeWasNotMade) {
  for (const Change change : {Change::kAdd, Change::kModify, Change::kDelete}) {
    // How many reads, writes and commits the change makes once confirmed.
    Prepare(change);
    uint64_t counts[3] = {0, 0, 0};
    Run(change, [&] {
      counts[0] = files_->reads();
      counts[1] = files_->writes();
      counts[2] = files_->commits();
    });
    counts[0] = files_->reads() - counts[0];
    counts[1] = files_->writes() - counts[1];
    counts[2] = files_->commits() - counts[2];
    NoteChanged();
    ASSERT_EQ(Standing(change), change == Change::kAdd ? 1 : change == Change::kModify ? 2 : 0) << Name(change);
    EXPECT_EQ(counts[2], 4u) << Name(change) << ": one unit, four commits";

    int undone = 0;
    for (const Target target : {Target::kRead, Target::kWrite, Target::kCommit}) {
      const uint64_t last = counts[static_cast<int>(target)];
      for (uint64_t n = 1; n <= last; ++n) {
        const std::string label = std::string(Name(change)) + ", " + Name(target) + " " + std::to_string(n);
        Prepare(change);
        Run(change, [&] {
          const int at = static_cast<int>(n);
          if (target == Target::kRead) files_->FailRead(at, store::Fault::kIoError);
          if (target == Target::kWrite) files_->FailWrite(at, store::Fault::kIoError);
          if (target == Target::kCommit) files_->FailCommit(at, store::Fault::kIoError);
        });
        files_->ClearFaults();
        const int standing = Standing(change);
        EXPECT_NE(standing, -1) << label << ": the participant is half changed";
        EXPECT_EQ(Inconsistencies(), std::vector<std::string>{}) << label;
        const bool before = change == Change::kAdd ? standing == 0 : standing == 1;
        if (!before) continue;
        const std::string message = script().RowUtf8(25);
        // Writes and commits belong to the unit; a read may fail before it began (the
        // name check, the record read under the lock), which says so in its own words.
        if (target != Target::kRead) {
          EXPECT_NE(message.find(" The change was not made: "), std::string::npos) << label << ": " << message;
        }
        undone += message.find("The change was not made") != std::string::npos ? 1 : 0;
      }
    }
    EXPECT_GT(undone, 3) << Name(change);
    std::printf("[ %s ] %llu reads, %llu writes, %llu commits failed in turn; %d undone and told\n",
                Name(change), static_cast<unsigned long long>(counts[0]),
                static_cast<unsigned long long>(counts[1]), static_cast<unsigned long long>(counts[2]), undone);
  }
}

// Outside Save mode the program behaves as it always did: the steps done stay done
// (the test of that is in change_commands_test.cpp); a change that goes through costs
// no unit and no journal.
TEST_F(SaveModeChangesTest, AChangeInSaveModeLeavesAnEmptyJournal) {
  Prepare(Change::kAdd);
  Run(Change::kAdd, [] {});
  NoteChanged();
  EXPECT_EQ(changed_.LastName(), "SMITH");
  EXPECT_EQ(Standing(Change::kAdd), 1);
  EXPECT_EQ(files_->Contents(participant::kParticipantFileblock + std::string(".DIA")).size(), 1u);
}

}  // namespace
}  // namespace app
