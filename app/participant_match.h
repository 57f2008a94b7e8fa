// Matching participants against an example: the search by example (F4) and the
// Browser filter (F6) fill a participant record with patterns, and a record matches
// when each of its compared fields begins with the pattern of the same field, letters
// compared without regard to case (code page 437, accented letters included). An empty
// pattern matches everything. The category and class of an example always name a value,
// so an example always selects one category and one class.
//
// Pure functions; no state.
#pragma once

#include <string_view>

#include "club/participant.h"

namespace app {

// True when pattern is empty, or when text, upper-cased, begins with the upper-cased
// pattern.
bool StartsWithIgnoringCase(std::string_view pattern, std::string_view text);

// The search: false unless the record is live (status 0); then every pattern of last
// name, first name, address, city, province, postal code, telephone, category name,
// class name and company must match. Home club, sponsored and the scores are not
// compared.
bool MatchesSearchForm(const club::ParticipantRecord& example, const club::ParticipantRecord& record);

// The filter: the fields of the search and the home club. Sponsored and the scores are
// not compared; neither is the status (the index lists live records).
bool PassesFilter(const club::ParticipantRecord& filter, const club::ParticipantRecord& record);

}  // namespace app
