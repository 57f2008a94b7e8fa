// The message file of a rebuild (data.MSG): the records it dropped because one of
// their keys duplicated an entry of an index without duplicates.
//
// The file is created (replacing an older one) at the first report of a rebuild and never
// erased by the store. It is never written through a symbolic link: a link in its place
// gives kErrMessageFileBase + kTextErrorLink (kTextErrorLink), and its target is left
// alone. Every report is committed before it returns, because the caller then removes the
// record from the data file and the report is its only copy. Errors are text-file errors:
// kErrMessageFileBase + n (kTextError* in errors.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "store/errors.h"
#include "store/file_services.h"

namespace store {

// The line end of the system's text files.
inline constexpr std::string_view kLineEnd = "\n";

// kErrMessageFileBase + the text-file error n behind a failed file call.
Status MessageFileError(Status failure);

class DuplicateReport {
 public:
  explicit DuplicateReport(std::string name) : name_(std::move(name)) {}

  // Reports the record whose key (as built, before any transformation) duplicated an
  // entry of index key_number.
  Status Add(std::string_view key, int key_number, std::span<const uint8_t> record);
  // Closes the file when a report opened it.
  Status Close();
  // Whose permission bits the file takes when it is made.
  void SetAccess(const FileFacts& model) { access_ = model; }
  bool opened() const { return file_ != nullptr; }

 private:
  std::string name_;
  std::unique_ptr<File> file_;
  FileFacts access_;
  uint64_t end_ = 0;
};

}  // namespace store
