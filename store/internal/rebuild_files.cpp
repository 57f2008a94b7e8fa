#include "store/internal/rebuild_files.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "store/file_services.h"
#include "store/internal/fileblock.h"
#include "store/internal/fileblock_name.h"

namespace store {
namespace {

constexpr size_t kCopyBuffer = 64 * 1024;
constexpr size_t kSmallestCopyBuffer = 2048;

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "dir/Arch.IX" → "dir/Arch~": the part whose file of that extension is "dir/Arch~.IX".
std::string WorkingPart(const std::string& file, std::string_view extension) {
  std::string dot_extension(1, '.');
  dot_extension.append(extension);
  if (!EndsWith(file, dot_extension)) return file + "~";
  return file.substr(0, file.size() - dot_extension.size()) + "~";
}

Status Exists(const std::string& name, bool& exists) {
  exists = false;
  return Files().Exists(name, exists);
}

// Copies every byte of `from` into a new file `to` and commits it.
Status CopyFile(const std::string& from, const std::string& to, std::vector<uint8_t>& buffer) {
  std::unique_ptr<File> source;
  STORE_RETURN_IF_ERROR(Files().Open(from, true, source));
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(source->Size(size));
  std::unique_ptr<File> target;
  STORE_RETURN_IF_ERROR(Files().Create(to, target));
  for (uint64_t offset = 0; offset < size;) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset));
    std::span<uint8_t> bytes(buffer.data(), piece);
    STORE_RETURN_IF_ERROR(source->ReadAt(offset, bytes));
    STORE_RETURN_IF_ERROR(target->WriteAt(offset, bytes));
    offset += piece;
  }
  STORE_RETURN_IF_ERROR(target->Commit());
  STORE_RETURN_IF_ERROR(target->Close());
  return source->Close();
}

Status CopyToOtherPlace(const RebuildFiles& files) {
  // Without its index file the fileblock is refused by every open while the copy runs.
  Status erased = Files().Erase(files.index);
  if (!erased.ok() && erased.code() != kErrFileNotFound) return erased;

  std::vector<uint8_t> buffer;
  for (size_t size : {kCopyBuffer, kSmallestCopyBuffer}) {
    try {
      buffer.resize(size);
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  if (buffer.size() < kSmallestCopyBuffer) return Status(kErrPosition);

  // The copy takes the save name only once it is complete on the device: a save file
  // is always whole, and the next rebuild may trust one it finds.
  const std::string copy = WorkingPart(files.save, "SAV") + ".SAV";
  Status status = CopyFile(files.data, copy, buffer);
  if (status.ok()) status = Files().Rename(copy, files.save);
  if (!status.ok()) {
    (void)Files().Erase(copy);
    return status;
  }
  return Files().Erase(files.data);
}

}  // namespace

RebuildFiles RebuildFileNames(std::string_view name) {
  const FileblockName parts = ParseFileblockName(name);
  RebuildFiles files;
  files.data_part = parts.data;
  files.data = parts.DataFile();
  files.index = parts.IndexFile();
  files.message = parts.MessageFile();
  const std::string& save_part = parts.save == parts.index ? parts.data : parts.save;
  files.save_beside_data = save_part == parts.data;
  files.save = FileNameWithExtension(save_part, "SAV");

  // The working index file must be a name of its own, formed by the same rules as every
  // file name of the fileblock; otherwise the index is built in place.
  const std::string work_part = WorkingPart(files.index, "IX");
  const std::string work = FileNameWithExtension(work_part, "IX");
  const bool usable = work == work_part + ".IX" && work != files.index && work != files.data &&
                      files.data_part.size() + 1 + work_part.size() <= kMaxArgumentLength;
  files.work_index_part = usable ? work_part : parts.index;
  files.work_index = usable ? work : files.index;
  return files;
}

Status MoveDataToSave(const RebuildFiles& files) {
  Status renamed = Files().Rename(files.data, files.save);
  if (renamed.ok()) return renamed;
  bool save_exists = false;
  STORE_RETURN_IF_ERROR(Exists(files.save, save_exists));
  if (save_exists) return Status::Ok();
  bool data_exists = false;
  STORE_RETURN_IF_ERROR(Exists(files.data, data_exists));
  if (!data_exists) return Status(kErrNothingToRebuild);
  if (files.save_beside_data) return renamed;
  return CopyToOtherPlace(files);
}

}  // namespace store
