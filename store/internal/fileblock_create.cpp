// Creating a fileblock: a data file of one header slot and, with indexes, an index file
// of slot 0 holding the IndexHeaders (layouts in data_file.cpp and index_file.cpp).
//
// Every argument is checked before any file is touched, so a bad definition never
// destroys the fileblock it would have replaced.
#include <new>
#include <vector>

#include "store/internal/data_file.h"
#include "store/internal/fileblock_name.h"
#include "store/internal/fileblock_ops.h"
#include "store/internal/stations.h"
#include "store/internal/index_file.h"

namespace store {
namespace {

Status CheckArguments(int32_t record_length, int16_t index_count,
                      std::span<const KeyDefinition> definitions) {
  // When several checks fail, the last one listed gives the error.
  Status status;
  if (record_length < kMinRecordLength) status = Status(kErrRecordTooShort);
  if (record_length > kMaxRecordLength) status = Status(kErrRebuildRecordLength);
  uint16_t count = static_cast<uint16_t>(index_count);
  if (count > kMaxIndexes) return Status(kErrTooManyIndexes);
  if (!status.ok()) return status;
  if (definitions.size() < count) return Status(kErrBadKeyLength);
  for (uint16_t i = 0; i < count; ++i) {
    if (definitions[i].length < 1 || definitions[i].length > kMaxKeyLength) {
      return Status(kErrBadKeyLength);
    }
  }
  return Status::Ok();
}

Status WriteDataFile(File& file, uint32_t record_length, int index_count, bool unclean) {
  StoreDescriptor data;
  data.size = record_length;
  std::vector<uint8_t> slot0(record_length, 0);
  auto header = EncodeDataHeader(data, index_count, unclean ? 1 : 0);
  std::copy(header.begin(), header.end(), slot0.begin());
  STORE_RETURN_IF_ERROR(file.WriteAt(0, slot0));
  return file.Commit();
}

Status WriteIndexFile(File& file, std::span<const KeyDefinition> definitions) {
  std::vector<uint8_t> slot0;
  for (const KeyDefinition& definition : definitions) {
    StoreDescriptor index;
    index.size = PageSizeFor(definition.length);
    index.allow_duplicates = definition.allow_duplicates;
    std::vector<uint8_t> region(index.size, 0);
    auto header = EncodeIndexHeader(index);
    std::copy(header.begin(), header.end(), region.begin());
    slot0.insert(slot0.end(), region.begin(), region.end());
  }
  STORE_RETURN_IF_ERROR(file.WriteAt(0, slot0));
  return file.Commit();
}

// One file of the fileblock to be made: what stood under its name before, and whose
// permission bits it takes.
struct Target {
  explicit Target(std::string file) : name(std::move(file)) {}

  std::string name;
  FileFacts before;
  FileFacts access;
  bool created = false;  // made by this create: erased again when the create fails

  // A link stays and is written through; a file of its own is erased, so that one
  // hard-linked elsewhere (a copy kept by the user) is left as it was.
  void Clear() {
    if (!before.link) (void)Files().Erase(name);
  }
  void EraseIfMade() {
    if (created && !before.link) (void)Files().Erase(name);
  }
};

// Creates (or, given `made`, takes) the file, fills it and closes it.
template <typename Fill>
Status MakeFile(Target& target, std::unique_ptr<File>* made, Fill fill) {
  std::unique_ptr<File> file;
  if (made != nullptr && *made != nullptr) {
    file = std::move(*made);
  } else {
    STORE_RETURN_IF_ERROR(Files().Create(target.name, file));
  }
  target.created = true;
  // Through a link the target keeps its own bits.
  Status status = target.before.link ? Status::Ok() : file->TakeAccessOf(target.access);
  if (status.ok()) status = fill(*file);
  Status closed = file->Close();
  return status.ok() ? closed : status;
}

}  // namespace

Status CreateFileblock(std::string_view name, int32_t record_length, int16_t index_count,
                       std::span<const KeyDefinition> definitions, const CreateOptions& options) {
  STORE_RETURN_IF_ERROR(CheckArguments(record_length, index_count, definitions));
  const FileblockName names = ParseFileblockName(name);
  Target data(names.DataFile());
  Target index(names.IndexFile());
  STORE_RETURN_IF_ERROR(Files().Facts(data.name, data.before));
  if (options.index_file == nullptr) STORE_RETURN_IF_ERROR(Files().Facts(index.name, index.before));
  data.access = options.data_access != nullptr ? *options.data_access : data.before;
  index.access = options.index_access != nullptr ? *options.index_access
                 : index.before.exists           ? index.before
                                                 : data.access;
  if (options.index_file == nullptr) index.Clear();
  (void)Files().Erase(names.JournalFile());
  data.Clear();

  Status status;
  try {
    status = MakeFile(data, nullptr, [&](File& file) {
      return WriteDataFile(file, static_cast<uint32_t>(record_length), index_count,
                           options.unclean);
    });
    if (status.ok() && index_count > 0) {
      status = MakeFile(index, options.index_file, [&](File& file) {
        return WriteIndexFile(file, definitions.first(static_cast<size_t>(index_count)));
      });
    }
  } catch (const std::bad_alloc&) {
    status = Status(kErrNoDescriptorMemory);
  }
  if (!status.ok()) {
    index.EraseIfMade();
    data.EraseIfMade();
  }
  return status;
}

}  // namespace store
