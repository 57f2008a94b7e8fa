// F8 Print: the chain of one-letter menus on the message line that picks a list and
// prints it (score_list.h, score_sheet.h, mailing_labels.h). Each menu takes only its
// listed letters (either case) and ignores every other key; E)xit and A)bort print
// nothing.
//
//   first menu   C cadets (limited)  L ladies…  J juniors…  M men…  A mailing…  E
//   ladies       L limited  U unlimited  A
//   juniors      L limited  U unlimited  B barebow  A
//   men          L limited  U unlimited  B barebow  H bowhunter  A
//   mailing      A labels of non-members  C labels of members  S score sheet  E
//
// The fileblock must be open; the printer is opened and closed by the list.
#pragma once

#include <string_view>

#include "app/printer.h"
#include "store/isam.h"

namespace app {

inline constexpr std::string_view kPrintMenuPrompt =
    "Sort by   C)adet   L)adies   J)uniors   M)en   M(A)iling List  E)xit";
inline constexpr std::string_view kLadiesMenuPrompt =
    "Sort by  Ladies   L)imited  or  U)nlimited  or  A)bort";
inline constexpr std::string_view kJuniorsMenuPrompt =
    "Sort by Juniors  L)imited  or  U)nlimited  or  B)areBow  or  A)bort";
inline constexpr std::string_view kMensMenuPrompt =
    "Sort by Mens   L)imited, U)nlimited, B)areBow, Bow(H)unter UnLimited, A)bort";
inline constexpr std::string_view kMailingMenuPrompt = "Sort by   A)ll, C)lub, S)aa, E)xit";

void PrintMenu(Fileblock* fileblock, Printer& printer);

}  // namespace app
