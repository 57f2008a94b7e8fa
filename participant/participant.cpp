// ParticipantRecord, 180 bytes, little-endian. string[n] is a length byte (0..n) and n
// character bytes (code page 437), n + 1 bytes in all.
//
//   OFFSET SIZE FIELD        TYPE
//        0    4 status       32-bit, the store's DeletedLink (0 while live)
//        4   16 last name    string[15]
//       20   16 first name   string[15]
//       36   26 address      string[25]
//       62   16 city         string[15]
//       78    5 province     string[4]
//       83   11 postal code  string[10]
//       94   13 telephone    string[12]
//      107    1 category     GenderCategory 0..3
//      108    1 class        BowClass 0..3
//      109    1 sponsored    0 = N, 1 = Y
//      110   27 company      string[26]
//      137   27 home club    string[26]
//      164    2 score 1      16-bit signed (and scores 2..4 at 166, 168, 170)
//      172    2 total score  16-bit signed
//      174    6 total text   string[5]
#include "participant/participant.h"

#include <algorithm>

#include "store/byte_order.h"
#include "text/text_fit.h"

namespace participant {
namespace {

// `offset` is that of the length byte; the characters start one byte later. For kLastName{4, 15}
// the length is at 4 and the characters at 5 to 19.
struct StringField {
  int offset;
  int max_length;
};

// Each field takes max_length + 1 bytes and they must not overlap: kPostalCode ends at 83 + 11 =
// 94, where kTelephone starts, and kTotalText at 174 + 6 = 180, the record's end. A change here
// changes the meaning of files already written.
constexpr StringField kLastName{4, 15};
constexpr StringField kFirstName{20, 15};
constexpr StringField kAddress{36, 25};
constexpr StringField kCity{62, 15};
constexpr StringField kProvince{78, 4};
constexpr StringField kPostalCode{83, 10};
constexpr StringField kTelephone{94, 12};
constexpr StringField kCompany{110, 26};
constexpr StringField kHomeClub{137, 26};
constexpr StringField kTotalText{174, 5};
constexpr int kStatusOffset = 0;
constexpr int kCategoryOffset = 107;
constexpr int kClassOffset = 108;
constexpr int kSponsoredOffset = 109;
constexpr int kScoreOffset = 164;  // score r at 164 + 2 (r - 1)
constexpr int kTotalOffset = 172;

// Key 1: the trimmed last name in 20 characters, then the trimmed first name in 10.
constexpr std::size_t kLastNameKeyPart = 20;
// Shorter than the 15 characters the field holds, so two people with one last name whose first
// names agree in their first ten characters get the same key.
constexpr std::size_t kFirstNameKeyPart = 10;

// Indexed by the stored code and padded to one width, so the order is part of the file's format.
constexpr std::string_view kCategoryNames[kCategoryCount] = {"CADET ", "JUNIOR", "LADIES", "MEN   "};
// These texts, blanks included, are also the keys of the class index; changing one would no longer
// match the keys already stored.
constexpr std::string_view kClassNames[kClassCount] = {"BAREBOW  ", "LIMITED  ", "BOWHUNTER",
                                                       "UNLIMITED"};

// The length byte is cut to the field's size before use: a province with length byte 200 gives its
// 4 characters and does not run into the postal code. Trailing blanks are kept.
std::string GetString(std::span<const uint8_t> bytes, StringField field) {
  int length = std::min<int>(bytes[field.offset], field.max_length);
  return std::string(reinterpret_cast<const char*>(&bytes[field.offset + 1]),
                     static_cast<size_t>(length));
}

// A longer text is cut without notice: six characters given for the province store a length of 4
// and the first four.
void SetString(std::span<uint8_t> bytes, StringField field, std::string_view text) {
  size_t length = std::min<size_t>(text.size(), static_cast<size_t>(field.max_length));
  bytes[field.offset] = static_cast<uint8_t>(length);
  std::copy_n(text.begin(), length, &bytes[field.offset + 1]);
  // The rest of the field is zeroed, so equal records are equal byte for byte.
  std::fill(&bytes[field.offset + 1 + length], &bytes[field.offset + 1 + field.max_length], 0);
}

}  // namespace

// Entry i describes key i + 1. The name key, 20 + 10 = 30 long, is the one that allows no
// duplicates. ParticipantKeyInto must never build a key longer than its length here.
const std::array<KeyDefinition, kParticipantKeyCount> kParticipantKeys = {{
    {30, false}, {store::kReversedKeyLength, true}, {15, true}, {10, true}, {26, true},
}};
// The second entry takes its length from the store's reversed key, so the build stops if the key
// number and the store's index drift apart.
static_assert(kKeyTotalScore == store::kReversedKeyIndex, "the Total Score index is the one stored reversed");

// The code may come straight from a damaged record, so both ends of the range are tested before
// the table is touched.
std::string_view CategoryName(int category) {
  return category >= 0 && category < kCategoryCount ? kCategoryNames[category] : std::string_view();
}

std::string_view ClassName(int bow_class) {
  return bow_class >= 0 && bow_class < kClassCount ? kClassNames[bow_class] : std::string_view();
}

int32_t ParticipantRecord::Status() const { return store::GetI32(&bytes_[kStatusOffset]); }
void ParticipantRecord::SetStatus(int32_t value) { store::PutI32(&bytes_[kStatusOffset], value); }

std::string ParticipantRecord::LastName() const { return GetString(bytes_, kLastName); }
std::string ParticipantRecord::FirstName() const { return GetString(bytes_, kFirstName); }
std::string ParticipantRecord::Address() const { return GetString(bytes_, kAddress); }
std::string ParticipantRecord::City() const { return GetString(bytes_, kCity); }
std::string ParticipantRecord::Province() const { return GetString(bytes_, kProvince); }
std::string ParticipantRecord::PostalCode() const { return GetString(bytes_, kPostalCode); }
std::string ParticipantRecord::Telephone() const { return GetString(bytes_, kTelephone); }
std::string ParticipantRecord::Company() const { return GetString(bytes_, kCompany); }
std::string ParticipantRecord::HomeClub() const { return GetString(bytes_, kHomeClub); }
std::string ParticipantRecord::TotalText() const { return GetString(bytes_, kTotalText); }

// The setters store blanks as given and change no other field. The indexes do not follow by
// themselves: a key has to be built again from the changed record.
void ParticipantRecord::SetLastName(std::string_view t) { SetString(bytes_, kLastName, t); }
void ParticipantRecord::SetFirstName(std::string_view t) { SetString(bytes_, kFirstName, t); }
void ParticipantRecord::SetAddress(std::string_view t) { SetString(bytes_, kAddress, t); }
void ParticipantRecord::SetCity(std::string_view t) { SetString(bytes_, kCity, t); }
void ParticipantRecord::SetProvince(std::string_view t) { SetString(bytes_, kProvince, t); }
void ParticipantRecord::SetPostalCode(std::string_view t) { SetString(bytes_, kPostalCode, t); }
void ParticipantRecord::SetTelephone(std::string_view t) { SetString(bytes_, kTelephone, t); }
void ParticipantRecord::SetCompany(std::string_view t) { SetString(bytes_, kCompany, t); }
void ParticipantRecord::SetHomeClub(std::string_view t) { SetString(bytes_, kHomeClub, t); }
void ParticipantRecord::SetTotalText(std::string_view t) { SetString(bytes_, kTotalText, t); }

// The raw byte, not held to 0..3; CategoryName answers an empty text for a code beyond the table.
uint8_t ParticipantRecord::Category() const { return bytes_[kCategoryOffset]; }
uint8_t ParticipantRecord::Class() const { return bytes_[kClassOffset]; }
// Any nonzero byte counts as yes, so a damaged byte of 2 reads true here while SponsoredCode still
// shows the 2.
bool ParticipantRecord::Sponsored() const { return bytes_[kSponsoredOffset] != 0; }
uint8_t ParticipantRecord::SponsoredCode() const { return bytes_[kSponsoredOffset]; }
void ParticipantRecord::SetCategory(uint8_t category) { bytes_[kCategoryOffset] = category; }
void ParticipantRecord::SetClass(uint8_t bow_class) { bytes_[kClassOffset] = bow_class; }
void ParticipantRecord::SetSponsored(bool sponsored) { bytes_[kSponsoredOffset] = sponsored ? 1 : 0; }

// Round 3 lies at 164 + 2 * 2 = 168. The cast brings back the sign: stored 0xFFFF is -1.
int16_t ParticipantRecord::Score(int round) const {
  if (round < 1 || round > 4) return 0;
  return static_cast<int16_t>(store::GetU16(&bytes_[kScoreOffset + 2 * (round - 1)]));
}

// A round outside 1..4 is ignored without a sign to the caller, as writing it would hit the home
// club or the total. The total is not recomputed.
void ParticipantRecord::SetScore(int round, int16_t score) {
  if (round < 1 || round > 4) return;
  store::PutU16(&bytes_[kScoreOffset + 2 * (round - 1)], static_cast<uint16_t>(score));
}

int16_t ParticipantRecord::TotalScore() const {
  return static_cast<int16_t>(store::GetU16(&bytes_[kTotalOffset]));
}

// Sets the number only. The Total Score key is built from the total text, so a caller must set
// both, or the index will keep ordering by the old total.
void ParticipantRecord::SetTotalScore(int16_t total) {
  store::PutU16(&bytes_[kTotalOffset], static_cast<uint16_t>(total));
}

// Reads the length bytes themselves, since the getters cut them to the field's size and would hide
// the damage. The names returned are views of literals and stay valid after the call.
std::vector<std::string_view> OverlongTextFields(const ParticipantRecord& record) {
  struct Named {
    std::string_view name;
    StringField field;
  };
  constexpr Named kFields[] = {
      {"last name", kLastName},   {"first name", kFirstName}, {"address", kAddress},
      {"city", kCity},            {"province", kProvince},    {"postal code", kPostalCode},
      {"telephone", kTelephone},  {"company", kCompany},      {"home club", kHomeClub},
      {"total text", kTotalText},
  };
  std::vector<std::string_view> overlong;
  for (const Named& n : kFields) {
    if (record.Bytes()[n.field.offset] > n.field.max_length) overlong.push_back(n.name);
  }
  return overlong;
}

void ClearParticipant(ParticipantRecord& record) { record = ParticipantRecord(); }

// Comparing strings through GetString leaves out whatever lies behind a text's end, so a record
// with old bytes there still equals one that SetString filled.
bool SameParticipant(const ParticipantRecord& a, const ParticipantRecord& b) {
  for (StringField field : {kLastName, kFirstName, kAddress, kCity, kProvince, kPostalCode,
                            kTelephone, kHomeClub, kCompany}) {
    if (GetString(a.bytes_, field) != GetString(b.bytes_, field)) return false;
  }
  // Half-open, as std::equal takes it: `to` is the first byte not compared.
  auto same_range = [&](int from, int to) {
    return std::equal(&a.bytes_[from], &a.bytes_[to], &b.bytes_[from]);
  };
  // Bytes 0..3, 107..109 and 164..173. The last range stops just before the total text at 174,
  // which is left out.
  return same_range(kStatusOffset, kStatusOffset + 4) &&
         same_range(kCategoryOffset, kSponsoredOffset + 1) &&
         same_range(kScoreOffset, kTotalOffset + 2);
}

std::size_t ParticipantKeyInto(const ParticipantRecord& record, int key_number, char* out) {
  return ParticipantKeyInto(record.Bytes(), key_number, out);
}

// Writes no terminating zero; the returned length alone tells where the key ends.
std::size_t ParticipantKeyInto(std::span<const uint8_t> bytes, int key_number, char* out) {
  if (bytes.size() < kParticipantSize) {
    // For a record of 100 bytes the class reads 0, giving the key "BAREBOW" with its blanks, and
    // the home club reads empty. The copy has the full size, so the call below goes one level deep
    // and no further.
    ParticipantRecord record;  // a record cut short reads as zeros past its end
    std::copy(bytes.begin(), bytes.end(), record.Bytes().begin());
    return ParticipantKeyInto(record, key_number, out);
  }
  // A view into the record, with the same cut of the length byte as GetString but no allocation.
  auto field = [&](StringField f) {
    return std::string_view(reinterpret_cast<const char*>(&bytes[f.offset + 1]),
                            std::min<std::size_t>(bytes[f.offset], static_cast<std::size_t>(f.max_length)));
  };
  auto put = [&](std::string_view text) {
    std::copy(text.begin(), text.end(), out);
    return text.size();
  };
  switch (key_number) {
    case kKeyLastName: {
      // Each name without its trailing blanks, cut or padded with blanks to its part.
      char* p = out;
      // "SMITH" and "JOHN" give SMITH and 15 blanks, then JOHN and 6 blanks. The fixed width makes
      // the first name start at 20 in every key, so names sort by last name first.
      for (const auto& [f, width] : {std::pair{kLastName, kLastNameKeyPart}, std::pair{kFirstName, kFirstNameKeyPart}}) {
        std::string_view text = field(f);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        // Cutting comes before padding, so the width less the text's size below cannot go under
        // zero.
        text = text.substr(0, width);
        p = std::copy(text.begin(), text.end(), p);
        p = std::fill_n(p, width - text.size(), ' ');
      }
      return static_cast<std::size_t>(p - out);
    }
    case kKeyTotalScore:
      // The text as stored; turning the order round is left to the caller.
      return put(field(kTotalText).substr(0, 5));
    case kKeyCity:
      // Unlike the names, a city keeps its trailing blanks, so "OTTAWA" and "OTTAWA " are
      // different keys.
      return put(field(kCity).substr(0, 15));
    case kKeyClass:
      // The key is the class's padded name, not its code, so the index runs alphabetically:
      // BOWHUNTER (2) comes before LIMITED (1). A code above 3 gives an empty key.
      return put(ClassName(bytes[kClassOffset]));
    case kKeyHomeClub:
      return put(field(kHomeClub).substr(0, 26));
    default:
      return 0;
  }
}

std::string ParticipantKey(const ParticipantRecord& record, int key_number) {
  // Not initialised; only the bytes counted by the returned length are copied. A longer key would
  // need kMaxParticipantKey raised first.
  char key[kMaxParticipantKey];
  return std::string(key, ParticipantKeyInto(record, key_number, key));
}

std::string ParticipantKey(std::span<const uint8_t> bytes, int key_number) {
  char key[kMaxParticipantKey];
  return std::string(key, ParticipantKeyInto(bytes, key_number, key));
}

bool CreateParticipantFileblock(std::string_view name) {
  // The outcome comes back through IsamSuccess, which has to be read before another store call
  // replaces it.
  FileblockCreate(name, kParticipantSize, kParticipantKeyCount, kParticipantKeys);
  return IsamSuccess;
}

bool CreateNewParticipantFileblock(bool& made, std::string_view name) {
  // Success and `made` answer different questions: a call can succeed with `made` false, so a
  // caller has to look at both.
  FileblockCreateNew(name, kParticipantSize, kParticipantKeyCount, kParticipantKeys, made);
  return IsamSuccess;
}

bool RebuildParticipantFiles(std::string_view name, RebuildSummary* summary) {
  // FileblockRebuild is handed a summary in any case; this one takes it when the caller gave none.
  RebuildSummary ignored;
  FileblockRebuild(name, kParticipantSize, kParticipantKeyCount, kParticipantKeys,
                   [](std::span<const std::uint8_t> record, int key_number) {
                     // Built from the record's raw bytes by the same function as everywhere else,
                     // so rebuilt indexes agree with the ones kept up entry by entry.
                     return ParticipantKey(record, key_number);
                   },
                   summary != nullptr ? *summary : ignored);
  return IsamSuccess;
}

bool ParticipantRebuildWouldStart(RebuildSpace& space, std::string_view name) {
  // Size, count and keys must be those RebuildParticipantFiles passes, or the answer would be
  // about another rebuild.
  FileblockRebuildCheck(name, kParticipantSize, kParticipantKeyCount, kParticipantKeys, space);
  return IsamSuccess;
}

void CheckReplaysWithParticipantKeys() {
  // The closure captures nothing, so it can stay registered for as long as the program runs.
  SetReplayKeyCheck([](std::span<const std::uint8_t> record, int key_number) {
    return ParticipantKey(record, key_number);
  });
}

// With a one-digit key and counts of up to six digits the line has 67 characters, so the cut at 80
// is only reached by far wider numbers.
std::string RebuildProgressText(int key_number, std::int32_t records_read, std::int32_t records_written) {
  constexpr int kCountWidth = 6;
  constexpr std::size_t kLineWidth = 80;
  const std::string line = "Working on key --> " + text::NumberText(key_number) + "   records read --> " +
                           text::NumberText(records_read, kCountWidth) + "   written --> " +
                           text::NumberText(records_written, kCountWidth);
  return line.substr(0, kLineWidth);
}

}  // namespace participant
