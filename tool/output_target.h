// Where a command's output goes: a file, written under a temporary name of its own
// beside it (temporary_file.h: never through a link placed there) and put in place only
// when it is whole, so a command that fails never leaves part of its output in place of
// a good file; or the standard output ("" or "-").
//
// Contract: Open before writing to stream(); Commit at the end. A target destroyed
// without a successful Commit removes its temporary file. Failures are told on err.
#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

namespace tool {

class OutputTarget {
 public:
  OutputTarget(std::string file, std::ostream& standard_output, std::ostream& err);
  ~OutputTarget();
  OutputTarget(const OutputTarget&) = delete;
  OutputTarget& operator=(const OutputTarget&) = delete;

  bool to_file() const { return to_file_; }
  const std::string& file() const { return file_; }

  bool Open();
  std::ostream& stream() { return to_file_ ? *file_stream_ : standard_output_; }
  // Flushes; for a file closes it and renames it into place.
  bool Commit();

 private:
  std::string file_;
  std::string temporary_;
  std::ostream& standard_output_;
  std::ostream& err_;
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> file_stream_;
  int fd_ = -1;
  bool to_file_;
  bool committed_ = false;
};

}  // namespace tool
