#include "tool/participant_changes.h"

#include <gtest/gtest.h>

#include "participant/club_test_support.h"
#include "testing/fault_files.h"
#include "store/verifier.h"
#include "tool/participant_check.h"

namespace tool {
namespace {

participant::ParticipantRecord Participant(int i) {
  std::string last = "LAST";
  for (int k = i; k > 0; k /= 26) last += static_cast<char>('A' + k % 26);
  return participant::testing::MakeRecord({last, "FIRST", 0, 0, {i % 500}, "CLUB", "", i % 2 ? "REGINA" : "QUEBEC"});
}

// A Save-mode fileblock of `count` participants on the fault layer.
class FaultyFileblock {
 public:
  explicit FaultyFileblock(int count) {
    StartRecordStore(0, 10000, 0);
    EXPECT_TRUE(participant::CreateParticipantFileblock("Arch"));
    FileblockOpen(fb_, "Arch", false, false, true, false);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    for (int i = 0; i < count; ++i) EXPECT_EQ(AddParticipant(fb_, Participant(i)).outcome, ChangeOutcome::kDone);
  }
  ~FaultyFileblock() {
    if (fb_ != nullptr) FileblockClose(fb_);
    StopRecordStore();
  }
  Fileblock* fb() { return fb_; }
  store::FaultFiles& files() { return *files_; }
  bool Holds(const participant::ParticipantRecord& record) {
    return IndexHasEntry(fb_, 1, 0, participant::ParticipantKey(record, 1));
  }
  // Findings of the participant rules and, after closing, of the store's verifier.
  std::vector<std::string> CloseAndCheck() {
    std::vector<std::string> findings = CheckParticipants(fb_);
    FileblockClose(fb_);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    const auto report = store::VerifyFileblock("Arch");
    findings.insert(findings.end(), report.findings.begin(), report.findings.end());
    if (!report.opened) findings.push_back("the verifier cannot read the files");
    return findings;
  }

 private:
  store::ScopedFaultFiles files_;
  Fileblock* fb_ = nullptr;
};

// Fails the n-th write of one change, for n = 1, 2, ... until the change no longer
// reaches its n-th write; after each, the participant is wholly there or wholly absent.
TEST(ParticipantChanges, AFailedWritePartWayLeavesTheParticipantWhollyInOrOut) {
  constexpr int kBefore = 70;  // enough for a split of the first pages
  for (const bool adding : {true, false}) {
    for (int n = 1;; ++n) {
      FaultyFileblock fileblock(kBefore);
      const participant::ParticipantRecord subject = adding ? Participant(kBefore) : Participant(kBefore / 2);
      RecordRef ref = 0;
      if (!adding) IndexFind(fileblock.fb(), 1, ref, participant::ParticipantKey(subject, 1));
      const uint64_t writes_before = fileblock.files().writes();
      fileblock.files().FailWrite(n, store::Fault::kIoError);
      const ChangeResult r =
          adding ? AddParticipant(fileblock.fb(), subject) : DeleteParticipant(fileblock.fb(), ref, subject);
      const bool fault_fired = fileblock.files().writes() - writes_before >= static_cast<uint64_t>(n);
      fileblock.files().ClearFaults();
      const std::string label = std::string(adding ? "add" : "delete") + ", write " + std::to_string(n);
      ASSERT_NE(r.outcome, ChangeOutcome::kLeftPartial) << label << ": " << r.step;
      if (r.outcome == ChangeOutcome::kFailed) {
        EXPECT_NE(r.error, 0) << label;
      }
      EXPECT_EQ(fileblock.Holds(subject), adding == (r.outcome == ChangeOutcome::kDone)) << label;
      EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{}) << label;
      if (!fault_fired) {
        EXPECT_EQ(r.outcome, ChangeOutcome::kDone) << label;
        EXPECT_GT(n, 5) << "a change writes more than this";
        break;
      }
    }
  }
}

TEST(ParticipantChanges, AddRefusesATakenNameBeforeWritingAnything) {
  FaultyFileblock fileblock(3);
  const uint64_t writes = fileblock.files().writes();
  participant::ParticipantRecord twin = Participant(1);
  twin.SetCity("ELSEWHERE");  // other fields do not matter, the name does
  EXPECT_EQ(AddParticipant(fileblock.fb(), twin).outcome, ChangeOutcome::kNameExists);
  EXPECT_EQ(fileblock.files().writes(), writes);
  EXPECT_EQ(fileblock.CloseAndCheck(), std::vector<std::string>{});
}

// The check finds every kind of fault of the participant rules and names it exactly.
TEST(ParticipantCheck, NamesEveryWrongMissingOrStrayEntry) {
  FaultyFileblock fileblock(30);
  Fileblock* fb = fileblock.fb();
  EXPECT_TRUE(CheckParticipants(fb).empty());
  const participant::ParticipantRecord three = Participant(3);
  const participant::ParticipantRecord five = Participant(5);
  // Record 4 (participant 3) has another city's key for its city; record 6 (participant
  // 5) gets a second total entry, with a key that is not its own; an entry points past
  // the data file; record 2 loses its club entry.
  IndexRemove(fb, 3, 4, StoredParticipantKey(three, 3));
  IndexInsert(fb, 3, 4, "TORONTO");
  IndexInsert(fb, 2, 6, "ZZZZZ");
  IndexInsert(fb, 5, 99, "CLUB");
  IndexRemove(fb, 5, 2, StoredParticipantKey(Participant(1), 5));
  ASSERT_TRUE(IsamSuccess);
  RecordRef ref = 0;
  IndexFind(fb, 1, ref, participant::ParticipantKey(five, 1));
  ASSERT_EQ(ref, 6);
  const std::vector<std::string> findings = CheckParticipants(fb);
  const std::vector<std::string> expected = {
      "index 2 (Total Score): record 6 (LASTF, FIRST) has the entry total \"\u00D1\u00D1\u00D1\u00D1\u00E1\" "
      "where its key is total \"    5\"",
      "index 2 (Total Score): record 6 (LASTF, FIRST) has more than one entry",
      "index 3 (City): record 4 (LASTD, FIRST) has the entry \"TORONTO\" where its key is \"REGINA\"",
      "index 5 (Home Club): entry \"CLUB\" points at record 99, outside the data file",
      "record 2 (LASTB, FIRST) has no entry in index 5 (Home Club)",
  };
  ASSERT_EQ(findings.size(), expected.size()) << (findings.empty() ? "" : findings[0]);
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(findings[i], expected[i]);
}

}  // namespace
}  // namespace tool
