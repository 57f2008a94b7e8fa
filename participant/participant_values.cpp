/*
 * Goes through a participant record field by field and collects a text for each value that typing
 * it into the form would refuse or change. Length bytes are looked at first, then texts, codes,
 * scores and totals, and a text field already reported is passed over by the later steps. Text
 * values take the same conversions as typed cells, so the verdict follows the form's own rules.
 * The record is only read.
 */
#include "participant/participant_values.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>

#include "participant/participant_fields.h"
#include "text/cp437.h"

namespace participant {
namespace {

// The value as a message shows it: UTF-8, control characters as \xNN.
std::string Shown(std::string_view cp437) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string printable;
  std::string out = "\"";
  // Printable characters are gathered and converted as a run. The run has to be flushed before an
  // escape is added, or the escape would come out ahead of the characters before it.
  const auto flush = [&] {
    out += text::InterchangeToUtf8(printable);
    printable.clear();
  };
  for (const char ch : cp437) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      flush();
      out += "\\x";
      // High digit first: 0x1B gives 1 and then 11, shown as \x1B.
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      printable += ch;
    }
  }
  flush();
  return out + "\"";
}

// The field typed into the form as it stands: refused, or stored otherwise than it is.
void CheckTyped(std::vector<std::string>& found, std::string_view field, const std::string& stored,
                const CellResult& typed) {
  // A refused entry has no stored form to compare, so the error is looked at first.
  if (!typed.ok()) {
    found.push_back(std::string(field) + " " + Shown(stored) + " is not an entry of the form: " + typed.error);
  } else if (typed.value != stored) {
    found.push_back(std::string(field) + " " + Shown(stored) + " is not stored as the form stores it (" +
                    Shown(typed.value) + ")");
  }
}

std::string CodeText(std::string_view what, int code, int count, std::string_view (*name)(int)) {
  std::string text = std::string(what) + " code " + std::to_string(code) + " is outside its table (";
  for (int i = 0; i < count; ++i) {
    // Copied because the table's names are padded: "MEN   " is to be listed as "3 MEN".
    std::string n(name(i));
    while (!n.empty() && n.back() == ' ') n.pop_back();
    text += (i == 0 ? "" : ", ") + std::to_string(i) + " " + n;
  }
  return text + ")";
}


bool HasControlCharacter(std::string_view cp437) {
  for (const char ch : cp437) {
    // Where char is signed, code page 437 letters from 0x80 up would be negative and pass for
    // control characters without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> UnstorableValues(const ParticipantRecord& record) {
  std::vector<std::string> found;
  // These names are matched by their text against the names used below, so both must be spelled
  // alike for a field to be skipped.
  const std::vector<std::string_view> overlong = OverlongTextFields(record);
  for (std::string_view field : overlong) {
    found.push_back("the length byte of the " + std::string(field) + " is above the field's size");
  }
  // One finding a field: the first thing wrong with it.
  const auto known = [&](std::string_view field, const std::string& value) {
    if (std::find(overlong.begin(), overlong.end(), field) != overlong.end()) return true;
    if (!HasControlCharacter(value)) return false;
    found.push_back(std::string(field) + " " + Shown(value) +
                    " holds control characters, which the form cannot type");
    return true;
  };

  struct Text {
    std::string_view name;
    std::string value;
    std::string_view picture;
    std::size_t length;
  };
  const Text texts[] = {
      {"last name", record.LastName(), kNamePicture, kNameLength},
      {"first name", record.FirstName(), kNamePicture, kNameLength},
      {"address", record.Address(), kAddressPicture, 25},
      {"city", record.City(), kCityPicture, 15},
      {"province", record.Province(), kProvincePicture, 4},
      {"home club", record.HomeClub(), kClubPicture, 26},
      {"company", record.Company(), kCompanyPicture, 26},
  };
  for (const Text& t : texts) {
    if (known(t.name, t.value)) continue;
    // The conversion takes UTF-8, as a typed cell would be, and its result is compared with the
    // code page 437 bytes of the record.
    CheckTyped(found, t.name, t.value, ConvertTextCell(text::InterchangeToUtf8(t.value), t.picture, t.length));
  }
  // Needs its own test, because an empty text passes the conversion above.
  if (record.FirstName().empty()) found.push_back("the first name is empty, and the form requires one");
  if (!known("postal code", record.PostalCode())) {
    CheckTyped(found, "postal code", record.PostalCode(),
               ConvertPostalCodeCell(text::InterchangeToUtf8(record.PostalCode())));
  }
  if (!known("telephone", record.Telephone())) {
    CheckTyped(found, "telephone", record.Telephone(),
               ConvertTelephoneCell(text::InterchangeToUtf8(record.Telephone())));
  }

  if (record.Category() >= kCategoryCount) {
    found.push_back(CodeText("category", record.Category(), kCategoryCount, CategoryName));
  }
  if (record.Class() >= kClassCount) {
    found.push_back(CodeText("class", record.Class(), kClassCount, ClassName));
  }
  // The raw byte is read, since a yes/no value could not tell a 2 from a 1.
  const uint8_t sponsored = record.SponsoredCode();
  if (sponsored > 1) {
    found.push_back("sponsored is " + std::to_string(sponsored) + ", where the form stores 0 (N) or 1 (Y)");
  }
  int sum = 0;
  for (int round = 1; round <= 4; ++round) {
    const int score = record.Score(round);
    // A score out of range still counts towards the sum. Scores 100, 200, 300 and 501 with a total
    // of 1101 thus give one finding, for the score, and none for the total.
    sum += score;
    if (score < kScoreLow || score > kScoreHigh) {
      found.push_back("score " + std::to_string(round) + " is " + std::to_string(score) + ", outside " +
                      std::to_string(kScoreLow) + ".." + std::to_string(kScoreHigh));
    }
  }
  if (record.TotalScore() != sum) {
    found.push_back("the total score " + std::to_string(record.TotalScore()) + " is not the sum of the scores (" +
                    std::to_string(sum) + ")");
  }
  // Compared with the total as stored, not with the sum: a total of 999 whose text also says 999
  // is reported once, as a wrong sum.
  if (!known("total text", record.TotalText()) && record.TotalText() != TotalText(record.TotalScore())) {
    found.push_back("the total text " + Shown(record.TotalText()) + " is not the total " +
                    std::to_string(record.TotalScore()) + " as the form writes it");
  }
  return found;
}

}  // namespace participant
