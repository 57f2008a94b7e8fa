#include "store/internal/rebuild_files.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "store/internal/data_file.h"
#include "store/internal/entry_sort.h"
#include "store/internal/fileblock.h"
#include "store/internal/fileblock_name.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/index_file.h"

namespace store {
namespace {

Status MeasureSpace(const RebuildFiles& files, int32_t record_length, int16_t index_count,
                    std::span<const KeyDefinition> definitions, RebuildSpace& space);

constexpr size_t kCopyBuffer = 64 * 1024;
constexpr size_t kSmallestCopyBuffer = 2048;
constexpr uint64_t kSpaceMargin = 1024 * 1024;  // besides an eighth of what is needed
constexpr char kUniqueLetters[] = "XXXXXX";    // what CreateUnique puts after a stem

bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "dir/Arch.IX" → "dir/Arch~": the stem of a working file beside "dir/Arch.IX".
std::string WorkingStem(const std::string& file, std::string_view extension) {
  std::string dot_extension(1, '.');
  dot_extension.append(extension);
  if (!EndsWith(file, dot_extension)) return file + "~";
  return file.substr(0, file.size() - dot_extension.size()) + "~";
}

// Whether the data file's header is one of a fileblock closed properly: UpdateFlag 0
// and a record length the open takes. An unreadable or damaged header: no.
bool ClosedProperly(const std::string& data) {
  std::unique_ptr<File> file;
  if (!Files().Open(data, true, file).ok()) return false;
  std::array<uint8_t, kDataHeaderSize> bytes{};
  const bool read = file->ReadAt(0, bytes).ok();
  (void)file->Close();
  if (!read) return false;
  StoreDescriptor header;
  int32_t index_count = 0;
  const uint8_t flag = DecodeDataHeader(bytes, header, index_count);
  return flag == 0 && header.size >= static_cast<uint32_t>(kMinRecordLength) &&
         header.size <= static_cast<uint32_t>(kMaxRecordLength);
}

// Copies every byte of `from` into the new file `target`, commits and closes it.
Status CopyFile(const std::string& from, File& target, std::vector<uint8_t>& buffer) {
  std::unique_ptr<File> source;
  STORE_RETURN_IF_ERROR(Files().Open(from, true, source));
  uint64_t size = 0;
  STORE_RETURN_IF_ERROR(source->Size(size));
  for (uint64_t offset = 0; offset < size;) {
    size_t piece = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size - offset));
    std::span<uint8_t> bytes(buffer.data(), piece);
    STORE_RETURN_IF_ERROR(source->ReadAt(offset, bytes));
    STORE_RETURN_IF_ERROR(target.WriteAt(offset, bytes));
    offset += piece;
  }
  STORE_RETURN_IF_ERROR(target.Commit());
  STORE_RETURN_IF_ERROR(target.Close());
  return source->Close();
}

Status CopyAside(const RebuildFiles& files) {
  std::vector<uint8_t> buffer;
  for (size_t size : {kCopyBuffer, kSmallestCopyBuffer}) {
    try {
      buffer.resize(size);
      break;
    } catch (const std::bad_alloc&) {
    }
  }
  if (buffer.size() < kSmallestCopyBuffer) return Status(kErrPosition);

  // From here on every open refuses the fileblock, and a data file found unclean beside
  // the save file is this rebuild's own.
  STORE_RETURN_IF_ERROR(MarkUnclean(files.data));
  // The copy takes the save name only once it is complete on the device: a save file
  // is always whole, and the next rebuild may trust one it finds.
  std::string copy;
  std::unique_ptr<File> target;
  STORE_RETURN_IF_ERROR(Files().CreateUnique(WorkingStem(files.save, "SAV"), ".SAV", copy, target));
  Status status = target->TakeAccessOf(files.data_facts);
  if (status.ok()) status = CopyFile(files.data, *target, buffer);
  target.reset();
  if (status.ok()) status = Files().Rename(copy, files.save);
  // The save file must stand under its name on the device before the data file goes.
  if (status.ok()) status = CommitFolders({files.save});
  if (!status.ok()) {
    (void)Files().Erase(copy);
    return status;
  }
  // A link stays: the new data file is written through it.
  if (files.data_facts.link) return Status::Ok();
  return Files().Erase(files.data);
}

}  // namespace

