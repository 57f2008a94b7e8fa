// The temporary file beside a file the tool writes in one piece (export's CSV file, the
// output of print and results), which a rename puts in place once it is whole.
//
// It is made as mkstemp makes one: a new name (the file's, a dot and six random
// letters), created exclusively, so that nothing placed beforehand under any name, a
// symbolic link least of all, is followed or overwritten. It gets the permission bits of
// the file it is to replace (a file of its own, not a link's target: the rename replaces
// a link itself), or for a new one those the umask gives.
#pragma once

#include <string>

namespace tool {

// The open descriptor of the new file, its name in `name`; -1 with errno set on failure
// (nothing is left behind then).
int MakeTemporaryBeside(const std::string& target, std::string& name);

}  // namespace tool
