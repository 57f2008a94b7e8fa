/*
 * Repeats one pass until the program is to end: paint the header and menu lines, let Browse run,
 * turn an empty or failed result into a notice, a question or an abort, then dispatch the command.
 * The command number travels in State().browser_command, which is zeroed before Browse, and
 * Dispatch may zero it again to cancel a Quit. MainList carries the cursor row and sideways offset
 * from pass to pass.
 */
#include "app/command_loop.h"

#include <string>

#include "app/app_state.h"
#include "app/browser_rows.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/main_menu.h"
#include "app/open_fileblock.h"
#include "app/rebuild_command.h"
#include "app/screen_layout.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "club/participant.h"
#include "store/isam.h"

namespace app {
namespace {

constexpr std::string_view kWholeIndexLow = "";
constexpr std::string_view kWholeIndexHigh = "\xFF";

// Browse's variables that the loop keeps from one pass to the next.
struct MainList {
  std::int16_t current_row = 0;
  std::uint16_t offset = 0;
  std::uint16_t record_length = club::kParticipantSize;
};

void Run(const std::function<void()>& command) {
  // Calling an empty std::function would throw, and a menu key may have no command behind it.
  if (command) command();
}

std::int16_t BrowseMainList(MainList& list) {
  AppState& state = State();
  state.browser_command = 0;
  const std::int16_t result = browser::Browse(
      Club().fileblock, false, state.key_number, kWholeIndexLow, kWholeIndexHigh, kFirstListRow,
      kListRows, list.current_row, list.offset, state.current_record.Bytes(), list.record_length,
      state.current_ref, state.current_key, state.browser_command, {}, BuildBrowserRow,
      PaintBrowserRow);
  ShowMessageLine("");
  return result;
}

// Carries out the command the Browser returned; false when the program must end.
bool Dispatch(const MainMenuCommands& commands, MainList& list) {
  AppState& state = State();
  switch (state.browser_command) {
    case kCommandModify: Run(commands.modify); break;
    case kCommandAdd:
      Run(commands.add);
      // With the cursor on row 5, Add brings the current entry to row 1; Search leaves current_row
      // alone, so its find appears on row 5.
      list.current_row = 0;
      break;
    case kCommandDelete: Run(commands.remove); break;
    case kCommandSearch: Run(commands.search); break;
    case kCommandNextKey: Run(commands.next_key); break;
    case kCommandFilter:
      Run(commands.filter);
      list.current_row = 0;
      break;
    case kCommandPrint: Run(commands.print); break;
    case kCommandStatus: Run(commands.status); break;
    case kCommandRebuild: return RebuildCommand();
    case kCommandQuit:
      // No clears the number, so the loop's closing test fails and the list comes back; Yes leaves
      // kCommandQuit standing.
      if (!AskYesNo("Quit program?", 'N')) state.browser_command = 0;
      break;
    default: break;
  }
  return true;
}

}  // namespace

LoopEnd RunCommandLoop(const MainMenuCommands& commands) {
  MainList list;
  AppState& state = State();
  do {
    ResetRowCache();
    ShowHeaderLine(" Main Menu ");
    ShowMessageLine(kMenuLine);
    const std::int16_t result = BrowseMainList(list);
    if (result == browser::kBrowseEmpty) {
      if (browser::BrowserFiltering()) {
        ShowNotice("No records found matching current filter. Filtering disabled.", true, true);
        if (commands.filtering_off) {
          commands.filtering_off();
        } else {
          browser::ClearBrowserFilter();
        }
      } else {
        // No does not end the program yet: Dispatch still asks the Quit question, and a No there
        // leads back to this one.
        state.browser_command =
            AskYesNo("There are no records. Add one?", 'Y') ? kCommandAdd : kCommandQuit;
      }
    } else if (result == browser::kBrowseFailed) {
      // Copied at once, so that the notice reports the code Browse left, whatever happens during
      // the message.
      const int error = IsamError;
      ShowTimedMessage("Disk error, aborting.", 2000);
      ShowIsamError(error);
      return LoopEnd::kAbort;
    }
    if (!Dispatch(commands, list)) return LoopEnd::kAbort;
  } while (state.browser_command != kCommandQuit);
  return LoopEnd::kQuit;
}

}  // namespace app
