// The club's name as the club sets it: a small UTF-8 text file beside the club's files
// (club.conf in the club's folder) holding the line
//
//   name = BRAMBLEWOOD FLETCHERS
//
// and, for the results of the shoot (F8 R, archery-tool results and serve alike), its
// title and date, which archery-tool shoot sets:
//
//   title = Autumn Shoot
//   date = 18 October 2026
//
// Blanks around the name and around "=" do not count; a byte order mark at the start,
// CR line ends, empty lines, lines starting with "#" and lines of other settings are
// allowed; the first name line counts. Without the file, or without a name line, there
// is no name and each program shows its usual text.
//
// Two readers for two uses. The results page takes any name that is clean UTF-8
// (ReadClubName; anything else counts as none). The interactive program's header line
// and title also need every character in code page 437 and at most kClubNameMax of
// them, so that the name fits the title's box (ReadScreenClubName, which says what is
// wrong with a name line that cannot serve, with its line number). archery-tool
// club-name writes the name line (WriteClubName) and takes it out (RemoveClubName),
// keeping every other line of the file; the file is replaced whole by a rename, so a
// reader never sees half of it. Reading never changes the file. Plain functions over
// the file system; not thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "participant/results_writers.h"

namespace participant {

inline constexpr std::string_view kClubNameFile = "club.conf";
inline constexpr std::size_t kClubNameMax = 33;

// The name in the file's contents (UTF-8), if there is one; the first name line counts.
std::optional<std::string> ParseClubName(std::string_view contents);

// The name from kClubNameFile in folder (the current directory when empty). A file
// larger than 64 KiB, or one that cannot be read, counts as none.
std::optional<std::string> ReadClubName(const std::string& folder = "");

// The folder of a fileblock name: "Arch" -> "" (the current directory),
// "/clubs/kingston/Arch" -> "/clubs/kingston".
std::string ClubFolder(std::string_view fileblock_name);

// A name as the screen can show it (UTF-8, blanks around it dropped): true with its code
// page 437 form, or false with the reason, e.g. "the name is longer than 33 characters".
bool CheckClubName(std::string_view utf8, std::string& cp437, std::string& error);

struct ClubName {
  enum class Outcome { kNone, kSet, kBad };
  Outcome outcome = Outcome::kNone;  // kNone: no file, or no name line in it
  std::string utf8;                  // kSet: the name
  std::string cp437;                 // kSet: the name as the screen shows it
  std::string error;                 // kBad: the file, and what is wrong with it
};

ClubName ReadScreenClubName(const std::string& folder = "");

// Sets the name line (replacing the first one, or adding one) after CheckClubName; false
// with the reason, the file then as it was.
bool WriteClubName(const std::string& folder, std::string_view utf8, std::string& error);

// Takes the name line out; the file goes when nothing else is left in it. True when no
// name is set afterwards.
bool RemoveClubName(const std::string& folder, std::string& error);

// ---- Any setting of the file, and the shoot's title and date ----

inline constexpr std::string_view kTitleKey = "title";
inline constexpr std::string_view kDateKey = "date";
inline constexpr std::size_t kShootTextMax = 80;

// The value of the first line of key when it is clean UTF-8 and not empty.
std::optional<std::string> ParseClubSetting(std::string_view contents, std::string_view key);

// The setting of key in the file in folder (ParseClubSetting); none when the file cannot
// be read.
std::optional<std::string> ReadClubSetting(const std::string& folder, std::string_view key);

// The heading of the results from the file in folder: the club's name (none: no club
// line), the title ("Results" when none is set) and the date (today's, YYYY-MM-DD, when
// none is set). A file that cannot be read counts as none.
ResultsHeading ReadResultsHeading(const std::string& folder = "");

// A title or a date as the file may keep it (blanks around it dropped): not empty, clean
// UTF-8 without control characters, at most kShootTextMax characters; else false with
// the reason.
bool CheckShootText(std::string_view utf8, std::string& error);

// Sets the first line of key (or adds one) to value, or takes it out, keeping every
// other line; the file goes when nothing is left in it. The caller checks the value.
// False with the reason, the file then as it was.
bool WriteClubSetting(const std::string& folder, std::string_view key, std::string_view value,
                      std::string& error);
bool RemoveClubSetting(const std::string& folder, std::string_view key, std::string& error);

}  // namespace participant
