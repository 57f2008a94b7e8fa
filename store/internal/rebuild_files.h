// The files of a rebuild, the checks made before it changes anything, its first step
// (moving the data file to the save file), and the working files earlier work left.
//
// Names follow the fileblock's name "data[;index[;save]]": the save file is save.SAV,
// or data.SAV when there is no save part or it equals the index part; the message file
// is data.MSG. The new index file is built under a working name of its own (index~ and
// six letters, .IX) and renamed when it is complete. It is built in place when the index
// file is a link (the link stays and the file it points to is rewritten) or when no
// working name can be formed (a name at the length limit, or one that would fall on
// another file of the fileblock).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/errors.h"
#include "store/file_services.h"
#include "store/isam.h"
#include "store/rebuild_check.h"

namespace store {

struct RebuildFiles {
  std::string data_part;
  std::string data;               // data.DAT
  std::string index_part;
  std::string index;              // index.IX
  std::string work_stem;          // the working index file's name up to its six letters;
                                  // empty: the index is built in place
  std::string save;               // the save file
  std::string message;            // data.MSG
  bool save_beside_data = true;   // the save name is formed from the data part

  // What stands under each name when the rebuild starts (LearnFacts), and the working
  // files earlier work left.
  FileFacts data_facts, index_facts, save_facts, message_facts;
  std::vector<WorkingFile> leftovers;

  bool index_in_place() const { return work_stem.empty() || index_facts.link; }
  // The data file may have to be copied to the save file: it is a link, or the save
  // file lies apart (perhaps on another device).
  bool save_by_copy() const { return data_facts.link || !save_beside_data; }
};

RebuildFiles RebuildFileNames(std::string_view name);
Status LearnFacts(RebuildFiles& files);

// The regular files under the fileblock's working names: index~ + six letters or digits
// + .IX, the same beside the save file with .SAV, and the key sort's scratch file.
Status FindWorkingFiles(const RebuildFiles& files, std::vector<WorkingFile>& found);
// Erases files.leftovers (a failure to erase one is no error: it stays, and is told).
void RemoveLeftovers(const RebuildFiles& files);

// The checks before anything changes (rebuild_check.h), in its order; a data file whose
// header cannot be read is taken as a rebuild's own. space is filled when the files
// could be looked at.
Status CheckBeforeRebuild(const RebuildFiles& files, int32_t record_length, int16_t index_count,
                          std::span<const KeyDefinition> definitions, RebuildSpace& space);

// Makes the save file hold the old records:
//  - a save file already there is kept: it holds the records of a rebuild that did not
//    finish (CheckBeforeRebuild made sure the data file beside it is that rebuild's);
//  - without a data file either: kErrNothingToRebuild;
//  - a data file of its own is renamed to the save name;
//  - otherwise (a link, or a save file on another device, where the rename fails): the
//    data file is marked
//    unclean, so that every open refuses the fileblock from now on, and copied in
//    pieces to a working file that takes the save name once it is durable; then a data
//    file of its own is erased, while a link stays to be written through. A failed copy
//    leaves the data file in place (marked unclean).
Status MoveDataToSave(const RebuildFiles& files);

// Commits the folder of each name, each folder once: the renames and erasures in them
// survive a power cut from then on.
Status CommitFolders(std::initializer_list<std::string> names);

// Sets UpdateFlag 1 in a data file and makes it durable: every open refuses it, and the
// next rebuild takes it as one of its own.
Status MarkUnclean(const std::string& data);

}  // namespace store
