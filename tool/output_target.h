// Where a command's output goes: a file the user named (participant/output_file.h: a
// file is put in place only when whole, a device or FIFO is written straight, a link is
// written through), or the standard output ("" or "-").
//
// Contract: Open before writing to stream(); Commit at the end. A target destroyed
// without a successful Commit leaves a file as it was. Failures are told on err. A
// failure of the standard output is told by RunTool, which looks at it after every
// command; Commit only flushes it. A FIFO waits for its reader until a stop signal.
#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "participant/output_file.h"

namespace tool {

class OutputTarget {
 public:
  // shown: the file as messages name it.
  OutputTarget(const std::string& file, const std::string& shown, std::ostream& standard_output, std::ostream& err);

  bool to_file() const { return file_.has_value(); }
  // The output goes to a temporary file that Commit puts in place: a failure before it
  // leaves the file as it was.
  bool replaces() const { return file_ && file_->replaces(); }

  bool Open();
  std::ostream& stream() { return file_ ? file_->stream() : standard_output_; }
  bool Commit();

 private:
  std::optional<participant::OutputFile> file_;
  std::ostream& standard_output_;
  std::ostream& err_;
};

}  // namespace tool
