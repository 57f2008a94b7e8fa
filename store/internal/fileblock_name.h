// Fileblock names: "data[;index[;save]]" and the file names formed from them.
//
// All blanks of the argument are removed (after cutting it to 192 characters); it is then
// split at the first and the second ';'. A missing or empty part takes the data part.
// Each file name is the part with its kind's extension (WithExtension, at most 64
// characters).
#pragma once

#include <string>
#include <string_view>

namespace store {

struct FileblockName {
  std::string data;
  std::string index;
  std::string save;

  std::string DataFile() const;     // data.DAT
  std::string IndexFile() const;    // index.IX
  std::string JournalFile() const;  // data.DIA
  std::string StationFile() const;  // data.LCK (shared operation, station_file.h)
  std::string SaveFile() const;     // save.SAV
  std::string MessageFile() const;  // data.MSG
};

FileblockName ParseFileblockName(std::string_view argument);

// name with its extension replaced by (or, when it has none, followed by) extension;
// a '.' before the last directory separator ('/' or '\') is no extension. Cut to 64.
std::string FileNameWithExtension(std::string_view name, std::string_view extension);

}  // namespace store
