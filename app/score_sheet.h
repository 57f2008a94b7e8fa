// The score sheet: a block of seven lines for every participant with a total other
// than 0, in Total Score order (highest first), nine blocks to a 66-line page.
//
//   (2 empty lines, once)
//      LAST       FIRST
//      HOME CLUB
//      CATEGORY   CLASS
//      Score 1  Score2  Score3   Score4  Total
//      s1        s2        s3        s4    total
//   (2 empty lines; after every ninth block 3 more)
//
// The printer is tested after every record, printed or not. The list frame
// (print_frame.h) does the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/printer.h"
#include "club/participant.h"
#include "store/isam.h"

namespace app {

inline constexpr std::string_view kScoreSheetColumns = "Score 1  Score2  Score3   Score4  Total";
inline constexpr int kBlocksPerPage = 9;
inline constexpr int kBlockPageGap = 3;

// The seven lines of one participant's block.
std::vector<std::string> ScoreSheetBlock(const club::ParticipantRecord& record);

void PrintScoreSheet(Fileblock* fileblock, Printer& printer);

}  // namespace app
