// The output of a command: a file put in place whole, or the standard output.
#include "tool/output_target.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tool {

OutputTarget::OutputTarget(std::string file, std::ostream& standard_output, std::ostream& err)
    : file_(std::move(file)),
      temporary_(file_ + ".partial"),
      standard_output_(standard_output),
      err_(err),
      to_file_(!file_.empty() && file_ != "-") {}

OutputTarget::~OutputTarget() {
  if (to_file_ && !committed_) {
    if (file_stream_.is_open()) file_stream_.close();
    std::remove(temporary_.c_str());
  }
}

bool OutputTarget::Open() {
  if (!to_file_) return true;
  errno = 0;
  file_stream_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!file_stream_) {
    err_ << "archery-tool: cannot write " << temporary_ << (errno ? std::string(": ") + std::strerror(errno) : "")
         << "\n";
    return false;
  }
  return true;
}

bool OutputTarget::Commit() {
  stream().flush();
  if (!stream()) {
    err_ << "archery-tool: writing " << (to_file_ ? temporary_ : std::string("the output")) << " failed\n";
    return false;
  }
  if (!to_file_) return true;
  file_stream_.close();
  errno = 0;
  if (!file_stream_ || std::rename(temporary_.c_str(), file_.c_str()) != 0) {
    err_ << "archery-tool: cannot put " << file_ << " in place" << (errno ? std::string(": ") + std::strerror(errno) : "")
         << "\n";
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace tool
