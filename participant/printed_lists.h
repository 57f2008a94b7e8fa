// The printed lists as lines: the ranked score lists of one category and class, the
// score sheet and the two sets of mailing labels, made from participant records in the
// order of one index. Both programs print through this: the club program's F8 menu
// (which adds the printer, its tests and the operator's questions) and archery-tool's
// print command (which writes the lines to a file).
//
// A ListMaker is one list being made: the index its records come in, its heading lines,
// and a function fed every record of that index in order, which returns the lines the
// record gets and whether the printer is tested after it. The function keeps the list's
// counters (rank, blocks on the page), so a maker serves one list once.
//
// Lines are code page 437 bytes without line ends. Nothing here touches the screen or
// the fileblock.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"

namespace participant {

// n blanks, but at least one.
std::string BlankRun(int n);

// A score right-aligned in 5 characters.
std::string ScoreText(int score);

// What one record adds to a list.
struct ListRecordLines {
  std::vector<std::string> lines;
  bool test_printer = false;  // the printer is tested after these lines
};

struct ListMaker {
  int key_number = kKeyLastName;     // the index walked, first entry to last
  std::vector<std::string> heading;  // lines printed before the first record
  std::function<ListRecordLines(const ParticipantRecord& record)> record;
};

// ---- Score lists ----
//
// The ranked score list of one category and one bow class, in Total Score order.
//
//   <indent blanks>HEADING
//   (2 empty lines)
//   First Name      Last Name          Score1 Score2 Score3 Score4 Total Score
//   (2 empty lines)
//    1. FIRST           LAST           sc 1  sc 2  sc 3  sc 4       TOTAL
//   ...
//   10. ...
//
// A participant is listed when the category and class names equal the ones given
// (names of the code tables, trailing blanks included) and the total is not 0. Ranks
// count printed lines: equal totals get consecutive ranks in index order. The printer
// is tested after each printed line only.

struct ScoreListChoice {
  std::string_view category;  // a GenderCategory name
  std::string_view heading;
  int indent;                  // (80 - length of the heading) div 2
  std::string_view bow_class;  // a BowClass name
};

// The lists of the print menu, in its order: cadets; ladies limited, unlimited;
// juniors limited, unlimited, barebow; men limited, unlimited, barebow, bowhunter.
inline constexpr std::array<ScoreListChoice, 10> kScoreLists = {{
    {"CADET ", "CADET SCORES", 34, "LIMITED  "},
    {"LADIES", "LADIES LIMITED SCORES", 29, "LIMITED  "},
    {"LADIES", "LADIES UNLIMITED SCORES", 28, "UNLIMITED"},
    {"JUNIOR", "JUNIOR LIMITED SCORES", 29, "LIMITED  "},
    {"JUNIOR", "JUNIOR UNLIMITED SCORES", 28, "UNLIMITED"},
    {"JUNIOR", "JUNIOR BAREBOW SCORES", 29, "BAREBOW  "},
    {"MEN   ", "MENS LIMITED SCORES", 30, "LIMITED  "},
    {"MEN   ", "MENS UNLIMITED SCORES", 29, "UNLIMITED"},
    {"MEN   ", "MENS BAREBOW SCORES", 30, "BAREBOW  "},
    {"MEN   ", "MENS BOWHUNTER UNLIMITED SCORES", 24, "BOWHUNTER"},
}};

inline constexpr std::string_view kScoreColumns =
    "First Name      Last Name          Score1 Score2 Score3 Score4 Total Score";

// The printed line of one participant at a rank.
std::string ScoreListLine(int rank, std::string_view first_name, std::string_view last_name,
                          const std::array<int, 4>& scores, int total);

ListMaker ScoreListMaker(const ScoreListChoice& choice);

// ---- Score sheet ----
//
// A block of seven lines for every participant with a total other than 0, in Total
// Score order, nine blocks to a 66-line page.
//
//   (2 empty lines, once)
//      LAST       FIRST
//      HOME CLUB
//      CATEGORY   CLASS
//      Score 1  Score2  Score3   Score4  Total
//      s1        s2        s3        s4    total
//   (2 empty lines; after every ninth block 3 more)
//
// The printer is tested after every record, printed or not.

inline constexpr std::string_view kScoreSheetColumns = "Score 1  Score2  Score3   Score4  Total";
inline constexpr int kBlocksPerPage = 9;
inline constexpr int kBlockPageGap = 3;

// The seven lines of one participant's block.
std::vector<std::string> ScoreSheetBlock(const ParticipantRecord& record);

ListMaker ScoreSheetMaker();

// ---- Mailing labels ----
//
// Mailing labels, in Last Name order: for the members of the club (home club exactly
// "BRAMBLEWOOD FLETCHERS", letter case included) and for everybody else. Six lines a
// label, ten labels to a 66-line page.
//
//   (2 empty lines, once)
//      LAST NAME  FIRST NAME        members: 7 blanks between the names;
//      ADDRESS                      others: the last name in a column of 15
//      CITY                         (at least one blank after it)
//      PROV    POSTAL
//   (2 empty lines; after every tenth label 6 more)
//
// The non-member list tests the printer after every record, labelled or not; the
// member list after each label only.

inline constexpr std::string_view kClubName = "BRAMBLEWOOD FLETCHERS";
inline constexpr int kLabelsPerPage = 10;
inline constexpr int kLabelPageGap = 6;

bool IsClubMember(const ParticipantRecord& record);

// The six lines of a label.
std::vector<std::string> MemberLabel(const ParticipantRecord& record);
std::vector<std::string> NonMemberLabel(const ParticipantRecord& record);

ListMaker NonMemberLabelsMaker();
ListMaker MemberLabelsMaker();

// ---- The lists by their menu letters ----
//
// Every list is named by the letters typed in the print menu to reach it: C (cadets),
// LL LU (ladies), JL JU JB (juniors), ML MU MB MH (men), AA (labels of non-members),
// AC (labels of members), AS (score sheet).

// The thirteen letter sequences in the menu's order.
const std::array<std::string_view, 13>& ListLetters();

// The list the letters name (either case); nothing for letters that name no list.
std::optional<ListMaker> ListForLetters(std::string_view letters);

}  // namespace participant
