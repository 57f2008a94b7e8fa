/*
 * Runs close, rebuild and open in that order, stops at the first step that fails, and resets the
 * list position in the shared application state at the end.
 */
#include "app/rebuild_command.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/header_line.h"
#include "app/open_fileblock.h"
#include "club/participant.h"
#include "store/isam.h"

namespace app {

bool RebuildCommand() {
  ShowHeaderLine(" Rebuild ");
  ShowMessageLine("Please wait... ");
  FileblockClose(Club().fileblock);
  if (!IsamSuccess) {
    ShowIsamError(IsamError);
    return false;
  }
  if (!RebuildParticipantFileblock()) {
    ShowNotice("Unable to rebuild data files", true, true);
    return false;
  }
  if (!OpenParticipantFileblock()) {
    ShowIsamError(IsamError);
    return false;
  }
  SetAutoRepositionForAllKeys(Club().fileblock);
  // Reached only after a successful open; on a failure this function leaves the position alone.
  AppState& state = State();
  state.current_ref = 0;
  state.key_number = club::kKeyLastName;
  state.current_key.clear();
  return true;
}

}  // namespace app
