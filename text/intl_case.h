// Upper and lower case over code page 437, accented letters included.
//
// Contract: pure functions over single bytes (and byte strings holding code page 437
// text); no state, no allocation beyond the returned string. Used by the picture
// language for case forcing and by the application for its keys.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// a–z become A–Z; accented lower-case letters become their upper-case form, or the
// plain capital where code page 437 has no accented capital (é → É, but è → E).
// Every other byte is returned unchanged.
std::uint8_t UpCaseIntl(std::uint8_t c);

// A–Z become a–z; the eight accented capitals of code page 437 become their small
// letters. Every other byte is returned unchanged.
std::uint8_t LoCaseIntl(std::uint8_t c);

// UpCaseIntl applied to every byte of text.
std::string StUpCaseIntl(std::string_view text);

}  // namespace text
