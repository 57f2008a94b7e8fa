// Key transformations shared by the store's callers and its rebuild.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// A transformation under which ascending byte order of the results is the descending
// order of the inputs (texts of at most max_length characters); used for the Total
// Score index. Returns the empty string when text is longer than max_length.
std::string ReverseSortKey(std::string_view text, int max_length);
// The same into out (room for max_length bytes), without allocating: the length written.
std::size_t ReverseSortKeyInto(std::string_view text, int max_length, char* out);

// The index whose keys are stored through ReverseSortKey, and its maximum length: the
// Total Score index of the participant fileblock, whose key length this is. The rebuild
// and the replay's key check store index 2's keys so, as the callers that insert them do;
// the participant's key table takes its length from here.
inline constexpr int kReversedKeyIndex = 2;
inline constexpr int kReversedKeyLength = 5;

}  // namespace store
