// Helpers shared by the rebuild's tests: a fileblock of participant-like records made
// through the public interface, and the check that a rebuilt fileblock holds exactly the
// records expected, with all their keys, and passes the verifier.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "store/isam.h"
#include "store/verifier.h"
#include "testing/participant_records.h"

namespace testing_support {

using Record = std::vector<uint8_t>;

// Creates fileblock `name` holding records at 1..n, then deletes the slots in `deleted`.
// Only the data file matters to a rebuild; the keys are not added.
inline void MakeDataFile(const std::string& name, const std::vector<Record>& records,
                         const std::set<RecordRef>& deleted = {}) {
  FileblockCreate(name, kRecordLength, kIndexCount, kKeyDefinitions);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  for (const Record& record : records) {
    RecordRef ref = 0;
    RecordInsert(fb, ref, record);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  for (RecordRef ref : deleted) {
    RecordRemove(fb, ref);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  FileblockClose(fb);
  ASSERT_TRUE(IsamSuccess) << IsamError;
}

// The live records of `records` once `deleted` is left out, in order.
inline std::vector<Record> LiveRecords(const std::vector<Record>& records,
                                       const std::set<RecordRef>& deleted) {
  std::vector<Record> live;
  for (size_t i = 0; i < records.size(); ++i) {
    if (deleted.count(static_cast<RecordRef>(i + 1)) == 0) live.push_back(records[i]);
  }
  return live;
}

inline void RebuildParticipants(const std::string& name,
                                std::span<const KeyDefinition> definitions = kKeyDefinitions) {
  FileblockRebuild(name, kRecordLength, kIndexCount, definitions, ParticipantLikeKey);
}

// The fileblock opens and its live records are `expected`, in order, each with its five
// keys and nothing else in the indexes; `deleted` slots lie among them (-1: any number);
// the verifier finds nothing.
inline void ExpectHolds(const std::string& name, const std::vector<Record>& expected,
                        int deleted = 0) {
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << "open after the rebuild: " << IsamError;
  const int32_t live = static_cast<int32_t>(expected.size());
  EXPECT_EQ(RecordCount(fb), live);
  if (deleted >= 0) {
    EXPECT_EQ(DeletedRecordCount(fb), deleted);
  }
  const RecordRef slots = RecordCount(fb) + DeletedRecordCount(fb);
  size_t next = 0;
  for (RecordRef ref = 1; ref <= slots; ++ref) {
    Record record(kRecordLength);
    RecordRead(fb, ref, record);
    ASSERT_TRUE(IsamSuccess) << "record " << ref << ": " << IsamError;
    if (record[0] != 0 || record[1] != 0 || record[2] != 0 || record[3] != 0) continue;
    ASSERT_LT(next, expected.size()) << "record " << ref << " is one too many";
    EXPECT_EQ(record, expected[next]) << "record " << ref;
    ++next;
    for (int key = 1; key <= kIndexCount; ++key) {
      EXPECT_TRUE(IndexHasEntry(fb, key, ref, StoredParticipantLikeKey(record, key)))
          << "record " << ref << " index " << key;
    }
  }
  EXPECT_EQ(next, expected.size());
  for (int key = 1; key <= kIndexCount; ++key) {
    EXPECT_EQ(KeyCount(fb, key), live) << "index " << key;
  }
  FileblockClose(fb);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const store::VerifyReport report = store::VerifyFileblock(name);
  EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "not opened" : report.findings[0]);
}

}  // namespace testing_support
