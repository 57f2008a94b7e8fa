// Test helpers for the program's own tests: participants made in one line, and a club
// fileblock written straight through the record store (the way the program stores a
// participant: the record, then its five keys, the total reversed for index 2).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/participant.h"
#include "store/isam.h"
#include "store/keys.h"
#include "text/text_fit.h"

namespace app::testing {

struct Entrant {
  Entrant(std::string last_name, std::string first_name, int bow_class_code = 0,
          std::vector<int> round_scores = {}, std::string home_club = "", std::string home_city = "")
      : last(std::move(last_name)), first(std::move(first_name)), bow_class(bow_class_code),
        scores(std::move(round_scores)), club(std::move(home_club)), city(std::move(home_city)) {}
  std::string last;
  std::string first;
  int bow_class = 0;
  std::vector<int> scores;  // up to four rounds
  std::string club;
  std::string city;
};

inline ParticipantRecord MakeRecord(const Entrant& e) {
  ParticipantRecord r;
  r.SetLastName(e.last);
  r.SetFirstName(e.first);
  r.SetClass(static_cast<std::uint8_t>(e.bow_class));
  r.SetHomeClub(e.club);
  r.SetCity(e.city);
  int total = 0;
  for (std::size_t i = 0; i < e.scores.size() && i < 4; ++i) {
    r.SetScore(static_cast<int>(i) + 1, static_cast<std::int16_t>(e.scores[i]));
    total += e.scores[i];
  }
  r.SetTotalScore(static_cast<std::int16_t>(total));
  r.SetTotalText(text::NumberText(total, 5));
  return r;
}

// Adds the record and its five keys to an open fileblock; returns its RecordRef.
inline RecordRef StoreParticipant(Fileblock* fb, const ParticipantRecord& r) {
  RecordRef ref = 0;
  RecordInsert(fb, ref, r.Bytes());
  EXPECT_TRUE(IsamSuccess) << IsamError;
  for (int key = 1; key <= kParticipantKeyCount; ++key) {
    std::string text = ParticipantKey(r, key);
    if (key == kKeyTotalScore) text = store::ReverseSortKey(text, 5);
    IndexInsert(fb, key, ref, text);
    EXPECT_TRUE(IsamSuccess) << "key " << key << ": " << IsamError;
  }
  return ref;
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
    for (int key = 1; key <= kParticipantKeyCount; ++key) {
      std::string text = ParticipantKey(r, key);
      if (key == kKeyTotalScore) text = store::ReverseSortKey(text, 5);
      IndexRemove(fb, key, ref, text);
    }
    RecordRemove(fb, ref);
  }
  FileblockClose(fb);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  StopRecordStore();
}

}  // namespace app::testing