RebuildFiles RebuildFileNames(std::string_view name) {
  const FileblockName parts = ParseFileblockName(name);
  RebuildFiles files;
  files.data_part = parts.data;
  files.data = parts.DataFile();
  files.index_part = parts.index;
  files.index = parts.IndexFile();
  files.message = parts.MessageFile();
  const std::string& save_part = parts.save == parts.index ? parts.data : parts.save;
  files.save_beside_data = save_part == parts.data;
  files.save = FileNameWithExtension(save_part, "SAV");

  // The working index file must be a name of its own, formed by the same rules as every
  // file name of the fileblock; otherwise the index is built in place.
  const std::string stem = WorkingStem(files.index, "IX");
  const std::string pattern_part = stem + kUniqueLetters;
  const std::string pattern = FileNameWithExtension(pattern_part, "IX");
  const bool usable = pattern == pattern_part + ".IX" && pattern != files.index &&
                      pattern != files.data &&
                      files.data_part.size() + 1 + pattern_part.size() <= kMaxArgumentLength;
  if (usable) files.work_stem = stem;
  return files;
}

Status LearnFacts(RebuildFiles& files) {
  STORE_RETURN_IF_ERROR(Files().Facts(files.data, files.data_facts));
  STORE_RETURN_IF_ERROR(Files().Facts(files.index, files.index_facts));
  STORE_RETURN_IF_ERROR(Files().Facts(files.save, files.save_facts));
  STORE_RETURN_IF_ERROR(Files().Facts(files.message, files.message_facts));
  return FindWorkingFiles(files, files.leftovers);
}

Status FindWorkingFiles(const RebuildFiles& files, std::vector<WorkingFile>& found) {
  found.clear();
  std::vector<std::string> names;
  const auto unique_part = [](std::string_view letters) {
    return letters.size() == 6 && std::all_of(letters.begin(), letters.end(), [](char c) {
             return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
           });
  };
  // Each stem with what follows it in a working name: six letters and the suffix.
  const std::string save_stem = WorkingStem(files.save, "SAV");
  const std::pair<std::string, std::string> kinds[] = {
      {files.work_stem, ".IX"}, {save_stem, ".SAV"}};
  for (const auto& [stem, suffix] : kinds) {
    if (stem.empty()) continue;
    std::vector<std::string> listed;
    STORE_RETURN_IF_ERROR(Files().ListNames(stem, listed));
    for (std::string& name : listed) {
      if (name.size() != stem.size() + 6 + suffix.size() || !EndsWith(name, suffix)) continue;
      if (!unique_part(std::string_view(name).substr(stem.size(), 6))) continue;
      names.push_back(std::move(name));
    }
  }
  names.push_back(ScratchFileName(files.data));
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& name : names) {
    if (name == files.data || name == files.index || name == files.save) continue;
    FileFacts facts;
    STORE_RETURN_IF_ERROR(Files().Facts(name, facts));
    // Never through a link, never a folder: only what the store itself makes.
    if (!facts.exists || facts.link || !facts.regular) continue;
    found.push_back(WorkingFile{name, facts.size});
  }
  return Status::Ok();
}

void RemoveLeftovers(const RebuildFiles& files) {
  for (const WorkingFile& file : files.leftovers) (void)Files().Erase(file.name);
}

Status CheckBeforeRebuild(const RebuildFiles& files, int32_t record_length, int16_t index_count,
                          std::span<const KeyDefinition> definitions, RebuildSpace& space) {
  const Status measured = MeasureSpace(files, record_length, index_count, definitions, space);
  if (files.message_facts.link) return Status(kErrMessageFileBase + kTextErrorLink);
  if (files.save_facts.exists && files.data_facts.exists && ClosedProperly(files.data)) {
    return Status(kErrStaleSaveFile);
  }
  STORE_RETURN_IF_ERROR(measured);
  return space.enough() ? Status::Ok() : Status(kErrShortWrite);
}

