/*
 * Turns the header row of a participant file into a map from known columns to field positions,
 * then uses that map to convert data rows into participant records. Header names are compared in a
 * normalised form with a table of aliases; a name that matches none is refused as a likely
 * misspelling or noted as left out. Row conversion needs the map built from the same file's
 * header, because it checks the row's width against it and finds the cells through it. Refusals
 * gather in a list, so one pass reports them together. The conversion keeps one static text buffer
 * between calls, so it expects one thread at a time.
 */
#include "tool/participant_row.h"

#include <algorithm>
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
// Column values index this table directly, so its order must follow the enum as well. The
// assertion compares the sizes and would not notice two names exchanged.
static_assert(kNames.size() == kColumnCount);

// A header name as it is compared: lower case, without blanks, "_" and "-", so that
// "Last Name", "last_name" and "LAST-NAME" are one name.
std::string Normalised(std::string_view name) {
  // Dots stay in the result, which is why the alias for the "Prov." prompt is listed with its dot.
  std::string out;
  for (const char c : name) {
    if (c == ' ' || c == '_' || c == '-' || c == '\t') continue;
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
// Names must be written here as Normalised leaves them, or they can never match. The order matters
// too: where two fields are equally close to a misspelt name, ColumnCloseTo reports the one listed
// first.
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

// The number of letters to add, drop, change or swap with the next to turn a into b
// (optimal string alignment), counted only up to limit + 1.
std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit) {
  // Each missing letter costs at least one step, so lengths further apart than the limit settle
  // the answer without filling the table.
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  // Three rows of the distance table are enough: the row being filled, the one above it, and the
  // one two above, which the swap of neighbouring letters needs. For "fristname" and "firstname"
  // that swap makes the distance 1 instead of 2.
  std::vector<std::size_t> before(b.size() + 1), last(b.size() + 1), now(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) last[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    now[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      now[j] = std::min({last[j] + 1, now[j - 1] + 1, last[j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) now[j] = std::min(now[j], before[j - 2] + 1);
    }
    // The rows move up by one: before takes row i - 1, last takes row i, and now receives an old
    // row whose contents are overwritten in the next round. The test i > 1 above keeps before from
    // being read until it holds a real row.
    before.swap(last);
    last.swap(now);
  }
  return last[b.size()];
}

// The field a name that is none of the columns' own most likely stands for: one its
// name is a letter or two off (one for names of up to five letters), or one whose name
// holds it or is held by it ("phone" in "telephone", "club" in "homeclub"). Not the
// total: import recomputes it, so a misspelt total does no harm.
std::optional<Column> ColumnCloseTo(std::string_view header_name) {
  std::string name = Normalised(header_name);
  std::erase(name, '.');
  // Very short names would be found inside many fields by chance, and an empty one inside all of
  // them, so an unnamed column would be refused instead of left out. The length is taken after the
  // dots are gone: "No." counts as two letters.
  if (name.size() < 3) return std::nullopt;
  // The nearest by letters; a name held or holding only where none is near by letters.
  std::optional<Column> best, held;
  // One more than the largest limit below, so the first field within its limit is taken.
  std::size_t best_distance = 3;
  for (const auto& alias : kAliases) {
    if (alias.column == Column::kTotal) continue;
    std::string field(alias.name);
    std::erase(field, '.');
    // The shorter of the two names sets the limit. "cty" against "city" allows one step and needs
    // one, so it is close; "club" against "class" needs three and is not.
    const std::size_t limit = std::min(name.size(), field.size()) <= 5 ? 1 : 2;
    // Only a smaller distance replaces the best so far, so "score5", one step from all four
    // scores, is reported as score1.
    if (const std::size_t d = EditDistance(name, field, limit); d <= limit && d < best_distance) {
      best = alias.column;
      best_distance = d;
    }
    // Works in both directions: "phone" lies within "telephone", and "bowclass" holds "class". The
    // first such field is kept, which makes "name" point to lastname.
    if (!held && (field.find(name) != std::string::npos || name.find(field) != std::string::npos)) {
      held = alias.column;
    }
  }
  return best ? best : held;
}

// The form's prompt for a field where it differs from the column's name, for messages.
std::string_view PromptOf(Column column) {
  // An empty result tells FromHeader to leave out the brackets after the column's name. The total
  // needs no case because ColumnCloseTo does not propose it.
  switch (column) {
    case Column::kLastName: return "Last Name";
    case Column::kFirstName: return "First Name";
    case Column::kProvince: return "Prov.";
    case Column::kPostalCode: return "PostalCode";
    case Column::kHomeClub: return "Home Club";
    case Column::kCategory: return "Gender";
    case Column::kScore1: return "Score 1";
    case Column::kScore2: return "Score 2";
    case Column::kScore3: return "Score 3";
    case Column::kScore4: return "Score 4";
    default: return {};
  }
}

}  // namespace

const std::array<std::string_view, kColumnCount>& ColumnNames() { return kNames; }

std::string_view ColumnName(Column column) { return kNames[static_cast<std::size_t>(column)]; }

std::optional<ColumnMap> ColumnMap::FromHeader(const std::vector<std::string>& header,
                                               std::string& error) {
  ColumnMap map;
  // Position 0 is a real field, so absent columns need -1; with the zeros the array starts with,
  // Has would report all columns as present in the first field.
  map.position_.fill(-1);
  map.width_ = header.size();
  for (std::size_t i = 0; i < header.size(); ++i) {
    const std::optional<Column> named = ColumnNamed(header[i]);
    // The exact names are tried first, so the closeness test cannot refuse a correct name for
    // resembling another, such as "score2" for score1.
    if (!named) {
      const std::string shown = "\"" + text::ShownInMessage(header[i]) + "\"";
      if (const std::optional<Column> close = ColumnCloseTo(header[i])) {
        const std::string_view prompt = PromptOf(*close);
        error = "the header names a column " + shown + " (field " + std::to_string(i + 1) +
                "), close to the field " + std::string(ColumnName(*close)) +
                (prompt.empty() ? std::string() : " (" + std::string(prompt) + ")") +
                ": name it so if it is that field, or otherwise give it a name further from it (columns "
                "that are no field are left out)";
        return std::nullopt;
      }
      const bool blank = Normalised(header[i]).empty();
      map.left_out_.push_back(blank ? "field " + std::to_string(i + 1) + " (no name)" : text::ShownInMessage(header[i]));
      continue;
    }
    const auto column = static_cast<std::size_t>(*named);
    // The test is on the column and not on the spelling, so a header with both "Category" and
    // "Gender" is refused as naming category twice. Messages count fields from 1, positions from
    // 0.
    if (map.position_[column] >= 0) {
      error = "the header names the column " + std::string(kNames[column]) + " twice (fields " +
              std::to_string(map.position_[column] + 1) + " and " + std::to_string(i + 1) + ")";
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

// Searches the map backwards. A field inside the header that was left out gives nothing, just as
// one beyond it does.
std::optional<Column> ColumnMap::ColumnAt(std::size_t field) const {
  for (std::size_t c = 0; c < kColumnCount; ++c) {
    if (position_[c] == static_cast<int>(field)) return static_cast<Column>(c);
  }
  return std::nullopt;
}

// The view points into the row's own string, so the row must outlive it and stay unchanged while
// it is in use.
std::string_view ColumnMap::Cell(const std::vector<std::string>& row, Column column) const {
  const int at = position_[static_cast<std::size_t>(column)];
  if (at < 0 || static_cast<std::size_t>(at) >= row.size()) return {};
  return row[static_cast<std::size_t>(at)];
}

std::string_view ColumnMap::Cell(std::span<const std::string_view> row, Column column) const {
  const int at = position_[static_cast<std::size_t>(column)];
  if (at < 0 || static_cast<std::size_t>(at) >= row.size()) return {};
  return row[static_cast<std::size_t>(at)];
}

namespace {

// The results are kept in static tables below, so the texts that name_of returns views of must
// last as long as the program uses them.
std::vector<std::string_view> Names(std::string_view (*name_of)(int), int count) {
  std::vector<std::string_view> names;
  for (int i = 0; i < count; ++i) names.push_back(name_of(i));
  return names;
}

}  // namespace

bool RowToParticipant(const ColumnMap& columns, const std::vector<std::string>& row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors,
                      std::vector<std::string>* cuts) {
  // These views borrow the strings of row, which lasts for the whole call. The vector of views
  // selects the span overload, so this does not call itself.
  const std::vector<std::string_view> cells(row.begin(), row.end());
  return RowToParticipant(columns, cells, record, errors, cuts);
}

bool RowToParticipant(const ColumnMap& columns, std::span<const std::string_view> row,
                      participant::ParticipantRecord& record, std::vector<std::string>& errors,
                      std::vector<std::string>* cuts) {
  // The outputs are reset before the width check, so even a row refused as a whole leaves no
  // messages or values from the row before. After a refusal the record may be partly filled:
  // accepted cells are set and refused ones keep a new participant's value, so the caller must go
  // by the result.
  errors.clear();
  if (cuts != nullptr) cuts->clear();
  participant::ClearParticipant(record);
  if (row.size() != columns.width()) {
    errors.push_back("the row has " + std::to_string(row.size()) + " fields where the header names " +
                     std::to_string(columns.width()) + " columns");
    return false;
  }
  // Returning the outcome lets the conversions below use it as the condition for storing, so a
  // refused cell is reported and not stored in one step.
  const auto accept = [&](Column column, const participant::CellResult& result) {
    if (!result.ok()) errors.push_back("column " + std::string(ColumnName(column)) + ": " + result.error);
    return result.ok();
  };
  using Setter = void (participant::ParticipantRecord::*)(std::string_view);
  struct TextColumn {
    Column column;
    std::string_view picture;
    participant::TextCellRule rule;
    Setter set;
  };
  using participant::TextCellRule;
  // Built once and reused for later rows. The name fields pass their length separately because it
  // is shorter than their picture; for the other fields the picture's size is the length.
  static const TextColumn kTexts[] = {
      {Column::kLastName, participant::kNamePicture, TextCellRule(participant::kNamePicture, participant::kNameLength),
       &participant::ParticipantRecord::SetLastName},
      {Column::kFirstName, participant::kNamePicture, TextCellRule(participant::kNamePicture, participant::kNameLength),
       &participant::ParticipantRecord::SetFirstName},
      {Column::kAddress, participant::kAddressPicture,
       TextCellRule(participant::kAddressPicture, participant::kAddressPicture.size()),
       &participant::ParticipantRecord::SetAddress},
      {Column::kCity, participant::kCityPicture, TextCellRule(participant::kCityPicture, participant::kCityPicture.size()),
       &participant::ParticipantRecord::SetCity},
      {Column::kProvince, participant::kProvincePicture,
       TextCellRule(participant::kProvincePicture, participant::kProvincePicture.size()),
       &participant::ParticipantRecord::SetProvince},
      {Column::kHomeClub, participant::kClubPicture, TextCellRule(participant::kClubPicture, participant::kClubPicture.size()),
       &participant::ParticipantRecord::SetHomeClub},
      {Column::kCompany, participant::kCompanyPicture,
       TextCellRule(participant::kCompanyPicture, participant::kCompanyPicture.size()),
       &participant::ParticipantRecord::SetCompany},
  };
  // Each cell the quick way first (no result to build); the full conversion where that
  // declines, which gives the same value or words the refusal. A no-break space is a
  // blank in a file (the quick ways decline a cell that holds one).
  static std::string quick;
  // Must have room for the longest text field. value may point into this buffer or into r, so it
  // is used up before the next column.
  char typed[64];
  std::string blanks;
  // blanks is handed over again with each call, so text returned by full should be used before
  // full is called again.
  const auto full = [&](std::string_view cell) { return participant::NoBreakSpacesAsBlanks(cell, blanks); };
  for (const auto& t : kTexts) {
    const std::string_view cell = columns.Cell(row, t.column);
    std::string_view value;
    participant::CellResult r;
    // Zero is a success, namely an empty value; a negative number sends the cell to the full
    // conversion.
    if (const int n = t.rule.Quick(cell, typed); n >= 0) {
      value = std::string_view(typed, static_cast<std::size_t>(n));
    } else {
      // Passing whether cuts was given is what permits cutting. A length above zero in the result
      // marks a cell that was too long, whether it was refused or cut.
      r = participant::ConvertTextCell(full(cell), t.picture, t.rule.max_length(), cuts != nullptr);
      if (!r.ok() && r.length > 0) r.error += "; the row was left out (--cut-long cuts such a cell to the field)";
      if (!accept(t.column, r)) continue;
      value = r.value;
      // cuts is used here without a test, so an accepted cell may carry a length only when cutting
      // was permitted above.
      if (r.length > 0) {
        cuts->push_back("column " + std::string(ColumnName(t.column)) + ": \"" + text::ShownInMessage(cell) +
                        "\" is " + std::to_string(r.length) + " characters long, cut to the " +
                        std::to_string(t.rule.max_length()) + " the field holds: \"" +
                        text::ShownInMessage(text::InterchangeToUtf8(value)) + "\"");
      }
    }
    // Tested after trimming, so a cell of blanks counts as missing. A first name already refused
    // for another reason has left the loop body and gets no second message.
    if (t.column == Column::kFirstName && value.empty()) {
      errors.push_back("column first_name: the first name is missing. " + std::string(text::kMsgRequired));
    }
    (record.*t.set)(value);
  }
  // The full conversion runs only where the quick one declines, and the record is set only on
  // success. The fields below follow the same pattern.
  if (participant::QuickPostalCodeCell(columns.Cell(row, Column::kPostalCode), quick)) {
    record.SetPostalCode(quick);
  } else if (const auto r = participant::ConvertPostalCodeCell(full(columns.Cell(row, Column::kPostalCode)));
             accept(Column::kPostalCode, r)) {
    record.SetPostalCode(r.value);
  }
  if (participant::QuickTelephoneCell(columns.Cell(row, Column::kTelephone), quick)) {
    record.SetTelephone(quick);
  } else if (const auto r = participant::ConvertTelephoneCell(full(columns.Cell(row, Column::kTelephone)));
             accept(Column::kTelephone, r)) {
    record.SetTelephone(r.value);
  }
  // A name's place in these lists is the number stored in the record: with CADET, JUNIOR, LADIES,
  // MEN, "junior" stores 1 and "MEN" stores 3.
  static const auto categories = Names(participant::CategoryName, participant::kCategoryCount);
  static const auto classes = Names(participant::ClassName, participant::kClassCount);
  int choice = 0;
  if (participant::QuickChoiceCell(columns.Cell(row, Column::kCategory), categories, choice)) {
    record.SetCategory(static_cast<uint8_t>(choice));
  } else if (const auto r = participant::ConvertChoiceCell(full(columns.Cell(row, Column::kCategory)), categories);
             accept(Column::kCategory, r)) {
    record.SetCategory(static_cast<uint8_t>(r.number));
  }
  if (participant::QuickChoiceCell(columns.Cell(row, Column::kClass), classes, choice)) {
    record.SetClass(static_cast<uint8_t>(choice));
  } else if (const auto r = participant::ConvertChoiceCell(full(columns.Cell(row, Column::kClass)), classes);
             accept(Column::kClass, r)) {
    record.SetClass(static_cast<uint8_t>(r.number));
  }
  if (bool yes = false; participant::QuickYesNoCell(columns.Cell(row, Column::kSponsored), yes)) {
    record.SetSponsored(yes);
  } else if (const auto r = participant::ConvertYesNoCell(full(columns.Cell(row, Column::kSponsored)));
             accept(Column::kSponsored, r)) {
    record.SetSponsored(r.number == 1);
  }
  // Starts at zero for each row and takes in accepted scores only. Four scores of at most 500 give
  // 2000, well within int16_t.
  int total = 0;
  const Column kScores[] = {Column::kScore1, Column::kScore2, Column::kScore3, Column::kScore4};
  for (int round = 1; round <= 4; ++round) {
    const Column column = kScores[round - 1];
    int score = 0;
    if (participant::QuickScoreCell(columns.Cell(row, column), score)) {
      record.SetScore(round, static_cast<int16_t>(score));
      total += score;
    } else if (const auto r = participant::ConvertScoreCell(full(columns.Cell(row, column))); accept(column, r)) {
      record.SetScore(round, static_cast<int16_t>(r.number));
      total += r.number;
    }
  }
  // What the form shows after the operator passed through all four scores.
  record.SetTotalScore(static_cast<int16_t>(total));
  // The number and its text are separate fields of the record and must come from the same total:
  // 1300 is stored as 1300 and as " 1300".
  record.SetTotalText(participant::TotalText(total));
  return errors.empty();
}

std::vector<std::string> ParticipantToRow(const participant::ParticipantRecord& record) {
  return participant::ExportRow(record);
}

}  // namespace tool
