// The club's name as the club sets it: a small UTF-8 text file beside the club's files
// holding one line
//
//   name = BRAMBLEWOOD FLETCHERS
//
// Blanks around the name and around "=" do not count; a byte order mark at the start,
// CR line ends, empty lines and lines starting with "#" are allowed. Without the file,
// or without a usable name line (the name empty, not UTF-8, or holding control
// characters), there is no name and each program shows its usual text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace participant {

inline constexpr std::string_view kClubNameFile = "club.conf";

// The name in the file's contents (UTF-8), if there is one; the first name line counts.
std::optional<std::string> ParseClubName(std::string_view contents);

// The name from kClubNameFile in folder (the current directory when empty). A file
// larger than 64 KiB, or one that cannot be read, counts as none.
std::optional<std::string> ReadClubName(const std::string& folder = "");

}  // namespace participant
