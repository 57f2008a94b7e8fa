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

// The keys built without allocating are StoredParticipantKey's, whatever the record holds:
// length bytes above a field's room, trailing blanks, names longer than their key part,
// a class out of range (random bytes, and blanks and short lengths made likely).
TEST(StoredKey, TheKeysBuiltInPlaceAreTheStoredKeys) {
  uint32_t seed = 5;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  for (int i = 0; i < 5000; ++i) {
    ParticipantRecord r;
    for (uint8_t& b : r.Bytes()) {
      const uint32_t pick = next() % 8;
      b = pick < 3 ? ' ' : pick < 5 ? static_cast<uint8_t>(next() % 32) : static_cast<uint8_t>(next());
    }
    if (i % 2 == 0) r.SetTotalText(std::to_string(next() % 100000));
    const StoredParticipantKeys keys(r);
    for (int k = 1; k <= kParticipantKeyCount; ++k) {
      EXPECT_EQ(keys.views()[static_cast<std::size_t>(k - 1)], StoredParticipantKey(r, k)) << i << " key " << k;
    }
  }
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

// Replace: call 1 rewrites the record; the Total Score (2) and the City (3) changed, so
// calls 2 and 3 replace key 2 (old out, new in), calls 4 and 5 key 3; the other keys are
// left alone.
TEST_F(ParticipantStoreTest, AReplaceRewritesTheRecordAndReplacesTheChangedKeysInOrder) {
  const ParticipantRecord before = Participant("SMITH", "JOHN", "PERTH", 1, "QUINTE", 40);
  const ParticipantRecord after = Participant("SMITH", "JOHN", "OTTAWA", 1, "QUINTE", 55);
  const ParticipantKeys old_keys = KeysOf(before);
  const ParticipantKeys new_keys = KeysOf(after);
  struct Case {
    int failing_call;
    bool record_done;
    int keys_done;
    int old_entries;  // of the record as it was, after the step that failed
    int new_entries;  // of the record as it is to be
  };
  const Case cases[] = {
      {1, false, 0, kAllEntries, 0x19},  // nothing done: keys 1, 4 and 5 are both's
      {2, true, 1, kAllEntries, 0x19},
      {3, true, 1, kAllEntries & ~0x02, 0x19},
      {4, true, 2, kAllEntries & ~0x02, 0x1B},
      {5, true, 2, 0x19, 0x1B},
  };
  // Each case on a fileblock made anew.
  const auto fresh = [this] {
    Close();
    ASSERT_TRUE(CreateParticipantFileblock(name_)) << IsamError;
    Open();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing_call);
    fresh();
    const RecordRef ref = Seed(before);
    const ParticipantProgress p = ReplaceParticipant(fb_, ref, after, old_keys, new_keys, FailingOnCall(c.failing_call));
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.ref, ref);
    EXPECT_EQ(p.record_done, c.record_done);
    EXPECT_EQ(p.keys_done, c.keys_done);
    EXPECT_EQ(EntriesOf(before, ref), c.old_entries);
    EXPECT_EQ(EntriesOf(after, ref), c.new_entries);
  }
  fresh();
  const RecordRef ref = Seed(before);
  const ParticipantProgress p = ReplaceParticipant(fb_, ref, after, old_keys, new_keys, PlainStep);
  EXPECT_TRUE(p.complete && p.record_done && p.keys_done == kParticipantKeyCount);
  EXPECT_EQ(EntriesOf(after, ref), kAllEntries);
  ParticipantRecord stored;
  RecordRead(fb_, ref, stored.Bytes());
  EXPECT_TRUE(SameParticipant(stored, after));
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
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
