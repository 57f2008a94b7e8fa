// The ranking of the published results.
#include "participant/results.h"

#include <algorithm>
#include <utility>

#include "text/cp437.h"
#include "text/text_fit.h"

namespace participant {
namespace {

// Indexed by category code, so the order must stay that of the codes; CategoryTitle checks the
// range before it reads here.
constexpr std::array<const char*, kCategoryCount> kCategoryTitles = {"Cadet", "Junior", "Ladies", "Men"};
constexpr std::array<const char*, kClassCount> kClassTitles = {"Barebow", "Limited", "Bowhunter", "Unlimited"};

// Highest total first; equal totals by the name key, which is unique in a sound
// fileblock (the full names, then the order given, settle any other case).
struct Candidate {
  // Points into the span given to RankResults, so a candidate is good only during that call; the
  // entries made from it copy the record.
  const ParticipantRecord* record;
  int total;
  std::string name_key;
};

}  // namespace

// Sorts the records into one list per category and class, then ranks each list that is not empty
// on its own.
Results RankResults(std::span<const ParticipantRecord> records) {
  // table[category][class] of candidates
  std::array<std::array<std::vector<Candidate>, kClassCount>, kCategoryCount> tables;
  Results results;
  for (const ParticipantRecord& record : records) {
    // Tested before the codes, so a record without a score is not counted as unclassified,
    // whatever its codes are.
    if (record.TotalScore() <= 0) continue;
    // Must come before the codes index the tables, which have no room for a larger value.
    if (record.Category() >= kCategoryCount || record.Class() >= kClassCount) {
      ++results.unclassified;
      continue;
    }
    tables[record.Category()][record.Class()].push_back(
        {&record, record.TotalScore(), ParticipantKey(record, kKeyLastName)});
  }
  for (std::uint8_t category = 0; category < kCategoryCount; ++category) {
    for (const std::uint8_t bow_class : kResultClassOrder) {
      std::vector<Candidate>& candidates = tables[category][bow_class];
      if (candidates.empty()) continue;
      std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.total != b.total) return a.total > b.total;
        if (a.name_key != b.name_key) return a.name_key < b.name_key;
        return std::make_pair(a.record->LastName(), a.record->FirstName()) <
               std::make_pair(b.record->LastName(), b.record->FirstName());
      });
      ResultTable table{category, bow_class, {}};
      // For totals 280, 270, 270, 250: index 1 differs from its neighbour and gets 2, index 2
      // copies that 2 from the last entry, index 3 gets 4.
      for (std::size_t i = 0; i < candidates.size(); ++i) {
        // A place is one more than the number of totals above it: 1, 2, 2, 4.
        const int place = i > 0 && candidates[i].total == candidates[i - 1].total ? table.entries.back().place
                                                                                  : static_cast<int>(i) + 1;
        table.entries.push_back({place, *candidates[i].record});
      }
      results.tables.push_back(std::move(table));
    }
  }
  return results;
}

std::string CategoryTitle(int category) {
  return category >= 0 && category < kCategoryCount ? kCategoryTitles[static_cast<std::size_t>(category)] : "";
}

std::string ClassTitle(int bow_class) {
  return bow_class >= 0 && bow_class < kClassCount ? kClassTitles[static_cast<std::size_t>(bow_class)] : "";
}

std::string TableTitle(const ResultTable& table) { return TableTitle(table.category, table.bow_class); }

std::string TableTitle(std::uint8_t category, std::uint8_t bow_class) {
  return CategoryTitle(category) + " " + ClassTitle(bow_class);
}

// One pass is enough because the entries stand highest total first, so equal totals are
// neighbours: 280, 270, 270 gives (280, 1), (270, 2). In another order a total could appear in
// more than one pair.
TableSummary SummaryOf(const ResultTable& table) {
  TableSummary summary{table.category, table.bow_class, static_cast<int>(table.entries.size()), {}, {}};
  for (const ResultEntry& entry : table.entries) {
    const int total = entry.record.TotalScore();
    if (summary.totals.empty() || summary.totals.back().first != total) summary.totals.push_back({total, 0});
    ++summary.totals.back().second;
    // Goes by place, not by the number of entries, so ties can give more than three leaders:
    // places 1, 2, 3, 3 give four.
    if (entry.place <= 3) summary.leaders.push_back(entry);
  }
  return summary;
}

// Keeps a reference to the results but works out the summaries once, here, so the results must
// outlive this object and stay unchanged while it is used.
HeldResults::HeldResults(const Results& results) : results_(results) {
  for (const ResultTable& table : results.tables) summaries_.push_back(SummaryOf(table));
}

bool HeldResults::Entries(std::size_t i, const std::function<void(const ResultEntry&)>& row) {
  for (const ResultEntry& entry : results_.tables[i].entries) row(entry);
  return true;
}

std::string ResultName(const ParticipantRecord& record) {
  const std::string last = text::InterchangeToUtf8(text::TrimRight(record.LastName()));
  const std::string first = text::InterchangeToUtf8(text::TrimRight(record.FirstName()));
  if (last.empty() || first.empty()) return last + first;
  return last + ", " + first;
}

std::string ResultClub(const ParticipantRecord& record) {
  return text::InterchangeToUtf8(text::TrimRight(record.HomeClub()));
}

}  // namespace participant
