/*
 * Turns rows of text cells into participant records and back. ColumnMap::FromHeader comes first:
 * it matches the header's names to columns and remembers where each one stands. RowToParticipant
 * then fetches each cell through that map, converts it and stores it in the record, gathering a
 * message for each refused cell instead of stopping at the first. A column the header leaves out
 * reads as an empty cell, so optional columns need no case of their own. The way back is left to
 * the export code.
 */
#include "tool/participant_row.h"

#include <cctype>
#include <functional>

#include "participant/export_row.h"
#include "participant/participant_fields.h"
#include "text/cp437.h"
#include "text/entry_errors.h"
#include "text/message_text.h"

namespace tool {
namespace {

// The same columns as export writes, in its order: a file exported is read back.
constexpr const auto& kNames = participant::kExportColumns;
// The names are indexed by the value of Column, so both must have the same count; their order is
// not checked here.
static_assert(kNames.size() == kColumnCount);

// A header name as it is compared: lower case, without blanks, "_" and "-", so that
// "Last Name", "last_name" and "LAST-NAME" are one name.
std::string Normalised(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // Tabs are dropped too. Other punctuation stays, which is why "Prov." needs an alias with its
    // dot.
    if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
    // The cast matters for bytes above 127, as in UTF-8 letters: tolower is undefined for negative
    // values other than EOF.
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The names a header may give each column (normalised): ours, and the form's prompts
// where they differ from ours.
struct Alias {
  std::string_view name;
  Column column;
};
// Only the header's side is normalised before the comparison, so a name added here must already be
// in lower case without blanks, "_" or "-", or it will never match.
constexpr Alias kAliases[] = {
    {"lastname", Column::kLastName},     {"firstname", Column::kFirstName}, {"address", Column::kAddress},
    {"city", Column::kCity},             {"province", Column::kProvince},   {"prov.", Column::kProvince},
    {"postalcode", Column::kPostalCode}, {"telephone", Column::kTelephone}, {"homeclub", Column::kHomeClub},
    {"category", Column::kCategory},     {"gender", Column::kCategory},     {"class", Column::kClass},
    {"sponsored", Column::kSponsored},   {"company", Column::kCompany},     {"score1", Column::kScore1},
    {"score2", Column::kScore2},         {"score3", Column::kScore3},       {"score4", Column::kScore4},
    {"total", Column::kTotal},           {"totalscore", Column::kTotal},
};

std::optional<Column> ColumnNamed(std::string_view header_name) {
  const std::string name = Normalised(header_name);
  for (const auto& alias : kAliases) {
    if (alias.name == name) return alias.column;
  }
  return std::nullopt;
}

}  // namespace

const std::array<std::string_view, kColumnCount>& ColumnNames() { return kNames; }

std::string_view ColumnName(Column column) { return kNames[static_cast<std::size_t>(column)]; }

// Gives nullopt with error set at the first fault in the header. The field numbers in the messages
// count from 1, the positions in the map from 0.
std::optional<ColumnMap> ColumnMap::FromHeader(const std::vector<std::string>& header,
                                               std::string& error) {
  ColumnMap map;
  // -1 marks a column the header does not name; 0 cannot, being the position of the first field.
  map.position_.fill(-1);
  map.width_ = header.size();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::optional<Column> named = ColumnNamed(header[i]);
    if (!named) {
      std::string known;
      for (const auto& n : kNames) known += (known.empty() ? "" : ", ") + std::string(n);
      error = "the header names an unknown column \"" + text::ShownInMessage(header[i]) + "\" (field " +
              std::to_string(i + 1) + "); the columns are " + known +
              " (in any case, with blanks, \"_\" or \"-\" or none, or as the form's prompts)";
      return std::nullopt;
    }
    const auto column = static_cast<std::size_t>(*named);
    // The test is on the column, not on the spelling, so a header with both "Category" and
    // "Gender" is refused as naming one column twice.
    if (map.position_[column] >= 0) {
      error = "the header names the column " + std::string(kNames[column]) + " twice (fields " +
              std::to_string(map.position_[column] + 1) + " and " + std::to_string(i + 1) + ")";
      return std::nullopt;
    }
    map.position_[column] = static_cast<int>(i);
  }
  // Only the two name columns are required.
  for (const Column needed : {Column::kLastName, Column::kFirstName}) {
    if (!map.Has(needed)) {
      error = "the header has no column " + std::string(ColumnName(needed)) +
              " (the first row must name the columns)";
      return std::nullopt;
    }
  }
  return map;
}

// The reverse of position_, found by search. FromHeader refuses unknown names, so in a map it made
// every field below the width has a column.
std::optional<Column> ColumnMap::ColumnAt(std::size_t field) const {
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (position_[c] == static_cast<int>(field)) return static_cast<Column>(c);
  }
  return std::nullopt;
}

