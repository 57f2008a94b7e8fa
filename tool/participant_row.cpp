#include "tool/participant_row.h"

#include <cctype>
#include <functional>

#include "participant/participant_fields.h"
#include "text/cp437.h"
#include "text/entry_errors.h"

namespace tool {
namespace {

constexpr std::array<std::string_view, kColumnCount> kNames = {
    "last_name", "first_name", "address", "city", "province", "postal_code",
    "telephone", "home_club", "category", "class", "sponsored", "company",
    "score1", "score2", "score3", "score4", "total",
};

std::string Normalised(std::string_view name) {
  std::string out;
  for (const char c : name) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const auto first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

const std::array<std::string_view, kColumnCount>& ColumnNames() { return kNames; }

std::string_view ColumnName(Column column) { return kNames[static_cast<std::size_t>(column)]; }

std::optional<ColumnMap> ColumnMap::FromHeader(const std::vector<std::string>& header,
                                               std::string& error) {
  ColumnMap map;
  map.position_.fill(-1);
  map.width_ = header.size();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::string name = Normalised(header[i]);
    std::size_t column = 0;
    while (column < kColumnCount && kNames[column] != name) ++column;
    if (column == kColumnCount) {
      std::string known;
      for (const auto& n : kNames) known += (known.empty() ? "" : ", ") + std::string(n);
      error = "the header names an unknown column \"" + header[i] + "\" (field " +
              std::to_string(i + 1) + "); the columns are " + known;
      return std::nullopt;
    }
    if (map.position_[column] >= 0) {
      error = "the header names the column " + std::string(kNames[column]) + " twice";
      return std::nullopt;
    }
    map.position_[column] = static_cast<int>(i);
  }
  for (const Column needed : {Column::kLastName, Column::kFirstName}) {
    if (!map.Has(needed)) {
      error = "the header has no column " + std::string(ColumnName(needed)) +
              " (the first row must name the columns)";
      return std::nullopt;
    }
  }
  return map;
}

std::string_view ColumnMap::Cell(const std::vector<std::string>& row, Column column) const {
  const int at = position_[static_cast<std::size_t>(column)];
  if (at < 0 || static_cast<std::size_t>(at) >= row.size()) return {};
  return row[static_cast<std::size_t>(at)];
}

namespace {

std::string Trimmed(std::string_view name) {
  const auto last = name.find_last_not_of(' ');
  return std::string(name.substr(0, last == std::string_view::npos ? 0 : last + 1));
}

std::vector<std::string_view> Names(std::string_view (*name_of)(int), int count) {
  std::vector<std::string_view> names;
  for (int i = 0; i < count; ++i) names.push_back(name_of(i));
  return names;
}

}  // namespace

bool RowToParticipant(const ColumnMap& columns, const std::vector<std::string>& row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors) {
  errors.clear();
  participant::ClearParticipant(record);
  if (row.size() != columns.width()) {
    errors.push_back("the row has " + std::to_string(row.size()) + " fields where the header names " +
                     std::to_string(columns.width()) + " columns");
    return false;
  }
  const auto accept = [&](Column column, const participant::CellResult& result) {
    if (!result.ok()) errors.push_back("column " + std::string(ColumnName(column)) + ": " + result.error);
    return result.ok();
  };
  using Setter = void (participant::ParticipantRecord::*)(std::string_view);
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
  for (const auto& t : kTexts) {
    const participant::CellResult r = participant::ConvertTextCell(columns.Cell(row, t.column), t.picture, t.length);
    if (!accept(t.column, r)) continue;
    if (t.column == Column::kFirstName && r.value.empty()) {
      errors.push_back("column first_name: the first name is missing. " + std::string(text::kMsgRequired));
    }
    (record.*t.set)(r.value);
  }
  if (const auto r = participant::ConvertPostalCodeCell(columns.Cell(row, Column::kPostalCode));
      accept(Column::kPostalCode, r)) {
    record.SetPostalCode(r.value);
  }
  if (const auto r = participant::ConvertTelephoneCell(columns.Cell(row, Column::kTelephone));
      accept(Column::kTelephone, r)) {
    record.SetTelephone(r.value);
  }
  const auto categories = Names(participant::CategoryName, participant::kCategoryCount);
  if (const auto r = participant::ConvertChoiceCell(columns.Cell(row, Column::kCategory), categories);
      accept(Column::kCategory, r)) {
    record.SetCategory(static_cast<uint8_t>(r.number));
  }
  const auto classes = Names(participant::ClassName, participant::kClassCount);
  if (const auto r = participant::ConvertChoiceCell(columns.Cell(row, Column::kClass), classes);
      accept(Column::kClass, r)) {
    record.SetClass(static_cast<uint8_t>(r.number));
  }
  if (const auto r = participant::ConvertYesNoCell(columns.Cell(row, Column::kSponsored));
      accept(Column::kSponsored, r)) {
    record.SetSponsored(r.number == 1);
  }
  int total = 0;
  const Column kScores[] = {Column::kScore1, Column::kScore2, Column::kScore3, Column::kScore4};
  for (int round = 1; round <= 4; ++round) {
    const Column column = kScores[round - 1];
    if (const auto r = participant::ConvertScoreCell(columns.Cell(row, column)); accept(column, r)) {
      record.SetScore(round, static_cast<int16_t>(r.number));
      total += r.number;
    }
  }
  // What the form shows after the operator passed through all four scores.
  record.SetTotalScore(static_cast<int16_t>(total));
  record.SetTotalText(participant::TotalText(total));
  return errors.empty();
}

std::vector<std::string> ParticipantToRow(const participant::ParticipantRecord& record) {
  return {
      text::InterchangeToUtf8(record.LastName()),
      text::InterchangeToUtf8(record.FirstName()),
      text::InterchangeToUtf8(record.Address()),
      text::InterchangeToUtf8(record.City()),
      text::InterchangeToUtf8(record.Province()),
      text::InterchangeToUtf8(record.PostalCode()),
      text::InterchangeToUtf8(record.Telephone()),
      text::InterchangeToUtf8(record.HomeClub()),
      Trimmed(participant::CategoryName(record.Category())),
      Trimmed(participant::ClassName(record.Class())),
      record.Sponsored() ? "Y" : "N",
      text::InterchangeToUtf8(record.Company()),
      std::to_string(record.Score(1)),
      std::to_string(record.Score(2)),
      std::to_string(record.Score(3)),
      std::to_string(record.Score(4)),
      std::to_string(record.TotalScore()),
  };
}

}  // namespace tool
