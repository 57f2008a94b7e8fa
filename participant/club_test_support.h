// Test helpers for everything built on the participant record: participants made in one
// line, stored the way both programs store them (participant_store.h: the record, then
// its five keys, the total reversed for index 2), a club fileblock on disk made of
// them, and a participant fileblock in memory whose files can be made to fail.
//
// Contract: for *_test.cpp files only. Helpers that store or read expect the record
// store started (ParticipantFileblockTest starts it in SetUp; MakeClub starts and stops
// it).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "participant/participant.h"
#include "participant/participant_fields.h"
#include "participant/participant_store.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace participant::testing {

enum Category : int { kCadet = 0, kJunior, kLadies, kMen };
enum Bow : int { kBarebow = 0, kLimited, kBowhunter, kUnlimited };

// A participant in words; what is not given is what a new participant has.
struct Entrant {
  std::string last;
  std::string first;
  int category = 0;          // GenderCategory
  int bow_class = 0;         // BowClass
  std::vector<int> scores = {};  // up to four rounds; the total is their sum
  std::string club = "";
  std::string address = "";
  std::string city = "";
  std::string province = "";
  std::string postal = "";
};

inline ParticipantRecord MakeRecord(const Entrant& e) {
  ParticipantRecord r;
  r.SetLastName(e.last);
  r.SetFirstName(e.first);
  r.SetCategory(static_cast<std::uint8_t>(e.category));
  r.SetClass(static_cast<std::uint8_t>(e.bow_class));
  int total = 0;
  for (std::size_t i = 0; i < e.scores.size() && i < 4; ++i) {
    r.SetScore(static_cast<int>(i) + 1, static_cast<std::int16_t>(e.scores[i]));
    total += e.scores[i];
  }
  r.SetTotalScore(static_cast<std::int16_t>(total));
  r.SetTotalText(TotalText(total));
  r.SetHomeClub(e.club);
  r.SetAddress(e.address);
  r.SetCity(e.city);
  r.SetProvince(e.province);
  r.SetPostalCode(e.postal);
  return r;
}

// The short form the command tests use: the total is score 1's.
inline ParticipantRecord Participant(std::string_view last, std::string_view first,
                                     std::string_view city = "", int bow_class = 0,
                                     std::string_view club = "", int total = 0, int category = 0) {
  return MakeRecord({std::string(last),
                     std::string(first),
                     category,
                     bow_class,
                     {total},
                     std::string(club),
                     "",
                     std::string(city)});
}

// Adds the record and its five keys to an open fileblock; returns its RecordRef.
inline RecordRef StoreParticipant(Fileblock* fb, const ParticipantRecord& record) {
  const ParticipantProgress p = InsertParticipant(fb, record, KeysOf(record), PlainStep);
  EXPECT_TRUE(p.complete) << record.LastName() << ": IsamError " << p.error << " after " << p.keys_done
                          << " keys";
  return p.ref;
}

// Creates the fileblock `name` holding the entrants, in order (RecordRef 1, 2, ...),
// then deletes those whose RecordRef is in `deleted` (record and keys), and closes it.
// Starts and stops the record store itself.
inline void MakeClub(const std::string& name, const std::vector<Entrant>& entrants,
                     const std::vector<RecordRef>& deleted = {}) {
  StartRecordStore(0, 10000, 0);
  ASSERT_TRUE(CreateParticipantFileblock(name)) << IsamError;
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  std::vector<ParticipantRecord> records;
  for (const Entrant& e : entrants) {
    records.push_back(MakeRecord(e));
    StoreParticipant(fb, records.back());
  }
  for (RecordRef ref : deleted) {
    const ParticipantRecord& r = records[static_cast<std::size_t>(ref - 1)];
    EXPECT_TRUE(RemoveParticipant(fb, ref, KeysOf(r), PlainStep).complete) << IsamError;
  }
  FileblockClose(fb);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  StopRecordStore();
}

// A started record store and an empty participant fileblock Arch, open, in memory
// (testing/store_session.h: the files can be made to fail, cut and rebooted). Fixtures
// built on it do their own setting up in SetUp, after this one's.
class ParticipantFileblockTest : public testing_support::FileblockTest {
 protected:
  void SetUp() override {
    FileblockTest::SetUp();
    name_ = kParticipantFileblock;
    ASSERT_TRUE(CreateParticipantFileblock(name_)) << IsamError;
    Open();
  }

  // Closed and opened again: nothing of the fileblock is left in memory.
  void Reopen(bool save_mode = false) {
    Close();
    Open(save_mode);
  }

  RecordRef Seed(const ParticipantRecord& record) { return StoreParticipant(fb_, record); }
  ParticipantRecord Read(RecordRef ref) {
    ParticipantRecord r;
    RecordRead(fb_, ref, r.Bytes());
    EXPECT_TRUE(IsamSuccess) << "record " << ref << ": " << IsamError;
    return r;
  }

  // Which of the five indexes hold the participant's entry (key, ref): bit n-1 for index n.
  int EntriesOf(const ParticipantRecord& record, RecordRef ref) {
    int found = 0;
    for (int n = 1; n <= kParticipantKeyCount; ++n) {
      const std::string key = StoredParticipantKey(record, n);
      bool present = false;
      if (n == kKeyLastName) {  // no duplicates: the ref is not compared, so look it up
        RecordRef at = 0;
        IndexFind(fb_, n, at, key);
        present = IsamSuccess && at == ref;
      } else {
        present = IndexHasEntry(fb_, n, ref, key);
      }
      if (present) found |= 1 << (n - 1);
    }
    return found;
  }
  static constexpr int kAllEntries = 0x1F;

  // Every index lists exactly the live records, each under its own key.
  std::vector<std::string> Inconsistencies() {
    std::vector<std::string> found;
    std::set<std::pair<RecordRef, std::string>> expected[kParticipantKeyCount + 1];
    const RecordRef slots = RecordCount(fb_) + DeletedRecordCount(fb_);
    for (RecordRef ref = 1; ref <= slots + 1; ++ref) {
      ParticipantRecord r;
      RecordRead(fb_, ref, r.Bytes());
      if (!IsamSuccess || r.Status() != 0) continue;
      for (int n = 1; n <= kParticipantKeyCount; ++n) expected[n].insert({ref, StoredParticipantKey(r, n)});
    }
    for (int n = 1; n <= kParticipantKeyCount; ++n) {
      std::set<std::pair<RecordRef, std::string>> listed;
      IndexResetPosition(fb_, n);
      RecordRef ref = 0;
      std::string key;
      for (IndexNext(fb_, n, ref, key); IsamSuccess; IndexNext(fb_, n, ref, key)) listed.insert({ref, key});
      if (listed != expected[n]) found.push_back("index " + std::to_string(n) + " differs from the records");
    }
    return found;
  }

};

}  // namespace participant::testing
