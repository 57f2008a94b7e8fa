#include "store/internal/bulk_load.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "store/bulk_load.h"
#include "testing/fault_files.h"
#include "store/internal/entry_sort.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "testing/participant_records.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::kIndexCount;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;
using testing_support::MakeParticipant;
using testing_support::StoredParticipantLikeKey;
using Bytes = std::vector<uint8_t>;
using Entry = std::pair<std::string, RecordRef>;

// The five stored-form keys of one record, in the shape BulkLoadRecord takes them: element k - 1
// belongs to index k. The views point into this object's own strings, so it must outlive the call
// that uses them, and a copy's views would still point into the object it was copied from.
struct Keys {
  std::array<std::string, 5> stored;
  std::array<std::string_view, 5> views;
  explicit Keys(const Bytes& record) {
    for (int k = 1; k <= 5; ++k) {
      stored[k - 1] = StoredParticipantLikeKey(record, k);
      views[k - 1] = stored[k - 1];
    }
  }
};

// Resets index k's position and collects entries until IndexNext does not succeed. The entries
// stay in the order the index gives them, so comparing two walks compares order as well as
// content.
std::vector<Entry> Walk(Fileblock* fb, int k) {
  std::vector<Entry> out;
  IndexResetPosition(fb, k);
  for (;;) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(fb, k, ref, key);
    if (!IsamSuccess) break;
    out.emplace_back(key, ref);
  }
  return out;
}

// What a fileblock holds: its data file and the entries of every index.
struct Holdings {
  Bytes data;
  // Indexed by index number, so [0] stays empty and 1 to 5 are filled.
  std::array<std::vector<Entry>, 6> entries;
  bool operator==(const Holdings&) const = default;
};

class BulkLoadTest : public testing_support::FileblockTest {
 protected:
  void TearDown() override {
    SetStoreThreads(1);
    store::SetMergeShareForTesting(0);
    store::SetSortBudgetForTesting(0);
    store::SetSlotWindowForTesting(0);
    FileblockTest::TearDown();
  }

