// F10 Rebuild: closes the fileblock, rebuilds it from its data records and opens it
// again, then shows the Last Name order from its first participant.
//
// Between the close and the new open nothing else runs; a failure there cannot leave
// the command loop with a closed fileblock, so it ends the program: the close fails
// (IsamError notice), the rebuild fails ("Unable to rebuild data files"), or the open
// fails (IsamError notice). The fileblock must be open (open_fileblock.h).
#pragma once

namespace app {

// True when the fileblock is open again; false when the program must end.
bool RebuildCommand();

}  // namespace app
