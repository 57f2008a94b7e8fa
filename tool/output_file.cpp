/*
 * Writes a file under a temporary name and puts it in place only when it is complete. Open creates
 * the temporary file and the stream over it, the caller writes to that stream, and Commit flushes,
 * syncs, closes and renames. Until the rename succeeds, a file already under the final name stays
 * as it was. Abandon drops the temporary file, and the destructor calls it, so output that was
 * never committed leaves nothing behind.
 */
#include "tool/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tool {

// An output buffer over a file descriptor; a failed write leaves the stream bad and
// the error number in `failed`.
class OutputFile::Buffer : public std::streambuf {
 public:
  explicit Buffer(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
  int failed() const { return failed_; }

 protected:
  // Called when the buffer is full: draining makes room, then c is stored. With eof as c there is
  // nothing to store, and not_eof keeps the result from looking like a failure.
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes out all that is pending. One write may take only part of it, so the loop goes on from
  // where the last one stopped, and a write interrupted by a signal is tried again.
  bool Drain() {
    const char* at = pbase();
    while (at < pptr()) {
      const ssize_t n = ::write(fd_, at, static_cast<size_t>(pptr() - at));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        // A write that takes nothing sets no errno; ENOSPC stands in so that failed_ is not zero
        // and the loop ends.
        failed_ = n < 0 ? errno : ENOSPC;
        return false;
      }
      at += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
  }

  // Borrowed: OutputFile closes it, not the buffer.
  int fd_;
  int failed_ = 0;
  std::array<char, 64 * 1024> buffer_{};
};

namespace {

std::string Reason(int err) { return std::strerror(err); }

// The bits a new file gets from the umask (read without changing it for good).
mode_t UmaskBits() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  // A umask of 022 gives 0644.
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

OutputFile::OutputFile(std::string name) : name_(std::move(name)) {}
OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Open(std::string& error) {
  // The temporary file lies in the same directory as the final one, because rename cannot cross
  // file systems.
  std::string pattern = name_ + ".XXXXXX";
  // mkostemp writes the chosen name over the X characters, so it needs a writable array with its
  // own terminator.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  fd_ = ::mkostemp(buffer.data(), O_CLOEXEC);
  if (fd_ < 0) {
    error = "cannot make a temporary file beside " + name_ + ": " + Reason(errno);
    return false;
  }
  // Set only once the file exists, since Abandon unlinks whatever is named here.
  temporary_.assign(buffer.data());
  // The bits of the file replaced (not of a link's target: the link is replaced too).
  struct stat st {};
  // mkostemp creates the file for its owner alone, so the permissions must be set explicitly.
  const mode_t bits = ::lstat(name_.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : UmaskBits();
  if (::fchmod(fd_, bits) != 0) {
    error = "cannot set the permissions of " + temporary_ + ": " + Reason(errno);
    Abandon();
    return false;
  }
  buffer_ = std::make_unique<Buffer>(fd_);
  stream_ = std::make_unique<std::ostream>(buffer_.get());
  return true;
}

// Needs an Open that succeeded, since the stream is used unchecked.
bool OutputFile::Commit(std::string& error) {
  stream_->flush();
  if (!*stream_) {
    error = "writing " + temporary_ + " failed: " + Reason(buffer_->failed() != 0 ? buffer_->failed() : EIO);
    Abandon();
    return false;
  }
  int rc;
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  do rc = ::fsync(fd_); while (rc != 0 && errno == EINTR);
  if (rc != 0 || ::close(fd_) != 0) {
    error = "writing " + temporary_ + " failed: " + Reason(errno);
    fd_ = -1;
    Abandon();
    return false;
  }
  fd_ = -1;
  if (::rename(temporary_.c_str(), name_.c_str()) != 0) {
    error = "cannot put " + name_ + " in place: " + Reason(errno);
    Abandon();
    return false;
  }
  // The temporary name is gone after the rename; clearing it leaves the destructor nothing to
  // unlink.
  temporary_.clear();
  return true;
}

// Can be called repeatedly, as each step clears what it released. The stream goes before the
// buffer it points to, and text still in the buffer is dropped unwritten.
void OutputFile::Abandon() {
  stream_.reset();
  buffer_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

}  // namespace tool
