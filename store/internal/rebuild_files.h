// The files of a rebuild, and its first step: moving the data file to the save file.
//
// Names follow the fileblock's name "data[;index[;save]]": the save file is save.SAV,
// or data.SAV when there is no save part or it equals the index part; the message file
// is data.MSG. The new index file is built under a working name (index~.IX) and renamed
// when it is complete; when no working name can be formed (a name at the length limit,
// or one that would fall on another file of the fileblock) it is built in place.
#pragma once

#include <string>
#include <string_view>

#include "store/errors.h"

namespace store {

struct RebuildFiles {
  std::string data_part;
  std::string data;               // data.DAT
  std::string index;              // index.IX
  std::string work_index_part;    // the index part the new fileblock is created with
  std::string work_index;         // its index file: index~.IX, or index.IX in place
  std::string save;               // the save file
  std::string message;            // data.MSG
  bool save_beside_data = true;   // the save name is formed from the data part

  // The name the new fileblock is created and opened with.
  std::string NewFileblockName() const { return data_part + ";" + work_index_part; }
  bool index_in_place() const { return work_index == index; }
};

RebuildFiles RebuildFileNames(std::string_view name);

// Makes the save file hold the old records and leaves no data file behind:
//  - the data file is renamed to the save file;
//  - when that fails and a save file exists, that one is kept: it holds the records of a
//    rebuild that did not finish (the data file beside it is the half-built one);
//  - otherwise, with neither file, 10410; when the save file is formed from the data
//    part, the error of the rename;
//  - otherwise (save file on another device): the index file is erased, the data file
//    copied in pieces to a working copy that takes the save name once it is durable,
//    then the data file is erased. A failed copy leaves the data file as it was.
Status MoveDataToSave(const RebuildFiles& files);

}  // namespace store