namespace {

Status MeasureSpace(const RebuildFiles& files, int32_t record_length, int16_t index_count,
                    std::span<const KeyDefinition> definitions, RebuildSpace& space) {
  space = RebuildSpace{};
  const FileFacts& source = files.save_facts.exists ? files.save_facts : files.data_facts;
  if (!source.exists) return Status(kErrNothingToRebuild);
  const uint64_t length = static_cast<uint64_t>(std::max(record_length, kMinRecordLength));
  const uint64_t slots = source.size / length;  // slot 0 included
  const uint64_t records = slots > 0 ? slots - 1 : 0;

  // Bytes to be written, by the file system that takes them.
  std::map<uint64_t, uint64_t> needed;
  std::map<uint64_t, uint64_t> free;
  const auto add = [&](const std::string& name, uint64_t bytes) -> Status {
    uint64_t available = 0;
    uint64_t volume = 0;
    STORE_RETURN_IF_ERROR(Files().FreeSpace(name, available, volume));
    needed[volume] += bytes;
    free[volume] = available;
    return Status::Ok();
  };
  STORE_RETURN_IF_ERROR(add(files.data, (records + 1) * length));
  if (index_count > 0) {
    uint64_t slot_size = 0;
    for (int i = 0; i < index_count && i < static_cast<int>(definitions.size()); ++i) {
      slot_size += PageSizeFor(definitions[i].length);
    }
    // Every page but the root holds at least half a page of entries.
    const uint64_t pages = records == 0 ? 0 : 1 + (records - 1) / kHalfPage;
    STORE_RETURN_IF_ERROR(add(files.index, (pages + 1) * slot_size));
  }
  if (!files.save_facts.exists && files.save_by_copy()) {
    STORE_RETURN_IF_ERROR(add(files.save, source.size));
  }

  // The working files earlier work left go before this rebuild writes: their room is free.
  std::map<uint64_t, uint64_t> reclaimed;
  for (const WorkingFile& file : files.leftovers) {
    uint64_t available = 0;
    uint64_t volume = 0;
    STORE_RETURN_IF_ERROR(Files().FreeSpace(file.name, available, volume));
    reclaimed[volume] += file.size;
  }

  // The file system where the rebuild comes closest to running out.
  bool first = true;
  for (const auto& [volume, bytes] : needed) {
    const uint64_t with_margin = bytes + bytes / 8 + kSpaceMargin;
    const uint64_t reclaim = reclaimed[volume];
    const uint64_t available = free[volume] > UINT64_MAX - reclaim ? UINT64_MAX : free[volume] + reclaim;
    const auto room = [](uint64_t have, uint64_t need) {
      return static_cast<long double>(have) - static_cast<long double>(need);
    };
    if (first || room(available, with_margin) < room(space.free, space.needed)) {
      space.needed = with_margin;
      space.free = available;
      first = false;
    }
  }
  return Status::Ok();
}

}  // namespace

Status MoveDataToSave(const RebuildFiles& files) {
  if (files.save_facts.exists) return Status::Ok();
  if (!files.data_facts.exists) return Status(kErrNothingToRebuild);
  if (files.data_facts.link) return CopyAside(files);
  Status renamed = Files().Rename(files.data, files.save);
  // Made durable before anything else changes: from here on a power cut leaves the
  // save file, which the next rebuild finishes from, never a half-made fileblock under
  // the old names.
  if (renamed.ok()) return CommitFolders({files.data, files.save});
  // A save file on another device cannot take the data file by a rename.
  if (files.save_beside_data) return renamed;
  return CopyAside(files);
}

Status CommitFolders(std::initializer_list<std::string> names) {
  std::vector<std::string> done;
  for (const std::string& name : names) {
    const size_t slash = name.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
    if (std::find(done.begin(), done.end(), folder) != done.end()) continue;
    STORE_RETURN_IF_ERROR(Files().CommitFolder(name));
    done.push_back(std::move(folder));
  }
  return Status::Ok();
}

Status MarkUnclean(const std::string& data) {
  std::unique_ptr<File> file;
  STORE_RETURN_IF_ERROR(Files().Open(data, false, file));
  const uint8_t flag = 1;
  Status status = file->WriteAt(kUpdateFlagOffset, std::span(&flag, 1));
  if (status.ok()) status = file->Commit();
  Status closed = file->Close();
  return status.ok() ? closed : status;
}

}  // namespace store
