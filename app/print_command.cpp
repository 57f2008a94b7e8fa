/*
 * Turns one or two menu answers into at most one printed list and then returns. The first answer
 * picks a group: cadets print at once, while the other groups ask a second menu whose answer
 * selects an entry of kScoreLists or one of the label and score sheet printers.
 */
#include "app/print_command.h"

#include "app/dialogue.h"
#include "app/mailing_labels.h"
#include "app/score_list.h"
#include "app/score_sheet.h"

namespace app {
namespace {

// Indexes into kScoreLists.
enum ScoreListIndex : int {
  // Counted from 0 in the order of kScoreLists: kMenLimited is 6 and kMenBowhunter 9. Moving a
  // name here without moving its table entry prints another list.
  kCadets,
  kLadiesLimited,
  kLadiesUnlimited,
  kJuniorsLimited,
  kJuniorsUnlimited,
  kJuniorsBarebow,
  kMenLimited,
  kMenUnlimited,
  kMenBarebow,
  kMenBowhunter,
};

void Print(Fileblock* fileblock, Printer& printer, int list) {
  PrintScoreList(fileblock, printer, kScoreLists[static_cast<std::size_t>(list)]);
}

}  // namespace

void PrintMenu(Fileblock* fileblock, Printer& printer) {
  // A letter offered without a case of its own, such as E here, falls to default and so prints
  // nothing.
  switch (AskChar("CLJMAE", kPrintMenuPrompt)) {
    case 'C': Print(fileblock, printer, kCadets); break;
    case 'L':
      switch (AskChar("LUA", kLadiesMenuPrompt)) {
        case 'L': Print(fileblock, printer, kLadiesLimited); break;
        case 'U': Print(fileblock, printer, kLadiesUnlimited); break;
        default: break;
      }
      break;
    case 'J':
      switch (AskChar("LUBA", kJuniorsMenuPrompt)) {
        case 'L': Print(fileblock, printer, kJuniorsLimited); break;
        case 'U': Print(fileblock, printer, kJuniorsUnlimited); break;
        case 'B': Print(fileblock, printer, kJuniorsBarebow); break;
        default: break;
      }
      break;
    case 'M':
      switch (AskChar("LUBHA", kMensMenuPrompt)) {
        case 'L': Print(fileblock, printer, kMenLimited); break;
        case 'U': Print(fileblock, printer, kMenUnlimited); break;
        case 'B': Print(fileblock, printer, kMenBarebow); break;
        case 'H': Print(fileblock, printer, kMenBowhunter); break;
        default: break;
      }
      break;
    case 'A':
      // Here A is a list of its own; unlike in the other submenus, E is the way out.
      switch (AskChar("ACSE", kMailingMenuPrompt)) {
        case 'A': PrintNonMemberLabels(fileblock, printer); break;
        case 'C': PrintMemberLabels(fileblock, printer); break;
        case 'S': PrintScoreSheet(fileblock, printer); break;
        default: break;
      }
      break;
    default: break;
  }
}

}  // namespace app