// Returns a view into row, valid only while that row's strings stay unchanged. A column without a
// position, or one past the end of a short row, gives an empty view.
std::string_view ColumnMap::Cell(const std::vector<std::string>& row, Column column) const {
  const int at = position_[static_cast<std::size_t>(column)];
  if (at < 0 || static_cast<std::size_t>(at) >= row.size()) return {};
  return row[static_cast<std::size_t>(at)];
}

namespace {

// Keeps views, not copies, so name_of must return text that outlives the list. The name of code i
// stands at index i.
std::vector<std::string_view> Names(std::string_view (*name_of)(int), int count) {
  std::vector<std::string_view> names;
  for (int i = 0; i < count; ++i) names.push_back(name_of(i));
  return names;
}

}  // namespace

// True only if no cell was refused. The record is cleared first and filled as far as cells are
// accepted, so after false it may be partly filled and must not be stored.
bool RowToParticipant(const ColumnMap& columns, const std::vector<std::string>& row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors) {
  errors.clear();
  participant::ClearParticipant(record);
  // With a field too many or too few, later cells could stand under the wrong columns, so nothing
  // is converted: 11 fields under a 12-column header give this one message.
  if (row.size() != columns.width()) {
    errors.push_back("the row has " + std::to_string(row.size()) + " fields where the header names " +
                     std::to_string(columns.width()) + " columns");
    return false;
  }
  // Notes a refusal under its column's name and tells the caller whether the value may be stored.
  const auto accept = [&](Column column, const participant::CellResult& result) {
    if (!result.ok()) errors.push_back("column " + std::string(ColumnName(column)) + ": " + result.error);
    return result.ok();
  };
  using Setter = void (participant::ParticipantRecord::*)(std::string_view);
  // Ties a text column to its picture, its greatest length and the record's setter, so that one
  // loop serves them all.
  struct TextColumn {
    Column column;
    std::string_view picture;
    std::size_t length;
    Setter set;
  };
  const TextColumn kTexts[] = {
      {Column::kLastName, participant::kNamePicture, participant::kNameLength, &participant::ParticipantRecord::SetLastName},
      {Column::kFirstName, participant::kNamePicture, participant::kNameLength, &participant::ParticipantRecord::SetFirstName},
      {Column::kAddress, participant::kAddressPicture, participant::kAddressPicture.size(),
       &participant::ParticipantRecord::SetAddress},
      {Column::kCity, participant::kCityPicture, participant::kCityPicture.size(), &participant::ParticipantRecord::SetCity},
      {Column::kProvince, participant::kProvincePicture, participant::kProvincePicture.size(),
       &participant::ParticipantRecord::SetProvince},
      {Column::kHomeClub, participant::kClubPicture, participant::kClubPicture.size(),
       &participant::ParticipantRecord::SetHomeClub},
      {Column::kCompany, participant::kCompanyPicture, participant::kCompanyPicture.size(),
       &participant::ParticipantRecord::SetCompany},
  };
  // Each cell the quick way first (no result to build); the full conversion where that
  // declines, which gives the same value or words the refusal.
  static std::string quick;
  // quick is static and shared by the conversions below, so its storage is reused from row to row;
  // calls must not overlap.
  for (const auto& t : kTexts) {
    const std::string_view cell = columns.Cell(row, t.column);
    std::string_view value;
    // Declared outside the branch because value may be a view of r.value, which has to live until
    // the setter has run.
    participant::CellResult r;
    if (participant::QuickTextCell(cell, t.picture, t.length, quick)) {
      value = quick;
    } else {
      r = participant::ConvertTextCell(cell, t.picture, t.length);
      // A refused cell leaves the field as ClearParticipant set it, and the remaining columns are
      // still examined.
      if (!accept(t.column, r)) continue;
      value = r.value;
    }
    // Tested on the converted value, not on the cell. The empty name is still set, but the message
    // makes the whole row fail.
    if (t.column == Column::kFirstName && value.empty()) {
      errors.push_back("column first_name: the first name is missing. " + std::string(text::kMsgRequired));
    }
    (record.*t.set)(value);
  }
  // The conditions run in order: the full conversion and accept are reached only when the quick
  // way declines, so an accepted cell leaves no message.
  if (participant::QuickPostalCodeCell(columns.Cell(row, Column::kPostalCode), quick)) {
    record.SetPostalCode(quick);
  } else if (const auto r = participant::ConvertPostalCodeCell(columns.Cell(row, Column::kPostalCode));
             accept(Column::kPostalCode, r)) {
    record.SetPostalCode(r.value);
  }
  if (participant::QuickTelephoneCell(columns.Cell(row, Column::kTelephone), quick)) {
    record.SetTelephone(quick);
  } else if (const auto r = participant::ConvertTelephoneCell(columns.Cell(row, Column::kTelephone));
             accept(Column::kTelephone, r)) {
    record.SetTelephone(r.value);
  }
  // Built on the first call and kept, so the name lists are not made anew for each row.
  static const auto categories = Names(participant::CategoryName, participant::kCategoryCount);
  static const auto classes = Names(participant::ClassName, participant::kClassCount);
  int choice = 0;
  if (participant::QuickChoiceCell(columns.Cell(row, Column::kCategory), categories, choice)) {
    record.SetCategory(static_cast<uint8_t>(choice));
  } else if (const auto r = participant::ConvertChoiceCell(columns.Cell(row, Column::kCategory), categories);
             accept(Column::kCategory, r)) {
    record.SetCategory(static_cast<uint8_t>(r.number));
  }
  if (participant::QuickChoiceCell(columns.Cell(row, Column::kClass), classes, choice)) {
    record.SetClass(static_cast<uint8_t>(choice));
  } else if (const auto r = participant::ConvertChoiceCell(columns.Cell(row, Column::kClass), classes);
             accept(Column::kClass, r)) {
    record.SetClass(static_cast<uint8_t>(r.number));
  }
  // This column has no quick way; the number 1 stands for yes.
  if (const auto r = participant::ConvertYesNoCell(columns.Cell(row, Column::kSponsored));
      accept(Column::kSponsored, r)) {
    record.SetSponsored(r.number == 1);
  }
  // The total is always summed from the scores: a total column is allowed in the header, but its
  // cell is not read. Scores of 100, 90, 80 and 70 give 340, whatever the file says.
  int total = 0;
  const Column kScores[] = {Column::kScore1, Column::kScore2, Column::kScore3, Column::kScore4};
  // Rounds count from 1 in the record and from 0 in kScores. A refused score adds nothing to the
  // total, but its message already fails the row.
  for (int round = 1; round <= 4; ++round) {
    const Column column = kScores[round - 1];
    int score = 0;
    if (participant::QuickScoreCell(columns.Cell(row, column), score)) {
      record.SetScore(round, static_cast<int16_t>(score));
      total += score;
    } else if (const auto r = participant::ConvertScoreCell(columns.Cell(row, column)); accept(column, r)) {
      record.SetScore(round, static_cast<int16_t>(r.number));
      total += r.number;
    }
  }
  // What the form shows after the operator passed through all four scores.
  record.SetTotalScore(static_cast<int16_t>(total));
  // The total is held both as a number and as text; both are set from the same sum so that they
  // agree.
  record.SetTotalText(participant::TotalText(total));
  return errors.empty();
}

std::vector<std::string> ParticipantToRow(const participant::ParticipantRecord& record) {
  return participant::ExportRow(record);
}

}  // namespace tool
