// The results as CSV and as plain text, and the text cleaning both programs' results
// files share.
#include <algorithm>
#include <array>
#include <ctime>
#include <optional>

#include "participant/export_row.h"
#include "participant/results_writers.h"
#include "text/csv_field.h"
#include "text/utf8.h"

namespace participant {
namespace {

// Writes ranked results as CSV and as aligned plain text, and supplies the text cleaning and the
// date. For CSV, ColumnsAfterPlace gives one list of column indices that both the header and the
// rows follow, so the two line up. For plain text, a table's rows are built and measured before
// the first is written, since the column widths depend on them all. CleanUtf8 is applied in the
// text form and by HtmlEscaped, not in the CSV.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Characters as a reader sees them: a UTF-8 sequence counts as one (every character
// a record can hold is one column wide).
std::size_t Width(std::string_view utf8) {
  // Counts the bytes that are not continuation bytes, which have the bits 10 at the top. MÜNSTER
  // is 8 bytes but counts as 7, because the second byte of the Ü is left out.
  return static_cast<std::size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The comparison comes before the subtraction because the widths are unsigned: a text wider than
// the column would otherwise ask for a huge number of spaces. Such a text is returned whole, not
// cut.
std::string Left(std::string_view text, std::size_t width) {
  std::string out(text);
  out.append(width > Width(text) ? width - Width(text) : 0, ' ');
  return out;
}

// Pads in front, so that numbers line up at their last digit.
std::string Right(std::string_view text, std::size_t width) {
  return std::string(width > Width(text) ? width - Width(text) : 0, ' ') + std::string(text);
}

}  // namespace

std::string CleanUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t from = at;
    const std::optional<char32_t> cp = text::DecodeUtf8(utf8, at);
    if (!cp) {
      // A failed decode uses up a single byte and decoding starts again at the next, so the three
      // bytes ED A0 80 of a surrogate become three marks, and the loop cannot stand still.
      out += kReplacement;
      ++at;
      continue;
    }
    // Tested on the decoded character, not on bytes: 0x9C alone would fall in the control range,
    // yet it is the second byte of a good Ü. Line breaks and tabs count as controls too, which
    // keeps a name on its own line of the text form.
    const bool control = *cp < 0x20 || (*cp >= 0x7F && *cp <= 0x9F);
    if (control) {
      out += kReplacement;
    } else {
      out.append(utf8.substr(from, at - from));
    }
  }
  return out;
}

// Returns an empty string if the time cannot be converted, which the headings treat as no date
// line.
std::string TodaysDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) return "";
  // The date takes ten characters and a terminator. When strftime returns 0 the buffer's contents
  // are unspecified, hence the test before it is used.
  char date[16];
  return std::strftime(date, sizeof date, "%Y-%m-%d", &local) > 0 ? date : "";
}

// ---- CSV ----

namespace {

constexpr std::size_t kCategoryColumn = 8;  // in kExportColumns
constexpr std::size_t kClassColumn = 9;
// The indices are written by hand, so a change in the order of export's columns stops the build
// here instead of putting wrong values under these names.
static_assert(kExportColumns[kCategoryColumn] == "category" && kExportColumns[kClassColumn] == "class");

// What a published result carries of export's columns, in their order after category,
// class and place: the names, the club, the scores and the total.
constexpr std::array<std::size_t, 8> kPublishedColumns = {0, 1, 7, 12, 13, 14, 15, 16};
// Checks the club and both ends of the run from score1 to total; a column inserted before or
// within that run moves one of them.
static_assert(kExportColumns[7] == "home_club" && kExportColumns[12] == "score1" && kExportColumns[16] == "total");

// The export columns a row carries after category, class and place.
std::vector<std::size_t> ColumnsAfterPlace(ResultsColumns columns) {
  if (columns == ResultsColumns::kPublished) return {kPublishedColumns.begin(), kPublishedColumns.end()};
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < kExportColumns.size(); ++i) {
    // These two already stand at the front of the row and would appear twice.
    if (i != kCategoryColumn && i != kClassColumn) all.push_back(i);
  }
  return all;
}

}  // namespace