  // Fileblock `name` with participants 0..filled-1 added one at a time, then the slots
  // in `deleted` removed with their keys.
  void Prepare(const std::string& name, uint32_t filled, const std::set<RecordRef>& deleted) {
    Create(name, kRecordLength, kKeyDefinitions);
    Open();
    for (uint32_t i = 0; i < filled; ++i) AddOneAtATime(MakeParticipant(i));
    // A set iterates in ascending order, so two fileblocks prepared with the same arguments free
    // their slots in the same sequence. The comparisons of data file bytes need that, because
    // later records take deleted slots first.
    for (RecordRef ref : deleted) {
      // The record is read before anything is removed, since its keys are worked out from its
      // bytes.
      Bytes record(kRecordLength);
      RecordRead(fb_, ref, record);
      for (int k = 1; k <= 5; ++k) IndexRemove(fb_, k, ref, StoredParticipantLikeKey(record, k));
      RecordRemove(fb_, ref);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
  }

  void AddOneAtATime(const Bytes& record) {
    RecordRef ref = 0;
    RecordInsert(fb_, ref, record);
    // An ASSERT in a helper leaves just the helper; the calling test runs on unless it asks
    // HasFailure itself.
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (int k = 1; k <= 5; ++k) {
      IndexInsert(fb_, k, ref, StoredParticipantLikeKey(record, k));
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
  }

  void AddInBulk(const std::vector<Bytes>& records, std::vector<RecordRef>& refs) {
    BulkLoadBegin(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const Bytes& record : records) {
      // A named object, so that the strings behind the views live until the call has returned.
      const Keys keys(record);
      RecordRef ref = 0;
      BulkLoadRecord(fb_, ref, record, keys.views);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      refs.push_back(ref);
    }
    BulkLoadFinish(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }

  Holdings Hold(const std::string& name) {
    Holdings h;
    FileblockOpen(fb_, name, false, false, false, false);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    for (int k = 1; k <= 5; ++k) h.entries[k] = Walk(fb_, k);
    // Closed before the data file's bytes are taken, so that they are those of a finished
    // fileblock. The indexes are compared by their entries instead, as a tree built bottom-up need
    // not have the page layout of one grown by insertions.
    Close();
    h.data = files_->Contents(name + ".DAT");
    return h;
  }

  // Opens through a handle of its own and leaves fb_ alone. Should the open succeed after all, the
  // fileblock is closed again so that the failed expectation leaves nothing open.
  bool OpenRefused(const std::string& name) {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, name, false, false, false, false);
    if (IsamSuccess) FileblockClose(fb);
    return fb == nullptr && IsamError == 10010;
  }
};

// Every way an index takes the new entries gives what one-at-a-time adds give: the same
// data file bytes, the same entries in the same order, a fileblock the verifier passes;
// sorted on one thread or side by side on several.
TEST_F(BulkLoadTest, GivesWhatOneAtATimeAddsGiveWhicheverWayEachIndexTakes) {
  struct Case {
    const char* what;
    uint32_t filled;
    std::set<RecordRef> deleted;
    uint32_t added;
    int merge_share;  // 0: as chosen by size
    uint64_t sort_bytes;
  };
  const Case cases[] = {
      {"into an empty fileblock", 0, {}, 3000, 0, 0},
      {"one record", 0, {}, 1, 0, 0},
      {"62 and then 63", 62, {}, 1, 0, 0},
      {"a few into many: one at a time", 2000, {}, 40, 0, 0},
      {"many into a few: built again", 300, {}, 2500, 0, 0},
      {"deleted slots taken first, one at a time", 800, {5, 77, 300, 301}, 30, 100, 0},
      {"deleted slots taken first, built again", 800, {5, 77, 300, 301}, 30, 1, 0},
      {"keys through runs on disk", 500, {9}, 4000, 1, 16 << 10},
      {"emptied fileblock", 200, {}, 500, 0, 0},
  };
  for (const Case& c : cases) {
   for (const int threads : {1, 4}) {
    SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
    SetStoreThreads(threads);
    store::SetMergeShareForTesting(c.merge_share);
    store::SetSortBudgetForTesting(c.sort_bytes);
    std::set<RecordRef> deleted = c.deleted;
    if (std::string(c.what) == "emptied fileblock") {
      for (RecordRef r = 1; r <= 200; ++r) deleted.insert(r);
    }
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < c.added; ++i) records.push_back(MakeParticipant(100000 + i));

    Prepare("Model", c.filled, deleted);
    for (const Bytes& r : records) AddOneAtATime(r);
    Close();
    const Holdings model = Hold("Model");

    Prepare("Arch", c.filled, deleted);
    std::vector<RecordRef> refs;
    AddInBulk(records, refs);
    Close();
    EXPECT_FALSE(files_->Has("Arch~.SRT")) << "the scratch file goes with the load";
    const Holdings bulk = Hold("Arch");
    EXPECT_EQ(bulk.data, model.data);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(bulk.entries[k], model.entries[k]) << "index " << k;
    const store::VerifyReport report = store::VerifyFileblock("Arch");
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "not opened" : report.findings[0]);
    if (HasFailure()) return;
   }
  }
}

