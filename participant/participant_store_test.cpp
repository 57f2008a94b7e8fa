/*
 * Runs the insert and remove sequences for a participant record and its index keys with a step
 * that fails at a chosen call, then undoes them and looks for leftovers. The fixture's fileblock
 * carries over from one loop round to the next, so each round relies on the undo before it. The
 * bytes under which keys are stored are pinned first.
 */
#include "participant/participant_store.h"

#include <gtest/gtest.h>

#include "participant/club_test_support.h"
#include "store/errors.h"

namespace participant {
namespace {

using testing::Participant;

// A reversed byte is 0xFF minus the original, and the last one is 5 lower still: '3' is 0x33,
// which gives 0xCC and then 0xC7. A blank, 0x20, becomes 0xDF.
TEST(StoredKey, OnlyTheTotalScoreKeyIsReversed) {
  EXPECT_EQ(StoredKey("  123", kKeyTotalScore), "\xDF\xDF\xCE\xCD\xC7");
  EXPECT_EQ(StoredKey("    0", kKeyTotalScore), "\xDF\xDF\xDF\xDF\xCA");
  for (int n : {1, 3, 4, 5}) EXPECT_EQ(StoredKey("  123", n), "  123") << n;
  const ParticipantRecord r = Participant("SMITH", "JOHN", "", 0, "", 99);
  EXPECT_EQ(StoredParticipantKey(r, kKeyTotalScore), "\xDF\xDF\xDF\xC6\xC1");
}

using ParticipantStoreTest = testing::ParticipantFileblockTest;

// A step that fails on its k-th call (counting from 1) without making it.
StoreStep FailingOnCall(int k) {
  // Held by shared pointer because a std::function can be copied: all copies must go on counting
  // together.
  auto calls = std::make_shared<int>(0);
  return [calls, k](const std::function<void()>& call) {
    if (++*calls == k) return false;
    call();
    return IsamSuccess;
  };
}

TEST_F(ParticipantStoreTest, ASequenceStopsAtTheFailingStepAndUndoPutsBackWhatItDid) {
  const ParticipantRecord other = Participant("JONES", "MARY", "PERTH", 1, "QUINTE", 40);
  Seed(other);
  const ParticipantRecord subject = Participant("SMITH", "JOHN", "PERTH", 1, "QUINTE", 40);
  const ParticipantKeys keys = KeysOf(subject);
  for (int k = 1; k <= 6; ++k) {
    // Insert: call 1 stores the record, calls 2..6 the keys 1..5.
    ParticipantProgress p = InsertParticipant(fb_, subject, keys, FailingOnCall(k));
    EXPECT_FALSE(p.complete) << k;
    EXPECT_EQ(p.record_done, k > 1) << k;
    // With k = 4 the record and keys 1 and 2 are in, so keys_done is 2 and the entry mask is (1 <<
    // 2) - 1 = 3, bit 0 standing for key 1.
    EXPECT_EQ(p.keys_done, k - 2 < 0 ? 0 : k - 2) << k;
    if (p.record_done) {
      EXPECT_EQ(EntriesOf(subject, p.ref), (1 << p.keys_done) - 1) << k;
    }
    EXPECT_TRUE(UndoInsert(fb_, keys, p)) << k;
    EXPECT_EQ(RecordCount(fb_), 1) << k;
    EXPECT_EQ(Inconsistencies(), std::vector<std::string>{}) << k;
  }

  const RecordRef ref = Seed(subject);
  for (int k = 1; k <= 6; ++k) {
    // Remove: calls 1..5 the keys 1..5, call 6 the record.
    ParticipantProgress p = RemoveParticipant(fb_, ref, keys, FailingOnCall(k));
    EXPECT_FALSE(p.complete) << k;
    EXPECT_EQ(p.keys_done, k - 1) << k;
    EXPECT_FALSE(p.record_done) << k;
    // With k = 3 keys 1 and 2 are gone, so the two low bits are cleared and the other entries must
    // still be there.
    EXPECT_EQ(EntriesOf(subject, ref), kAllEntries & ~((1 << p.keys_done) - 1)) << k;
    EXPECT_TRUE(UndoRemove(fb_, keys, p)) << k;
    EXPECT_EQ(Inconsistencies(), std::vector<std::string>{}) << k;
  }
  const ParticipantProgress p = RemoveParticipant(fb_, ref, keys, PlainStep);
  EXPECT_TRUE(p.complete && p.record_done && p.keys_done == kParticipantKeyCount);
  EXPECT_EQ(EntriesOf(subject, ref), 0);
  EXPECT_EQ(RecordCount(fb_), 1);
}

TEST_F(ParticipantStoreTest, TheFailingStepsErrorIsKept) {
  const ParticipantRecord subject = Participant("SMITH", "JOHN");
  Seed(subject);
  const ParticipantKeys keys = KeysOf(subject);
  // The name is taken: inserting its key 1 again is refused by the index.
  const ParticipantProgress p = InsertParticipant(fb_, subject, keys, PlainStep);
  EXPECT_TRUE(NameTaken(fb_, keys));
  EXPECT_EQ(p.keys_done, 0);
  EXPECT_TRUE(p.record_done);
  EXPECT_EQ(p.error, store::kErrEntryPresent);
  // The undo may take out only the new record: the entry for key 1 belongs to the participant
  // seeded first.
  EXPECT_TRUE(UndoInsert(fb_, keys, p));
  EXPECT_EQ(RecordCount(fb_), 1);
  EXPECT_FALSE(NameTaken(fb_, KeysOf(Participant("SMITH", "JANE"))));
}

}  // namespace
}  // namespace participant
