/*
 * Binds each main-menu command to the function that carries it out.
 */
#include "app/standard_commands.h"

#include "app/change_commands.h"
#include "app/lookup_commands.h"
#include "app/open_fileblock.h"
#include "app/participant_filter.h"
#include "app/print_command.h"
#include "app/printer.h"

namespace app {

MainMenuCommands StandardCommands() {
  MainMenuCommands commands;
  // The fileblock is looked up when the command runs, not when it is bound, so the commands can be
  // bound before the fileblock is opened.
  commands.add = [] { AddParticipant(Club().fileblock); };
  commands.modify = [] { ModifyParticipant(Club().fileblock); };
  commands.remove = [] { DeleteParticipant(Club().fileblock); };
  commands.search = [] { SearchParticipant(Club().fileblock); };
  commands.next_key = [] { NextKeyOrder(); };
  commands.filter = [] { FilterCommand(); };
  commands.status = [] { ShowStatus(Club().fileblock); };
  commands.filtering_off = [] { SetFiltering(false); };
  commands.print = [] {
    // Made anew for each Print command and destroyed when the menu returns.
    FilePrinter printer;  // PRN in the club's folder
    PrintMenu(Club().fileblock, printer);
  };
  return commands;
}

}  // namespace app
