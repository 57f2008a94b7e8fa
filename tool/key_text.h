// Index entries of the participant fileblock in words, for dump and check.
#pragma once

#include <string>
#include <string_view>

namespace tool {

// "Last Name", "Total Score", "City", "Class", "Home Club"; "" for another number.
std::string_view IndexName(int key_number);

// A stored key as a reader can take it: in double quotes, code page 437 shown in UTF-8,
// control characters as \xHH. A key of index 2 is shown by the total text it was made
// from (total "  123") when it decodes exactly, else in hexadecimal.
std::string ReadableKey(int key_number, std::string_view stored);

}  // namespace tool
