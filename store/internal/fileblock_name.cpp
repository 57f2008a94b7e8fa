/*
 * Splits a fileblock argument into its data, index and save parts and forms the file names from
 * them. ParseFileblockName fills the parts once, defaults included, so the name methods need no
 * special cases. They build the name anew on each call and differ only in part and extension.
 */
#include "store/internal/fileblock_name.h"

#include "store/isam.h"
#include "store/file_services.h"
#include "store/internal/fileblock.h"

namespace store {

std::string FileNameWithExtension(std::string_view name, std::string_view extension) {
  std::string result;
  size_t dot = name.find_last_of('.');
  // "Arch.OLD" keeps "Arch." and becomes "Arch.DAT", while in "dir.v2/Arch" a separator follows
  // the last dot, giving "dir.v2/Arch.DAT".
  if (dot != std::string_view::npos && name.find_first_of("\\/", dot) == std::string_view::npos) {
    result.assign(name.substr(0, dot + 1));
  } else {
    result.assign(name);
    result += '.';
  }
  result += extension;
  if (result.size() > static_cast<size_t>(kMaxNameLength)) result.resize(kMaxNameLength);
  return result;
}

FileblockName ParseFileblockName(std::string_view argument) {
  argument = argument.substr(0, kMaxArgumentLength);
  std::string compact;
  for (char c : argument) {
    if (c != ' ') compact += c;
  }
  FileblockName name;
  size_t first = compact.find(';');
  name.data = compact.substr(0, first);
  if (first != std::string::npos) {
    size_t second = compact.find(';', first + 1);
    // For "A;;S" first is 1 and second is 2, so the length is 0 and the index part falls back to
    // "A" below.
    name.index = compact.substr(first + 1, second == std::string::npos ? second : second - first - 1);
    if (second != std::string::npos) name.save = compact.substr(second + 1);
  }
  if (name.index.empty()) name.index = name.data;
  if (name.save.empty()) name.save = name.data;
  return name;
}

std::string FileblockName::DataFile() const { return FileNameWithExtension(data, "DAT"); }
std::string FileblockName::IndexFile() const { return FileNameWithExtension(index, "IX"); }
std::string FileblockName::JournalFile() const { return FileNameWithExtension(data, "DIA"); }
std::string FileblockName::StationFile() const { return FileNameWithExtension(data, "LCK"); }
std::string FileblockName::SaveFile() const { return FileNameWithExtension(save, "SAV"); }
std::string FileblockName::MessageFile() const { return FileNameWithExtension(data, "MSG"); }

}  // namespace store
