// Whether the club's files can be written at all, asked before a repair is offered or
// begun that would have to write them: a rebuild renames the data file and creates
// files in the folder, creating a fileblock creates them, Save mode creates its
// journal there. When the folder or a file refuses writing (its permissions, or a
// read-only file system) no such repair can work, and the operator is better told why
// than offered it.
//
// Looked at: the folder of the fileblock (writing and entering it), then each of the
// fileblock's files that exists (DAT, IX, DIA, SAV, MSG). Only refusals of writing
// count (permission denied, operation not permitted, read-only file system); anything
// else is left for the repair itself to meet. Nothing is changed on disk.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace participant {

// "" when nothing stands in the way of writing; otherwise the reason in words, e.g.
// "The club's files cannot be written: permission denied."
std::string WhyClubFilesCannotBeWritten(std::string_view fileblock_name);

// "" when the club's files can be read; otherwise which one cannot and why, e.g.
// "Arch.IX cannot be read: permission denied" (the folder: "cannot be entered"), for the
// words of a refusal that the record store gives only as an operating-system error.
// Looks at the folder (entering it) and at NAME.DAT, NAME.IX and NAME.DIA where they
// exist; only refusals count (permission denied, operation not permitted). Asks the
// operating system directly, with the effective user.
std::string WhyClubFilesCannotBeRead(std::string_view fileblock_name);

// How a path is tested: 0 when it may be written (a folder: written and entered), else
// the errno of the refusal (ENOENT for a path that does not exist). The default asks
// the operating system with the program's effective user (faccessat).
using WriteAccessProbe = std::function<int(const std::string& path, bool folder)>;

// Installs a probe (for tests); an empty one restores the default.
void SetWriteAccessProbe(WriteAccessProbe probe);

}  // namespace participant
