// The participant record: one 180-byte record per participant in the data file of the
// fileblock Arch, its two code tables, the five keys built from it, and the making and
// rebuilding of the fileblock with those keys. Both programs store participants
// through this layout.
//
// ParticipantRecord owns its 180 bytes exactly as they lie in the file (layout table in
// participant.cpp); the accessors encode and decode them little-endian, so the record
// can be handed to RecordInsert/RecordRead as it is. String setters cut a text to the
// field's length; getters of a damaged record never read past the field (a length byte
// above the field's size counts as the size). Codes outside the tables have no name
// (empty text) and never crash a caller.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/isam.h"
#include "store/keys.h"
#include "store/rebuild_check.h"

namespace participant {

inline constexpr int kParticipantSize = 180;
inline constexpr int kParticipantKeyCount = 5;
inline constexpr const char* kParticipantFileblock = "Arch";

enum KeyNumberName : int { kKeyLastName = 1, kKeyTotalScore, kKeyCity, kKeyClass, kKeyHomeClub };

// GenderCategory: 0 CADET, 1 JUNIOR, 2 LADIES, 3 MEN; names of 6 characters.
inline constexpr int kCategoryCount = 4;
// BowClass: 0 BAREBOW, 1 LIMITED, 2 BOWHUNTER, 3 UNLIMITED; names of 9 characters.
inline constexpr int kClassCount = 4;
std::string_view CategoryName(int category);
std::string_view ClassName(int bow_class);

// (key length, duplicates allowed) of the five indexes, in KeyNumber order.
extern const std::array<KeyDefinition, kParticipantKeyCount> kParticipantKeys;

class ParticipantRecord {
 public:
  ParticipantRecord() = default;  // all zero, as ClearParticipant leaves it

  std::span<uint8_t> Bytes() { return bytes_; }
  std::span<const uint8_t> Bytes() const { return bytes_; }

  int32_t Status() const;  // the record store's DeletedLink, 0 in a live record
  void SetStatus(int32_t value);

  std::string LastName() const;    // string[15]
  std::string FirstName() const;   // string[15]
  std::string Address() const;     // string[25]
  std::string City() const;        // string[15]
  std::string Province() const;    // string[4]
  std::string PostalCode() const;  // string[10]
  std::string Telephone() const;   // string[12]
  std::string Company() const;     // string[26]
  std::string HomeClub() const;    // string[26]
  std::string TotalText() const;   // string[5]: the total right-aligned in 5 characters
  void SetLastName(std::string_view text);
  void SetFirstName(std::string_view text);
  void SetAddress(std::string_view text);
  void SetCity(std::string_view text);
  void SetProvince(std::string_view text);
  void SetPostalCode(std::string_view text);
  void SetTelephone(std::string_view text);
  void SetCompany(std::string_view text);
  void SetHomeClub(std::string_view text);
  void SetTotalText(std::string_view text);

  uint8_t Category() const;
  uint8_t Class() const;
  bool Sponsored() const;
  uint8_t SponsoredCode() const;  // the byte as stored: 0 N, 1 Y (another only when damaged)
  void SetCategory(uint8_t category);
  void SetClass(uint8_t bow_class);
  void SetSponsored(bool sponsored);

  int16_t Score(int round) const;  // round 1..4; 0 for another round
  void SetScore(int round, int16_t score);
  int16_t TotalScore() const;
  void SetTotalScore(int16_t total);

 private:
  friend bool SameParticipant(const ParticipantRecord& a, const ParticipantRecord& b);
  std::array<uint8_t, kParticipantSize> bytes_{};
};

// The names ("last name", "city", ...) of the text fields whose length byte is above the
// field's size: only a damaged record has any, as the setters cut every text.
std::vector<std::string_view> OverlongTextFields(const ParticipantRecord& record);

// Fills the 180 bytes with 0: empty strings, CADET, BAREBOW, not sponsored, scores 0.
void ClearParticipant(ParticipantRecord& record);

// Equal in the status word, every string field (as strings), category, class,
// sponsored, the four scores and the total; the total text is not compared.
bool SameParticipant(const ParticipantRecord& a, const ParticipantRecord& b);

// The key of index key_number (1..5) as the index's caller builds it; key 2 is the raw
// total text (the caller passes it through ReverseSortKey before the index sees it).
// Empty for another key number. Handed as it is to the rebuild.
std::string ParticipantKey(std::span<const uint8_t> record, int key_number);
std::string ParticipantKey(const ParticipantRecord& record, int key_number);
// The longest key of the five.
inline constexpr std::size_t kMaxParticipantKey = 30;
// ParticipantKey written to out (room for kMaxParticipantKey bytes) without allocating;
// its length.
std::size_t ParticipantKeyInto(const ParticipantRecord& record, int key_number, char* out);
// The same of a record's bytes (those past a record cut short read as zeros).
std::size_t ParticipantKeyInto(std::span<const uint8_t> bytes, int key_number, char* out);

// The order-reversing transformation of the Total Score key (always with maximum 5).
using store::ReverseSortKey;

// Creates the fileblock (default Arch): record length 180 and the five indexes.
// Returns IsamSuccess.
bool CreateParticipantFileblock(std::string_view name = kParticipantFileblock);
// The same where no fileblock is (FileblockCreateNew): made is false when its data file
// or save file was there by the time of the create, another station's perhaps, which is
// then left as it is. Returns IsamSuccess.
bool CreateNewParticipantFileblock(bool& made, std::string_view name = kParticipantFileblock);

// Rebuilds the closed fileblock (default Arch) from its data records, or from the save
// file a rebuild left, with the five participant keys (FileblockRebuild). The progress
// procedure the caller set (SetRebuildProgressProc) fires as the rebuild goes; summary,
// when given, receives what the rebuild found beside live and deleted records. Returns
// IsamSuccess.
bool RebuildParticipantFiles(std::string_view name = kParticipantFileblock, RebuildSummary* summary = nullptr);

// Whether a rebuild of the fileblock would start (store/rebuild_check.h): false, with
// IsamError, when it would refuse before changing anything (kErrMessageFileBase +
// kTextErrorLink the message file is a link, kErrStaleSaveFile a stale save file,
// kErrNothingToRebuild nothing to rebuild, kErrShortWrite too little room; space tells
// the room needed and free) or the files cannot be looked at.
bool ParticipantRebuildWouldStart(RebuildSpace& space, std::string_view name = kParticipantFileblock);

// Makes every open that replays a Save-mode journal check the entries the journal named
// against their records with the participant keys (SetReplayKeyCheck): a change cut off
// in its last commit is then finished (or, where it cannot be, refused with kErrNotClosed
// for a rebuild) instead of passing silently.
void CheckReplaysWithParticipantKeys();

// The rebuild's progress line in both programs' words:
// "Working on key --> k   records read --> nnnnnn   written --> nnnnnn", cut to 80.
std::string RebuildProgressText(int key_number, std::int32_t records_read, std::int32_t records_written);

}  // namespace participant
