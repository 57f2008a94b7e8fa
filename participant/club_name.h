// The club's name, kept in a small text file beside the club's files so that both
// programs can show it: the interactive program on its header line and its title,
// archery-tool club-name sets it.
//
// The file is club-name.txt in the folder of the fileblock, UTF-8, holding one line
//
//   name = BRAMBLEWOOD FLETCHERS
//
// Blank lines and lines whose first non-blank character is '#' are passed over, and so
// is a byte-order mark at the start. Blanks around '=' and the name do not count; the
// name runs to the end of its line. A name is 1 to kClubNameMax characters, each with a
// code page 437 form and none a control character, so that it fits the title's box.
//
// Reading never changes the file; a file that breaks these rules is reported with its
// line and what is wrong, and the programs then show their own texts. Writing replaces
// the file whole (a new file renamed over the old one), so a reader never sees half a
// name. Not thread-safe; plain functions over the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace participant {

inline constexpr std::size_t kClubNameMax = 33;
inline constexpr std::string_view kClubNameFile = "club-name.txt";

// The file's path for a fileblock name ("Arch" -> "club-name.txt",
// "/clubs/kingston/Arch" -> "/clubs/kingston/club-name.txt").
std::string ClubNamePath(std::string_view fileblock_name);

// A name as given (UTF-8, blanks around it dropped): true with its code page 437 form,
// or false with the reason, e.g. "the name is longer than 33 characters".
bool CheckClubName(std::string_view utf8, std::string& cp437, std::string& error);

// The file's text as the name's UTF-8 form: true with the name, or false with the
// reason and its line ("line 3: ...").
bool ParseClubNameFile(std::string_view contents, std::string& utf8, std::string& error);

// The file's text for a name (its one line and a line end).
std::string ClubNameFileText(std::string_view utf8);

struct ClubName {
  enum class Outcome { kNone, kSet, kBad };
  Outcome outcome = Outcome::kNone;  // kNone: no file
  std::string utf8;                  // kSet: the name
  std::string cp437;                 // kSet: the name as the screen shows it
  std::string error;                 // kBad: the file and what is wrong with it
};

ClubName ReadClubName(std::string_view fileblock_name);

// Checks the name and writes the file; false with the reason (the old file is then as
// it was).
bool WriteClubName(std::string_view fileblock_name, std::string_view utf8, std::string& error);

// Removes the file; true when none is left.
bool RemoveClubName(std::string_view fileblock_name, std::string& error);

}  // namespace participant
