// Participant-like records for tests and benchmarks of the record store, which may not
// use the application's own record: 180 bytes, five keys of lengths 30, 5, 15, 10 and 26,
// index 1 without duplicates, and a key builder in the application's manner.
//
//   offset size  field
//        0    4  DeletedLink (0 in a live record)
//        4   16  last name, string[15] (length byte, characters)
//       20   16  first name, string[15]
//       62   16  city, string[15]
//      108    1  class 0..3
//      137   27  home club, string[26]
//      172    2  total score, 16-bit little-endian
//      174    6  total score right-aligned in 5 characters, string[5]
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/isam.h"
#include "store/keys.h"

namespace testing_support {

inline constexpr int32_t kRecordLength = 180;
inline constexpr int16_t kIndexCount = 5;
inline constexpr std::array<KeyDefinition, 5> kKeyDefinitions = {
    {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}}};

inline void PutString(std::vector<uint8_t>& record, size_t offset, size_t max, std::string_view s) {
  const size_t n = std::min(max, s.size());
  record[offset] = static_cast<uint8_t>(n);
  std::copy_n(s.begin(), n, record.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

inline std::string GetString(std::span<const uint8_t> record, size_t offset, size_t max) {
  const size_t n = std::min<size_t>(max, record[offset]);
  return std::string(reinterpret_cast<const char*>(record.data()) + offset + 1, n);
}

inline std::vector<uint8_t> MakeParticipant(std::string_view last, std::string_view first,
                                            std::string_view city, int bow_class,
                                            std::string_view club, int total) {
  std::vector<uint8_t> record(kRecordLength, 0);
  PutString(record, 4, 15, last);
  PutString(record, 20, 15, first);
  PutString(record, 62, 15, city);
  record[108] = static_cast<uint8_t>(bow_class & 3);
  PutString(record, 137, 26, club);
  record[172] = static_cast<uint8_t>(total & 0xFF);
  record[173] = static_cast<uint8_t>((total >> 8) & 0xFF);
  char text[8];
  std::snprintf(text, sizeof text, "%5d", total % 100000);
  PutString(record, 174, 5, text);
  return record;
}

// Participant number n: a name of its own for every n, the other fields repeating.
inline std::vector<uint8_t> MakeParticipant(uint32_t n) {
  static constexpr std::array<std::string_view, 7> kCities = {
      "KINGSTON", "OTTAWA", "BELLEVILLE", "CORNWALL", "PERTH", "NAPANEE", "BROCKVILLE"};
  static constexpr std::array<std::string_view, 5> kClubs = {
      "RIDEAU BOWMEN", "", "LIMESTONE ARCHERS", "OTTAWA VALLEY FIELD", "QUINTE"};
  std::string last = "ARCHER";
  for (uint32_t v = n; ; v /= 26) {
    last.push_back(static_cast<char>('A' + v % 26));
    if (v < 26) break;
  }
  std::string first(1, 'P');
  first.append(std::to_string(n % 1000));
  return MakeParticipant(last, first, kCities[n % kCities.size()], static_cast<int>(n % 4),
                         kClubs[n % kClubs.size()], static_cast<int>((n * 7919u) % 2001u));
}

inline std::string PadOrCut(std::string s, size_t length) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  s.resize(length, ' ');
  return s;
}

// The key builder (what the rebuild is given): index 2 is not yet reversed.
inline std::string ParticipantLikeKey(std::span<const uint8_t> record, int key_number) {
  static constexpr std::array<std::string_view, 4> kClasses = {"BAREBOW  ", "LIMITED  ",
                                                              "BOWHUNTER", "UNLIMITED"};
  switch (key_number) {
    case 1: return PadOrCut(GetString(record, 4, 15), 20) + PadOrCut(GetString(record, 20, 15), 10);
    case 2: return GetString(record, 174, 5);
    case 3: return GetString(record, 62, 15);
    case 4: return std::string(kClasses[record[108] & 3]);
    case 5: return GetString(record, 137, 26);
    default: return std::string();
  }
}

// The key as the index stores it.
inline std::string StoredParticipantLikeKey(std::span<const uint8_t> record, int key_number) {
  std::string key = ParticipantLikeKey(record, key_number);
  return key_number == store::kReversedKeyIndex ? store::ReverseSortKey(key, store::kReversedKeyLength) : key;
}

}  // namespace testing_support
