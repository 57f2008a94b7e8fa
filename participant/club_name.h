// The club's name as the club sets it, and the shoot's title and date: settings of
// club.conf beside the club's files (club_config.h), UTF-8, for example
//
//   name = BRAMBLEWOOD FLETCHERS
//   title = Autumn Shoot
//   date = 18 October 2026
//
// The interactive program shows the name on its header line and its title, in code page
// 437, so a name must have every character there and at most kClubNameMax of them to
// fit the title's box (CheckClubName). The title and date head the results of the shoot
// (F8 R, archery-tool results and serve alike), which archery-tool shoot sets
// (CheckShootText). Every use reads them the same way, through ReadClubConfig: the
// program's screen, its results page, archery-tool results, serve and club-name, so that
// a value one of them refuses no other one takes. archery-tool club-name writes the name
// line (WriteClubName) and takes it out (RemoveClubName), keeping every other line of the
// file. Plain functions over the file system; not thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "participant/results_writers.h"

namespace participant {

inline constexpr std::size_t kClubNameMax = 33;
inline constexpr std::string_view kNameKey = "name";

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
  std::string error;                 // kBad: the file or its line, and what is wrong with it
};

// The name from club.conf in folder (the current directory when empty).
ClubName ReadClubName(const std::string& folder = "");

// Sets the name line (replacing the first one, or adding one) after CheckClubName; false
// with the reason, the file then as it was.
bool WriteClubName(const std::string& folder, std::string_view utf8, std::string& error);

// Takes the name line out; the file goes when nothing else is left in it. True when no
// name is set afterwards.
bool RemoveClubName(const std::string& folder, std::string& error);

// ---- The shoot's title and date ----

inline constexpr std::string_view kTitleKey = "title";
inline constexpr std::string_view kDateKey = "date";
inline constexpr std::size_t kShootTextMax = 80;

// A title or a date as the file may keep it (blanks around it dropped): not empty, clean
// UTF-8 without control characters, at most kShootTextMax characters; else false with
// the reason.
bool CheckShootText(std::string_view utf8, std::string& error);

// The heading of the results from the file in folder: the club's name (none: no club
// line, also when the name is refused), the title ("Results" when none is set) and the
// date (today's, YYYY-MM-DD, when none is set). A file that cannot be read counts as none.
ResultsHeading ReadResultsHeading(const std::string& folder = "");

}  // namespace participant
