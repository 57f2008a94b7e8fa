/*
 * Compares a record with an example through one shared chain of prefix tests, to which each of the
 * two public matchers adds a single condition: live status for the search, home club for the
 * filter. A field added to the chain therefore affects both. Nothing is kept between calls, and
 * the first field that fails ends the comparison.
 */
#include "app/participant_match.h"

#include <string>

#include "text/intl_case.h"

namespace app {
namespace {

// The fields both the search and the filter compare.
bool SearchFieldsMatch(const club::ParticipantRecord& example, const club::ParticipantRecord& record) {
  // The example goes first in each call. Swapped, "SM" would no longer find "SMITH", because the
  // longer text would be taken as the pattern.
  return StartsWithIgnoringCase(example.LastName(), record.LastName()) &&
         StartsWithIgnoringCase(example.FirstName(), record.FirstName()) &&
         StartsWithIgnoringCase(example.Address(), record.Address()) &&
         StartsWithIgnoringCase(example.City(), record.City()) &&
         StartsWithIgnoringCase(example.Province(), record.Province()) &&
         StartsWithIgnoringCase(example.PostalCode(), record.PostalCode()) &&
         StartsWithIgnoringCase(example.Telephone(), record.Telephone()) &&
         StartsWithIgnoringCase(club::CategoryName(example.Category()), club::CategoryName(record.Category())) &&
         StartsWithIgnoringCase(club::ClassName(example.Class()), club::ClassName(record.Class())) &&
         StartsWithIgnoringCase(example.Company(), record.Company());
}

}  // namespace

bool StartsWithIgnoringCase(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return true;
  // Blanks count as well, so "AB " does not match "AB".
  if (pattern.size() > text.size()) return false;
  return text::StUpCaseIntl(text.substr(0, pattern.size())) == text::StUpCaseIntl(pattern);
}

bool MatchesSearchForm(const club::ParticipantRecord& example, const club::ParticipantRecord& record) {
  return record.Status() == 0 && SearchFieldsMatch(example, record);
}

bool PassesFilter(const club::ParticipantRecord& filter, const club::ParticipantRecord& record) {
  return SearchFieldsMatch(filter, record) && StartsWithIgnoringCase(filter.HomeClub(), record.HomeClub());
}

}  // namespace app