// A repeated key refuses its record at the finish: of the records with one key the first
// taken keeps it, and a key index 1 holds already refuses every record that brings it;
// each refused one is reported (its number in the order taken, its bytes) in that order,
// and the fileblock holds what adding the others one at a time gives, byte for byte: the
// records after a refused one moved down. Into an empty fileblock or a filled one (its
// index 1 taking the new keys one at a time, or built again), in memory or through runs
// on disk, through the slot window or page by page, on one thread or several.
TEST_F(BulkLoadTest, RepeatedKeysRefusedAtTheFinishLeaveWhatOneAtATimeAddsLeave) {
  struct Case {
    const char* what;
    uint32_t filled;
    int merge_share;
    uint64_t sort_bytes;
    int window_slots;
    int threads;
  };
  const Case cases[] = {
      {"in memory", 0, 0, 0, 0, 1},
      {"in memory, side by side", 0, 0, 0, 0, 4},
      {"through runs", 0, 0, 16 << 10, 0, 1},
      {"through runs, side by side", 0, 0, 16 << 10, 0, 3},
      {"page by page", 0, 0, 0, -1, 2},
      {"into a filled index taking them one at a time", 900, 100, 0, 0, 2},
      {"into a filled index built again", 900, 1, 0, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every seventh record repeats the name of one taken before, and every eleventh one
    // of the filled fileblock's; the first and the last records are repeats too, so the
    // gaps reach both ends of the appended records.
    std::vector<Bytes> records;
    std::vector<int32_t> repeats;
    for (uint32_t i = 0; i < 3000; ++i) {
      const bool again = i == 1 || i == 2999 || (i > 7 && i % 7 == 0);
      const bool taken = c.filled > 0 && (i == 0 || i % 11 == 0);
      records.push_back(again    ? records[(i * 13) % std::max(i, 1u)]
                        : taken  ? MakeParticipant(i % c.filled)
                                 : MakeParticipant(1000 + i));
      if (again || taken) repeats.push_back(static_cast<int32_t>(i));
    }
    store::SetMergeShareForTesting(c.merge_share);
    store::SetSortBudgetForTesting(c.sort_bytes);
    store::SetSlotWindowForTesting(c.window_slots);
    SetStoreThreads(c.threads);
    Prepare("Model", c.filled, {});
    for (const Bytes& r : records) {
      if (!IndexHasEntry(fb_, 1, 0, StoredParticipantLikeKey(r, 1))) AddOneAtATime(r);
    }
    Close();
    const Holdings model = Hold("Model");

    Prepare("Arch", c.filled, {});
    std::vector<int32_t> refused;
    BulkLoadBegin(fb_, BulkRepeatedKey::kRefuse, [&](int32_t taken, std::span<const uint8_t> record) {
      EXPECT_TRUE(std::equal(record.begin() + 4, record.end(), records[static_cast<size_t>(taken)].begin() + 4))
          << "record " << taken << " as it was taken";
      refused.push_back(taken);
    });
    for (const Bytes& record : records) {
      RecordRef ref = 0;
      BulkLoadRecord(fb_, ref, record, Keys(record).views);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    BulkLoadFinish(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    BulkLoadState state;
    BulkLoadStatus(fb_, state);
    EXPECT_EQ(state.taken, 3000);
    EXPECT_EQ(state.refused, static_cast<int32_t>(repeats.size()));
    EXPECT_EQ(state.stored, 3000 - state.refused);
    Close();
    EXPECT_EQ(refused, repeats);
    const Holdings bulk = Hold("Arch");
    EXPECT_TRUE(bulk.data == model.data) << "the data files differ";
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(bulk.entries[k], model.entries[k]) << "index " << k;
    EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
    if (HasFailure()) return;
  }
}

// The threads change no byte and no call: a load whose keys go through runs on disk
// makes the same writes and commits, and leaves the same files, on one thread as on
// several.
TEST_F(BulkLoadTest, TheThreadsChangeNoWriteOfTheLoad) {
  store::SetSortBudgetForTesting(24 << 10);
  std::vector<Bytes> records;
  for (uint32_t i = 0; i < 5000; ++i) records.push_back(MakeParticipant(7 * i % 5003));
  std::map<std::string, Bytes> files[2];
  uint64_t writes[2] = {}, commits[2] = {};
  for (int run = 0; run < 2; ++run) {
    SetStoreThreads(run == 0 ? 1 : 4);
    const std::string name = run == 0 ? "One" : "Four";
    Prepare(name, 0, {});
    files_->ResetCounters();
    std::vector<RecordRef> refs;
    AddInBulk(records, refs);
    Close();
    writes[run] = files_->writes();
    commits[run] = files_->commits();
    for (const char* extension : {".DAT", ".IX"}) files[run][extension] = files_->Contents(name + extension);
  }
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(commits[0], commits[1]);
  EXPECT_TRUE(files[0] == files[1]) << "the files differ";
}

// A filled index that takes its new entries one at a time takes them in entry order,
// and its tree is then the very tree IndexInsert of each in that order builds (the leaf
// of the last one tried first changes nothing of where an entry goes): the same index
// file byte for byte, splits and shares among them.
TEST_F(BulkLoadTest, OneAtATimeInEntryOrderBuildsTheTreeIndexInsertBuilds) {
  store::SetMergeShareForTesting(100);  // every filled index takes its entries one at a time
  std::vector<Bytes> records;
  for (uint32_t i = 0; i < 600; ++i) records.push_back(MakeParticipant(50000 + i));
  Prepare("Model", 1500, {});
  const uint32_t first = static_cast<uint32_t>(RecordCount(fb_)) + 1;
  for (uint32_t i = 0; i < records.size(); ++i) {
    RecordRef ref = 0;
    RecordInsert(fb_, ref, records[i]);
    ASSERT_EQ(ref, static_cast<RecordRef>(first + i));
  }
  for (int k = 1; k <= 5; ++k) {
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < records.size(); ++i) {
      entries.emplace_back(StoredParticipantLikeKey(records[i], k), static_cast<RecordRef>(first + i));
    }
    std::sort(entries.begin(), entries.end());
    for (const Entry& e : entries) {
      IndexInsert(fb_, k, e.second, e.first);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
  }
  Close();
  Prepare("Arch", 1500, {});
  std::vector<RecordRef> refs;
  AddInBulk(records, refs);
  Close();
  EXPECT_TRUE(files_->Contents("Arch.IX") == files_->Contents("Model.IX")) << "the index files differ";
  EXPECT_TRUE(files_->Contents("Arch.DAT") == files_->Contents("Model.DAT"));
}

// Empty indexes built side by side through the slot window leave the index file byte for
// byte as building them one by one with a write per page does: over several windows, with
// a free chain to take first (pages before the window), with index 1 taking its keys at
// once (the other four together), and with keys merged from runs on disk.
TEST_F(BulkLoadTest, TheSlotWindowWritesTheBytesAWritePerPageWrites) {
  struct Case {
    const char* what;
    uint32_t emptied;  // records added one at a time and removed again first
    BulkRepeatedKey repeated;
    uint64_t sort_bytes;
  };
  const Case cases[] = {
      {"empty", 0, BulkRepeatedKey::kFail, 0},
      {"emptied: free chains first", 700, BulkRepeatedKey::kFail, 0},
      {"index 1 at once (deleted slots)", 300, BulkRepeatedKey::kRefuse, 0},
      {"keys from runs", 300, BulkRepeatedKey::kFail, 32 << 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store::SetSortBudgetForTesting(c.sort_bytes);
    std::set<RecordRef> deleted;
    for (RecordRef r = 1; r <= static_cast<RecordRef>(c.emptied); ++r) deleted.insert(r);
    Bytes index_bytes[2];
    for (int way = 0; way < 2; ++way) {
      store::SetSlotWindowForTesting(way == 0 ? -1 : 8);
      const std::string name = way == 0 ? "Alone" : "Window";
      Prepare(name, c.emptied, deleted);
      BulkLoadBegin(fb_, c.repeated);
      for (uint32_t i = 0; i < 6000; ++i) {
        const Bytes record = MakeParticipant(5000 + i);
        RecordRef ref = 0;
        BulkLoadRecord(fb_, ref, record, Keys(record).views);
        ASSERT_TRUE(IsamSuccess) << IsamError;
      }
      BulkLoadFinish(fb_);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      Close();
      index_bytes[way] = files_->Contents(name + ".IX");
      EXPECT_TRUE(store::VerifyFileblock(name).clean());
    }
    EXPECT_GT(index_bytes[1].size(), 8u * 3 * 8152) << "several windows";
    EXPECT_TRUE(index_bytes[0] == index_bytes[1]);
  }
}

TEST_F(BulkLoadTest, ChoosesByTheShareOfNewEntries) {
  EXPECT_EQ(store::ChooseWay(0, 5), store::BulkWay::kBuild);
  EXPECT_EQ(store::ChooseWay(1000000, 1000), store::BulkWay::kInsert);
  // Exactly on the threshold: 1000000 * 100 equals 2000000 * 50, and a tie goes to the merge.
  EXPECT_EQ(store::ChooseWay(1000000, 1000000), store::BulkWay::kMerge);
  EXPECT_EQ(store::ChooseWay(1000, 5000), store::BulkWay::kMerge);
}

TEST_F(BulkLoadTest, RefusedRecordsChangeNothingAndTheLoadGoesOn) {
  Prepare("Arch", 10, {});
  BulkLoadBegin(fb_);
  const Bytes record = MakeParticipant(500);
  Keys keys(record);
  // A value no call here would assign, to show that a refused record leaves the caller's ref
  // alone.
  RecordRef ref = 77;
  keys.views[1] = "123456";  // longer than index 2's 5
  BulkLoadRecord(fb_, ref, record, keys.views);
  EXPECT_EQ(IsamError, 10125);
  // The three refusals come from the checks made before the load is touched, so none of them marks
  // it as failed and the good record below can still go in.
  BulkLoadRecord(fb_, ref, std::span<const uint8_t>(record).first(100), Keys(record).views);
  EXPECT_EQ(IsamError, 10020);
  // The overlong key is still in the views, but the number of keys is checked before their
  // lengths, so 10164 is reported and not 10125.
  BulkLoadRecord(fb_, ref, record, std::span<const std::string_view>(keys.views).first(4));
  EXPECT_EQ(IsamError, 10164);
  EXPECT_EQ(ref, 77);
  const Keys good(record);
  BulkLoadRecord(fb_, ref, record, good.views);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // Slots 1 to 10 are filled and none is free, so the refused records have used up no slot.
  EXPECT_EQ(ref, 11);
  BulkLoadFinish(fb_);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(RecordCount(fb_), 11);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(KeyCount(fb_, k), 11);
}

// A failed load leaves the fileblock unclean through flush and close, so that the next
// open refuses it and a rebuild recovers every record it wrote.
TEST_F(BulkLoadTest, AFailedLoadLeavesTheFileblockForARebuild) {
  struct Case {
    const char* what;
    uint32_t filled;
    bool duplicate;  // else a write fails
  };
  for (const Case c : {Case{"a duplicate name into an empty index", 0, true},
                       Case{"a duplicate name into a filled index", 50, true},
                       Case{"a failed write", 0, false}}) {
    SCOPED_TRACE(c.what);
    Prepare("Arch", c.filled, {});
    BulkLoadBegin(fb_);
    ASSERT_TRUE(IsamSuccess);
    std::vector<Bytes> records;
    for (uint32_t i = 0; i < 20000; ++i) records.push_back(MakeParticipant(1000 + i));
    if (c.duplicate) records.push_back(MakeParticipant(1000 + 7));
    if (!c.duplicate) files_->FailWrite(3, store::Fault::kIoError);
    int16_t error = 0;
    for (const Bytes& record : records) {
      const Keys keys(record);
      RecordRef ref = 0;
      BulkLoadRecord(fb_, ref, record, keys.views);
      if (!IsamSuccess) {
        error = IsamError;
        break;
      }
    }
    if (c.duplicate) {
      ASSERT_EQ(error, 0);
      BulkLoadFinish(fb_);
      EXPECT_EQ(IsamError, 10230);
    } else {
      EXPECT_EQ(error, 10140);
      const Bytes record = MakeParticipant(1);
      RecordRef ref = 0;
      BulkLoadRecord(fb_, ref, record, Keys(record).views);
      EXPECT_EQ(IsamError, 10140) << "every later call of the load repeats the error";
      BulkLoadFinish(fb_);
      EXPECT_EQ(IsamError, 10140);
    }
    BulkLoadState state;
    BulkLoadStatus(fb_, state);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(state.failedFile, c.duplicate ? "" : "Arch.DAT");
    files_->ClearFaults();
    FileblockFlush(fb_);
    EXPECT_TRUE(IsamSuccess);
    FileblockClose(fb_);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(files_->Contents("Arch.DAT").at(20), 1) << "UpdateFlag stays 1";
    EXPECT_TRUE(OpenRefused("Arch"));
    FileblockRebuild("Arch", kRecordLength, kIndexCount, kKeyDefinitions, testing_support::ParticipantLikeKey);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    FileblockOpen(fb_, "Arch", false, false, false, false);
    ASSERT_TRUE(IsamSuccess);
    // Every record the load wrote is back (the duplicate is dropped by the rebuild); the
    // failed write was the third of 1 MiB of appended records.
    const int32_t per_write = (1 << 20) / kRecordLength + 1;
    const int32_t expected = c.duplicate ? static_cast<int32_t>(c.filled + 20000) : 2 * per_write;
    // What the data file holds: the duplicate too, which the rebuild drops for its key.
    EXPECT_EQ(state.stored, expected - static_cast<int32_t>(c.filled) + (c.duplicate ? 1 : 0));
    EXPECT_EQ(RecordCount(fb_), expected);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(KeyCount(fb_, k), expected);
    Close();
    EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
  }
}

// A disk that fills up part-way (the 40 MB file system): the records the load's
// status counts stored are exactly those a rebuild then finds, wherever the space ends
// (in the first write, in a later one, in a write into deleted slots first, or only in
// the index build after every record was written), and the failure names its file.
TEST_F(BulkLoadTest, WhatAFullDiskLeavesIsWhatTheStatusCountsStored) {
  struct Case {
    const char* what;
    uint32_t filled;
    std::set<RecordRef> deleted;
    uint64_t room;        // bytes the disk takes beyond what the fileblock holds
    const char* file;     // the failure's
  };
  const uint64_t data_bytes = 20000ull * kRecordLength;
  const Case cases[] = {
      {"in the first write of records", 0, {}, 1000, "Arch.DAT"},
      {"in a later write, cutting a record", 0, {}, (3u << 20) + 77, "Arch.DAT"},
      {"after the deleted slots", 300, {4, 90, 91, 200}, 5000, "Arch.DAT"},
      {"in the index build", 0, {}, data_bytes + 20000, "Arch.IX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prepare("Arch", c.filled, c.deleted);
    Close();
    Open();
    uint64_t used = 0;
    for (const std::string& name : files_->Names()) used += files_->Contents(name).size();
    files_->LimitSpace(used + c.room);
    BulkLoadBegin(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    int32_t accepted = 0;
    int16_t error = 0;
    for (uint32_t i = 0; i < 20000 && error == 0; ++i) {
      const Bytes record = MakeParticipant(1000 + i);
      RecordRef ref = 0;
      BulkLoadRecord(fb_, ref, record, Keys(record).views);
      if (IsamSuccess) ++accepted;
      error = IsamError;
    }
    BulkLoadFinish(fb_);  // after a failed record: the failure again
    if (error == 0) error = IsamError;
    EXPECT_EQ(error, store::kErrShortWrite) << files_->Contents("Arch.DAT").size() << " "
                                            << files_->Contents("Arch.IX").size() << " " << used;
    BulkLoadState state;
    BulkLoadStatus(fb_, state);
    EXPECT_EQ(state.taken, accepted);
    EXPECT_LE(state.stored, state.taken);
    EXPECT_TRUE(state.failed);
    EXPECT_EQ(state.failedFile, c.file);
    Close();
    files_->LimitSpace(UINT64_MAX);
    FileblockRebuild("Arch", kRecordLength, kIndexCount, kKeyDefinitions, testing_support::ParticipantLikeKey);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open();
    EXPECT_EQ(RecordCount(fb_), static_cast<int32_t>(c.filled - c.deleted.size()) + state.stored)
        << state.stored << " of " << state.taken << " counted stored";
    Close();
    files_->Reboot();  // a fresh disk for the next case
  }
}

// The key sort's scratch file, made a folder (the Arch~.SRT): the load fails on
// it and says so, rather than an operating-system error of no file.
TEST(BulkLoadOnDisk, AScratchFileThatCannotBeMadeIsNamedAsTheFailuresFile) {
  testing_support::TempDir dir;
  testing_support::StoreSession session;
  const std::string name = dir.File("Arch");
  FileblockCreate(name, kRecordLength, kIndexCount, kKeyDefinitions);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  std::filesystem::create_directory(dir.File("Arch~.SRT"));
  store::SetSortBudgetForTesting(16 << 10);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  int16_t error = 0;
  for (uint32_t i = 0; i < 4000 && error == 0; ++i) {
    const Bytes record = MakeParticipant(i);
    RecordRef ref = 0;
    BulkLoadRecord(fb, ref, record, Keys(record).views);
    error = IsamError;
  }
  if (error == 0) {
    BulkLoadFinish(fb);
    error = IsamError;
  }
  store::SetSortBudgetForTesting(0);
  EXPECT_EQ(error, store::kErrOs);
  BulkLoadState state;
  BulkLoadStatus(fb, state);
  EXPECT_EQ(state.failedFile, dir.File("Arch~.SRT"));
  FileblockClose(fb);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("Arch~.SRT"))) << "a folder is no scratch file to erase";
}

// With index 1 taking its keys at once (it holds entries), a taken key refuses its record before anything
// of it is written: the slot it would have had goes to the next record, and the load
// stores what RecordInsert and IndexInsert for the records taken would store.
TEST_F(BulkLoadTest, FirstKeyAtOnceRefusesATakenKeyWithNothingWritten) {
  std::vector<Bytes> records;
  for (uint32_t i = 0; i < 400; ++i) records.push_back(MakeParticipant(i % 7 == 0 ? i / 7 : 1000 + i));
  Prepare("Model", 100, {3, 40, 41});
  for (const Bytes& r : records) {
    if (IndexHasEntry(fb_, 1, 0, StoredParticipantLikeKey(r, 1))) continue;
    AddOneAtATime(r);
  }
  Close();
  const Holdings model = Hold("Model");

  Prepare("Arch", 100, {3, 40, 41});
  BulkLoadBegin(fb_, BulkRepeatedKey::kRefuse);
  int refused = 0;
  for (const Bytes& record : records) {
    const Keys keys(record);
    RecordRef ref = -5;
    BulkLoadRecord(fb_, ref, record, keys.views);
    if (IsamError == 10230) {
      ++refused;
      EXPECT_EQ(ref, -5);
      continue;
    }
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  EXPECT_EQ(refused, 55);  // participants 0..57 but the three deleted were there before
  BulkLoadFinish(fb_);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  Close();
  const Holdings bulk = Hold("Arch");
  EXPECT_EQ(bulk.data, model.data);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(bulk.entries[k], model.entries[k]) << "index " << k;
  EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
}

TEST_F(BulkLoadTest, CloseFinishesALoadUnderWay) {
  Prepare("Arch", 0, {});
  BulkLoadBegin(fb_);
  for (uint32_t i = 0; i < 100; ++i) {
    const Bytes record = MakeParticipant(i);
    RecordRef ref = 0;
    BulkLoadRecord(fb_, ref, record, Keys(record).views);
  }
  // No BulkLoadFinish comes before this, so the close itself has to bring the collected keys into
  // the indexes.
  Close();
  FileblockOpen(fb_, "Arch", false, false, false, false);
  ASSERT_TRUE(IsamSuccess);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(KeyCount(fb_, k), 100);
  Close();
  EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
}

// In Save mode each record goes in at once with its keys, journaled; one whose key cannot
// go in is taken out again.
TEST_F(BulkLoadTest, SaveModeAddsEachRecordAtOnce) {
  Create("Arch", kRecordLength, kKeyDefinitions);
  Open(true);
  // Starts no load in Save mode and still succeeds, so callers can use the same sequence of calls
  // in both modes.
  BulkLoadBegin(fb_);
  const Bytes a = MakeParticipant(1);
  RecordRef ref = 0;
  BulkLoadRecord(fb_, ref, a, Keys(a).views);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(files_->Contents("Arch.DIA").size(), 1u);
  // Counted before the finish: the keys are already in their indexes.
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(KeyCount(fb_, k), 1);
  // The record goes in first and is removed again when an index refuses its key, along with
  // entries made in lower-numbered indexes, so the counts below return to 1.
  BulkLoadRecord(fb_, ref, a, Keys(a).views);  // the same name again
  EXPECT_EQ(IsamError, 10230);
  EXPECT_EQ(RecordCount(fb_), 1);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(KeyCount(fb_, k), 1);
  BulkLoadFinish(fb_);
  EXPECT_TRUE(IsamSuccess);
  Close();
  EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
}

}  // namespace
