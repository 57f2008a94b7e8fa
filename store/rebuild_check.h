// What a rebuild would say before it starts, so that a caller can tell the operator
// and change nothing: the rebuild itself makes the same checks first and refuses with
// the same numbers, leaving every file as it was.
//
// The refusals, in the order they are checked:
//   kErrMessageFileBase + kTextErrorLink
//          the message file (data.MSG) is a symbolic link: the rebuild does not write
//          its report through one
//   kErrStaleSaveFile
//          a save file lies beside a data file that was closed properly: no rebuild
//          leaves that state (its data file is missing or marked unclean), so the save
//          file is older than the data, and restoring it would drop the newer records
//   kErrNothingToRebuild
//          neither data file nor save file
//   kErrShortWrite
//          too little free space for the new files (below)
//
// The space: a rebuild writes a new data file (at most as long as the old one: deleted
// slots are dropped) and a new index file (every page other than a root holds at least
// 31 entries, which bounds its pages), and, when the data file is a link or the save
// file lies elsewhere, a copy of the data file as the save file. needed is that, plus a
// margin of an eighth and 1 MiB, on the file system where it is tightest; free is what
// an ordinary user may still write there. The old files' space is not counted as free,
// though the rebuild gives some of it back as it goes.
//
// Working files that stopped work left (below) are removed by the next rebuild, which
// counts their space as free.
//
// FileblockRebuildCheck sets IsamSuccess/IsamError as every public call does
// (kErrNotStarted the store is not started; file errors of looking at the files) and
// fills space whenever it could look (also when it refuses for another reason).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/isam.h"

// A file under a working name of the fileblock's: made by a rebuild (its new index file,
// "Arch~" + six letters + ".IX", or a copy of the data file on its way to the save name,
// "Arch~" + six letters + ".SAV") or by a key sort ("Arch~.SRT"), and left behind when
// that work was stopped. Only regular files count: a link or a folder under such a name
// is none of the store's.
struct WorkingFile {
  std::string name;
  uint64_t size = 0;  // bytes
};

struct RebuildSpace {
  uint64_t needed = 0;  // bytes, margin included
  uint64_t free = 0;    // bytes
  bool enough() const { return free >= needed; }
};

// Arguments as FileblockRebuild takes them.
void FileblockRebuildCheck(std::string_view name, int32_t recordLength, int16_t indexCount,
                           std::span<const KeyDefinition> definitions, RebuildSpace& space);

// The working files of the fileblock `name` that stopped rebuilds or bulk loads left, in
// name order. A rebuild (holding the fileblock's lock, as its callers do) removes them
// before it starts its own work; while nothing runs, any that remain are garbage.
void FileblockWorkingFiles(std::string_view name, std::vector<WorkingFile>& files);
