// Key ranges: which keys lie between a low and a high key, and the first and last
// entries of a range.
//
// A key k is in the range when its first len(low) characters are not below the low key
// and its first len(high) characters are not above the high key, comparing unsigned
// bytes, a proper beginning of a string being below it. So every key that begins with
// the high key is in the range; the whole index is the range from "" to "\xFF".
//
// FindRangeEnds moves through the index with the Browser's steps (index_steps.h), so
// with a filter set it finds the first and last accepted entries.
#pragma once

#include <string>
#include <string_view>

#include "store/isam.h"

namespace browser {

inline constexpr std::string_view kTopKey = "\xFF";
// A RecordRef above every record's, to look for the last entry of a key.
inline constexpr RecordRef kTopRef = 0x0FFFFFFF;

bool InKeyRange(std::string_view key, std::string_view low, std::string_view high);

// The key padded with characters 0xFF to 30 characters: at or above every key that
// begins with it.
std::string PadToTop(std::string_view key);

// The first and last entries of the range: 0 found (low and high then hold their keys,
// first and last their refs), 1 the range holds no entry, 2 the record store failed.
int FindRangeEnds(Fileblock* fileblock, int key_number, std::string& low, std::string& high,
                  RecordRef& first, RecordRef& last);

}  // namespace browser
