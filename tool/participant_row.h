// The columns of a participant file, the header row that names them, and the turning
// of a row into a participant record and back.
//
// A header names the columns in any order; case, blanks, "_" and "-" in a name do not
// matter ("Last Name" is last_name), and the form's own prompts are names too ("Prov.",
// "PostalCode", "Gender" for category, "Score 1", "Total Score"). "total" (written by
// export) is accepted and ignored: the import adds up the four scores itself.
//
// A column no field takes (E-mail, Notes, an unnamed one) is left out, and listed so the
// import can say so. Refused, as nothing in the file could then be read safely: a
// field named twice, a header without last_name and first_name, and a name close to a
// field's own (one or two letters off, or a part of it or holding it: "Frist Name",
// "Phone", "Club"), which is more likely that field misspelt than a column of its own.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"

namespace tool {

enum class Column {
  kLastName, kFirstName, kAddress, kCity, kProvince, kPostalCode, kTelephone, kHomeClub,
  kCategory, kClass, kSponsored, kCompany, kScore1, kScore2, kScore3, kScore4, kTotal,
};
inline constexpr std::size_t kColumnCount = 17;

// The column names in export order (total last).
const std::array<std::string_view, kColumnCount>& ColumnNames();
std::string_view ColumnName(Column column);

// Where each column stands in the rows of one file.
class ColumnMap {
 public:
  // Reads the header row; on a refusal returns nothing and sets error.
  static std::optional<ColumnMap> FromHeader(const std::vector<std::string>& header, std::string& error);

  // The cell of a column in a row: empty when the file has no such column or the row
  // is shorter.
  std::string_view Cell(const std::vector<std::string>& row, Column column) const;
  std::string_view Cell(std::span<const std::string_view> row, Column column) const;
  // The column a field of the rows stands for; nothing for a field beyond the header.
  std::optional<Column> ColumnAt(std::size_t field) const;
  bool Has(Column column) const { return position_[static_cast<std::size_t>(column)] >= 0; }
  std::size_t width() const { return width_; }
  // The header's names of the columns left out, in their order, as messages show them
  // ("E-mail"; an empty one as "field 7 (no name)").
  const std::vector<std::string>& left_out() const { return left_out_; }

 private:
  std::array<int, kColumnCount> position_{};
  std::size_t width_ = 0;
  std::vector<std::string> left_out_;
};

// The record that typing the row's cells into the participant form would store (see
// participant/participant_fields.h for each kind of cell), with the total of the four scores and
// its total text. False with one message per refused cell, each naming its column, when
// anything is refused; a row whose number of fields differs from the header's is
// refused as a whole. A text cell longer than its field refuses the row, or, when cuts
// is given (import --cut-long), is cut to the field, the cut told in *cuts (cleared first).
bool RowToParticipant(const ColumnMap& columns, std::span<const std::string_view> row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors,
                      std::vector<std::string>* cuts = nullptr);
bool RowToParticipant(const ColumnMap& columns, const std::vector<std::string>& row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors,
                      std::vector<std::string>* cuts = nullptr);

// The row export writes for a record: every column in ColumnNames() order, UTF-8.
std::vector<std::string> ParticipantToRow(const participant::ParticipantRecord& record);

}  // namespace tool
