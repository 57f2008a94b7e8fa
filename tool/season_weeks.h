// Reading the weeks of a season: each week is a club folder holding its own fileblock
// Arch, read as it stands and left as it was.
//
// First every folder is looked at: one that cannot be opened as a folder, and one that
// is a week already given (the same folder through another path or a link, or a folder
// whose Arch.DAT is that of a week before it), are refused, every one named. Then each
// week in turn: its club lock taken (refused while the club program or another
// archery-tool holds it), the fileblock opened read-only, its participants read in the
// Last Name index's order, the fileblock closed and the lock let go. A fileblock that
// does not open (none there, left unclean, a journal of Save mode holding changes not
// finished, files the user may not read) is refused with the week, for nothing may be
// replayed or repaired in a week's files here. The empty journal a Save-mode session
// leaves is no hindrance and stays.
//
// Contract: the record store started, no fileblock open, the current directory the one
// the folder names are relative to (it is the current directory again on return).
// Messages go to err, each naming its week as "week N (FOLDER)"; shown(i) gives the
// folder of week i + 1 as the user named it.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "participant/participant.h"

namespace tool {

struct SeasonWeeks {
  std::vector<std::vector<participant::ParticipantRecord>> participants;  // per week
  int skipped = 0;  // index entries naming no participant, told on err and left out
};

// False when any week is refused (all of them told on err).
bool ReadSeasonWeeks(const std::vector<std::string>& folders, const std::function<std::string(std::size_t)>& shown,
                     std::ostream& err, SeasonWeeks& weeks);

}  // namespace tool
