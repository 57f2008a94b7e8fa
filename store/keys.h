// Key transformations shared by the store's callers and its rebuild.
#pragma once

#include <string>
#include <string_view>

namespace store {

// A transformation under which ascending byte order of the results is the descending
// order of the inputs (texts of at most max_length characters); used for the Total
// Score index. Returns the empty string when text is longer than max_length.
std::string ReverseSortKey(std::string_view text, int max_length);

}  // namespace store
