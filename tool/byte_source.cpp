/*
 * Brings descriptor and stream reads to one ReadResult, where a count of 0 means the end only
 * without error or stop. Both sources look for a stop before taking bytes, so a stop loses none
 * already read.
 */
#include "tool/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tool/stop_signals.h"

namespace tool {

FdSource::FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {
  struct stat st {};
  // When fstat fails, regular_ stays false and the size 0, so reads wait as on a pipe.
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) {
    size_ = st.st_size;
    regular_ = true;
  }
}

FdSource::~FdSource() {
  if (owned_) close(fd_);
}

ReadResult FdSource::Read(char* buffer, std::size_t size) {
  ReadResult result;
  while (true) {
    if (regular_ ? StopSignal() != 0 : !WaitReadable(fd_)) {
      result.stopped = true;
      return result;
    }
    const ssize_t n = read(fd_, buffer, size);
    if (n >= 0) {
      result.count = static_cast<std::size_t>(n);
      return result;
    }
    // EINTR: a signal that is not a stop; EAGAIN: a non-blocking descriptor woke early.
    if (errno == EINTR || errno == EAGAIN) continue;
    result.error = errno;
    return result;
  }
}

ReadResult StreamSource::Read(char* buffer, std::size_t size) {
  ReadResult result;
  if (StopSignal() != 0) {
    result.stopped = true;
    return result;
  }
  in_.read(buffer, static_cast<std::streamsize>(size));
  result.count = static_cast<std::size_t>(in_.gcount());
  // Bytes that came before a failure are returned first; the stream stays bad, so the next call
  // gets 0 bytes and reports EIO.
  if (result.count == 0 && in_.bad()) result.error = EIO;
  return result;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& name, int& error) {
  int fd;
  do fd = open(name.c_str(), O_RDONLY | O_CLOEXEC); while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  error = 0;
  return std::make_unique<FdSource>(fd, true);
}

}  // namespace tool
