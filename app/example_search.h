// Which participant a search by example (F4) lands on: the first one, in the order the
// search walks the Class index from the first entry of the example's class (wrapping
// at the end, once round), that matches the example (MatchesSearchForm) and, while the
// Browser filters, passes the filter (PassesFilter).
//
// The Class index lists equal keys by RecordRef, so the first match of that walk is
// the match with the smallest Class key, then RecordRef; with a class chosen every
// match has the example's class, and it is the match with the smallest RecordRef.
// FindFirstMatch finds it from index ranges instead of reading every record of the
// index: each field the example or the filter constrains through an index gives a range
// of that index holding every participant that can match (a last-name prefix in the
// Last Name index, a city prefix in the City index, the filter's club prefix in the
// Home Club index, the class, unless it is "any", in the Class index). The ranges are
// stepped through side by side and the first to end is taken; only its participants'
// records are read, in RecordRef order, up to the first match (with the class "any",
// all of them). An example that constrains no index is the walk itself. A prefix matches without regard to case, so
// its range is every run of keys that begin with one of its spellings in either case
// (accented letters included): each run is stepped through, and from a key that does
// not begin with a spelling the scan leaps to the next spelling after it
// (NextSpelling). FindByWalk is the walk itself, kept to show that both agree.
//
// Both agree on every fileblock whose indexes hold the keys of its records; an index
// left out of step by a change that failed part-way (Rebuild mends it) can make them
// differ.
//
// Store calls go through the retry protocol (retry_protocol.h); the fileblock must be the
// open participant fileblock, and index positions other than the result's are left
// wherever the steps left them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"
#include "store/isam.h"

namespace app {

struct SearchResult {
  enum class Outcome {
    kFound,
    kNotFound,  // no participant matches
    kStopped,   // a store call failed, or the operator gave up at a lock question
  };
  Outcome outcome = Outcome::kNotFound;
  RecordRef ref = 0;
  participant::ParticipantRecord record;  // kFound: the participant found
};

// The example, and the filter's patterns while filtering (nullptr: no filter).
SearchResult FindFirstMatch(Fileblock* fileblock, const participant::ParticipantRecord& example,
                            const participant::ParticipantRecord* filter);
SearchResult FindByWalk(Fileblock* fileblock, const participant::ParticipantRecord& example,
                        const participant::ParticipantRecord* filter);

// A spelling of a pattern is a string s of its length with StUpCaseIntl(s) ==
// StUpCaseIntl(pattern). The smallest spelling that sorts after key (bytes unsigned, a
// proper beginning first), which every key after `key` that begins with a spelling
// begins with or after; nothing when none sorts after it. From "" it is the smallest
// spelling of all.
std::optional<std::string> NextSpelling(std::string_view pattern, std::string_view key);

}  // namespace app
