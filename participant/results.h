// The results of a shoot as they are published: every category and class that has a
// participant with a total above 0, each ranked, highest total first.
//
// Tables come in the order of the codes: categories CADET, JUNIOR, LADIES, MEN, and
// within each the classes as the form offers them, BAREBOW, LIMITED, BOWHUNTER,
// UNLIMITED. Equal totals share a place and the next place skips as many (1, 2, 2, 4);
// within a total, participants stand in name order (the Last Name index's order).
// Participants with a total of 0 or below are left out; so are records whose category
// or class code has no name (a damaged record), which are counted instead.
//
// The printed score lists (printed_lists.h) rank differently: they number entrants one
// by one and cover ten of the sixteen tables. Nothing here touches the screen or the
// fileblock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "participant/participant.h"

namespace participant {

struct ResultEntry {
  int place = 0;
  ParticipantRecord record;
};

struct ResultTable {
  std::uint8_t category = 0;   // GenderCategory
  std::uint8_t bow_class = 0;  // BowClass
  std::vector<ResultEntry> entries;
};

struct Results {
  std::vector<ResultTable> tables;  // only those with an entry, in the order above
  int unclassified = 0;             // scored records left out for a category or class without a name
};

// The order of the classes within a category.
inline constexpr std::array<std::uint8_t, 4> kResultClassOrder = {0, 1, 2, 3};

Results RankResults(std::span<const ParticipantRecord> records);

// What a table's picture and heading need before its rows, so that a writer can take the
// rows one at a time from elsewhere (the club program reads them from the fileblock):
// the table, its size, how many participants have each total, and its medal places.
struct TableSummary {
  std::uint8_t category = 0;
  std::uint8_t bow_class = 0;
  int count = 0;
  std::vector<std::pair<int, int>> totals;  // (total, participants with it), highest first
  std::vector<ResultEntry> leaders;         // the entries of places 1 to 3, in table order
};
TableSummary SummaryOf(const ResultTable& table);

// Ranked tables given to a page writer a table at a time: their summaries first (the
// contents line names them all), then each table's entries in its order.
class ResultsSource {
 public:
  virtual ~ResultsSource() = default;
  virtual const std::vector<TableSummary>& Tables() const = 0;
  // Calls row for every entry of table i in its order; false: the entries could not all
  // be had (the writer stops).
  virtual bool Entries(std::size_t i, const std::function<void(const ResultEntry&)>& row) = 0;
};
// Results held in memory as a source.
class HeldResults : public ResultsSource {
 public:
  explicit HeldResults(const Results& results);
  const std::vector<TableSummary>& Tables() const override { return summaries_; }
  bool Entries(std::size_t i, const std::function<void(const ResultEntry&)>& row) override;

 private:
  const Results& results_;
  std::vector<TableSummary> summaries_;
};

// Words for readers: "Cadet", "Junior", "Ladies", "Men"; "Barebow", "Limited",
// "Bowhunter", "Unlimited"; "Cadet Barebow" for a table. Empty for a code without a name.
std::string CategoryTitle(int category);
std::string ClassTitle(int bow_class);
std::string TableTitle(const ResultTable& table);
std::string TableTitle(std::uint8_t category, std::uint8_t bow_class);

// "LAST, FIRST" in UTF-8 (either part alone when the other is empty).
std::string ResultName(const ParticipantRecord& record);
// The home club in UTF-8.
std::string ResultClub(const ParticipantRecord& record);

}  // namespace participant
