// The output of a command: a file put in place whole, or the standard output.
#include "tool/output_target.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tool/temporary_file.h"

namespace tool {

// An output buffer over the temporary file's descriptor; a failed write leaves the
// stream bad and its error number in failed().
class OutputTarget::Buffer : public std::streambuf {
 public:
  // Hands the whole array to the stream as its put area, so characters collect there and reach the
  // descriptor only when the area is full or on a flush.
  explicit Buffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  int failed() const { return failed_; }

 protected:
  // Called when the put area has no room: after 65,536 buffered characters, the next one drains
  // them all and becomes the first in the emptied buffer.
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    // When c is eof there is nothing to store, and not_eof turns it into another value so that
    // success is not taken for failure.
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* at = pbase();
    while (at < pptr()) {
      // write may take fewer bytes than offered, so the loop goes on from the first one not taken;
      // a call interrupted by a signal is simply repeated.
      const ssize_t n = write(fd_, at, static_cast<std::size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      at += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  int fd_;
  int failed_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

// to_file_ is worked out from file_ because the parameter has been moved from by then; file_ is
// declared earlier in the class, so it is initialised first.
OutputTarget::OutputTarget(std::string file, std::ostream& standard_output, std::ostream& err)
    : file_(std::move(file)),
      standard_output_(standard_output),
      err_(err),
      to_file_(!file_.empty() && file_ != "-") {}

OutputTarget::~OutputTarget() {
  // The stream goes before the buffer it points to. Neither flushes here, so text still buffered
  // without a Commit is dropped.
  file_stream_.reset();
  buffer_.reset();
  if (fd_ >= 0) close(fd_);
  if (to_file_ && !committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

bool OutputTarget::Open() {
  if (!to_file_) return true;
  fd_ = MakeTemporaryBeside(file_, temporary_);
  if (fd_ < 0) {
    err_ << "archery-tool: cannot make a temporary file beside " << file_ << ": " << std::strerror(errno) << "\n";
    return false;
  }
  buffer_ = std::make_unique<Buffer>(fd_);
  file_stream_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

bool OutputTarget::Commit() {
  stream().flush();
  if (!stream()) {
    const int failed = to_file_ && buffer_ ? buffer_->failed() : 0;
    err_ << "archery-tool: writing " << (to_file_ ? temporary_ : std::string("the output")) << " failed"
         << (failed ? std::string(": ") + std::strerror(failed) : "") << "\n";
    return false;
  }
  if (!to_file_) return true;
  // The data reaches the disk before the rename puts the file in place.
  int rc = fsync(fd_);
  // close can still report a write error, so its result also has to be 0 before the rename.
  if (rc == 0) rc = close(fd_);
  fd_ = -1;
  if (rc != 0 || std::rename(temporary_.c_str(), file_.c_str()) != 0) {
    err_ << "archery-tool: cannot put " << file_ << " in place: " << std::strerror(errno) << "\n";
    return false;
  }
  // Set only after the rename; until then the destructor removes the temporary file.
  committed_ = true;
  return true;
}

}  // namespace tool
