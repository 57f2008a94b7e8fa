// The ranked score list of one category and one bow class, printed in Total Score
// order (highest first), and the ten lists the print menu offers.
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
// is tested after each printed line only. The list frame (print_frame.h) does the rest.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/printer.h"
#include "store/isam.h"

namespace app {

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

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class);
void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice);

}  // namespace app
