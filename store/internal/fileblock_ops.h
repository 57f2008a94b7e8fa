// Creating, opening, closing and flushing fileblocks: the internal forms of the public
// FileblockCreate/Open/Close/Flush (the rebuild calls these directly).
//
// CreateFileblock checks every argument before it touches a file: kErrRecordTooShort
// record length below 21, kErrRebuildRecordLength above 65,535, kErrTooManyIndexes more
// than 100 indexes, kErrBadKeyLength a key length outside 1..30 (or a definition
// missing). A failure after the files were begun erases them.
//
// OpenFileblock gives, besides the file errors: kErrShortRead a data file shorter than
// its header, kErrHeaderIndexCount a header naming more than 100 indexes,
// kErrRecordTooShort/kErrRebuildRecordLength a header record length below 21 or above
// 65,535, kErrNotClosed an index file that cannot be opened or read, an UpdateFlag of 1
// or a SlotsUsed beyond the slots its file holds, kErrPageSizeInexact/kErrKeyLengthRange
// an index header whose page size is not exact or gives a key length outside 1..30,
// kErrJournalReadOnly a journal holding records found on a read-only open,
// kErrReplayFailed a failed replay. A failed open leaves `out` unchanged and every file
// as it found it (except a journal that replayed).
//
// FlushFileblock and CloseFileblock finish a bulk load under way first (bulk_load.h); after
// a failed one (needs_rebuild) they write nothing that would mark the fileblock clean, and
// the close releases it all the same, reporting the load's failure when it fails there.
//
// CloseFileblock: a failed write of pages or headers leaves the fileblock open (the error
// is reported and fb kept); a failure while closing the files is kErrCloseFailed, and
// then the fileblock is released all the same (fb becomes null).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "store/isam.h"
#include "store/errors.h"
#include "store/file_services.h"
#include "store/internal/fileblock.h"

namespace store {

inline constexpr int32_t kMaxRecordLength = 65535;

struct OpenOptions {
  bool read_only = false;
  bool all_read_only = false;
  bool save_mode = false;
  bool shared = false;  // shared operation (stations.h)
  bool accept_unclean = false;  // the rebuild opens its new fileblock, marked unclean
};

// How CreateFileblock makes the files, for the rebuild; the defaults are those of
// FileblockCreate.
struct CreateOptions {
  // The data file is made with UpdateFlag 1: a power cut at any moment leaves it refused
  // by the open, never a clean-looking fileblock without its records.
  bool unclean = false;
  // Whose permission bits a new file takes; null: those of the file of that name it
  // replaces (for the index file when there is none: the data file's).
  const FileFacts* data_access = nullptr;
  const FileFacts* index_access = nullptr;
  // An index file made already (the rebuild's working file, under the name the index
  // part gives): filled instead of made anew.
  std::unique_ptr<File>* index_file = nullptr;
};

// A data or index file that is a symbolic link is written through it (its target is
// emptied and filled), never replaced by a file of its own: the user keeps the files
// where the link points.
Status CreateFileblock(std::string_view name, int32_t record_length, int16_t index_count,
                       std::span<const KeyDefinition> definitions,
                       const CreateOptions& options = {});
Status OpenFileblock(std::string_view name, const OpenOptions& options, Fileblock*& out);
Status CloseFileblock(Fileblock*& fb);
Status FlushFileblock(Fileblock& fb);

// For shared operation (stations.h). Reads the data header again into descriptor 0
// (update_flag := its UpdateFlag), or index key_number's header (its position goes);
// kErrNotClosed when the file no longer fits the handle (another record length, index
// count or page size).
struct FileblockName;
Status ReloadDataHeader(Fileblock& fb, uint8_t& update_flag);
Status ReloadIndexHeader(Fileblock& fb, int key_number);
// Closes the data and index files and opens them again by name, as an open does, after
// another station replaced them, and the journal with them (a Save-mode handle's made
// anew when the replacement erased it); the settings of AutoReposition stay. When that
// fails they stay closed (the caller must not touch them) and the error is returned.
Status ReopenFileblockFiles(Fileblock& fb, const FileblockName& names);

}  // namespace store