std::vector<std::string> ResultsCsvColumns(ResultsColumns columns) {
  std::vector<std::string> names = {"category", "class", "place"};
  for (const std::size_t i : ColumnsAfterPlace(columns)) names.emplace_back(kExportColumns[i]);
  return names;
}

void WriteResultsCsv(std::ostream& out, const Results& results, const text::CsvStyle& style, ResultsColumns columns) {
  // Written before the loops, so results without tables still give a file with its header.
  text::WriteCsvRecord(out, ResultsCsvColumns(columns), style);
  const std::vector<std::size_t> after_place = ColumnsAfterPlace(columns);
  for (const ResultTable& table : results.tables) {
    for (const ResultEntry& entry : table.entries) {
      const std::vector<std::string> exported = ExportRow(entry.record);
      // The place is not among the exported columns; it comes from the ranking.
      std::vector<std::string> row = {exported[kCategoryColumn], exported[kClassColumn], std::to_string(entry.place)};
      for (const std::size_t i : after_place) row.push_back(exported[i]);
      text::WriteCsvRecord(out, row, style);
    }
  }
}

// ---- Plain text ----

void WriteResultsText(std::ostream& out, const Results& results, const ResultsHeading& heading) {
  if (!heading.club_name.empty()) out << CleanUtf8(heading.club_name) << "\n";
  out << CleanUtf8(heading.title) << "\n";
  if (!heading.date.empty()) out << CleanUtf8(heading.date) << "\n";
  out << "\n";
  if (results.tables.empty()) {
    out << "No participant has a total above 0 yet.\n";
    return;
  }
  std::string contents;
  for (const ResultTable& table : results.tables) {
    contents += (contents.empty() ? "" : ", ") + TableTitle(table) + " (" + std::to_string(table.entries.size()) + ")";
  }
  out << contents << "\n";

  for (const ResultTable& table : results.tables) {
    struct Row {
      std::string place, name, club;
      std::array<std::string, 4> scores;
      std::string total;
    };
    std::vector<Row> rows;
    Row head{"Place", "Name", "Club", {"R1", "R2", "R3", "R4"}, "Total"};
    // Place, name, club, the four scores at 3 to 6, and the total at 7.
    std::array<std::size_t, 8> width{};
    const auto measure = [&width](const Row& row) {
      width[0] = std::max(width[0], Width(row.place));
      width[1] = std::max(width[1], Width(row.name));
      width[2] = std::max(width[2], Width(row.club));
      for (std::size_t i = 0; i < 4; ++i) width[3 + i] = std::max(width[3 + i], Width(row.scores[i]));
      width[7] = std::max(width[7], Width(row.total));
    };
    // The head is measured like a row, so a column is never narrower than its label: places of one
    // digit still get the five columns of Place.
    measure(head);
    for (const ResultEntry& entry : table.entries) {
      const ParticipantRecord& r = entry.record;
      // Cleaned before measuring, because cleaning can change the width and the padding must fit
      // what is printed.
      Row row{std::to_string(entry.place), CleanUtf8(ResultName(r)), CleanUtf8(ResultClub(r)), {}, std::to_string(r.TotalScore())};
      for (int round = 1; round <= 4; ++round) row.scores[static_cast<std::size_t>(round - 1)] = std::to_string(r.Score(round));
      measure(row);
      rows.push_back(std::move(row));
    }
    const auto line = [&](const Row& row) {
      std::string text = Right(row.place, width[0]) + "  " + Left(row.name, width[1]) + "  " + Left(row.club, width[2]);
      for (std::size_t i = 0; i < 4; ++i) text += "  " + Right(row.scores[i], width[3 + i]);
      text += "  " + Right(row.total, width[7]);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    const std::string title = TableTitle(table);
    out << "\n" << title << "\n" << std::string(title.size(), '=') << "\n" << line(head) << "\n";
    for (const Row& row : rows) out << line(row) << "\n";
  }
}

}  // namespace participant
