// The output file: the kinds of file a name may give, and writing each as it needs.
#include "participant/output_file.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace participant {
namespace {

// The most links followed from one name, as the kernel allows.
constexpr int kMostLinks = 40;

std::string Reason(int err) { return std::strerror(err); }

std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Follows the symbolic links that start at path to the name they end at, which is not a
// link (or does not exist). False with err set when a link cannot be read or the chain
// does not end.
bool FollowLinks(const std::string& path, std::string& end, int& err) {
  std::string at = path;
  for (int hops = 0; hops <= kMostLinks; ++hops) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) {
        err = errno;
        return false;
      }
      end = at;
      return true;
    }
    if (!S_ISLNK(st.st_mode)) {
      end = at;
      return true;
    }
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
    if (length < 0) {
      err = errno;
      return false;
    }
    target.resize(static_cast<std::size_t>(length));
    // A relative link is relative to the folder it lies in.
    if (!target.starts_with('/') && at.find('/') != std::string::npos) target = FolderOf(at) + "/" + target;
    at = target;
  }
  err = ELOOP;
  return false;
}

// The bits a new file gets from the umask (read without changing it for good: both
// programs have one thread).
mode_t UmaskBits() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

// Makes the folder's entry of a file just renamed into it durable. Some file systems
// cannot sync a folder; the file's data is committed all the same.
int CommitFolderOf(const std::string& name) {
  const int fd = ::open(FolderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc;
  do rc = ::fsync(fd); while (rc != 0 && errno == EINTR);
  const int err = rc == 0 ? 0 : errno;
  ::close(fd);
  return err == EINVAL || err == EROFS || err == EBADF ? 0 : err;
}

void Pause50Milliseconds() {
  const struct timespec pause = {0, 50'000'000};
  ::nanosleep(&pause, nullptr);
}

}  // namespace

// ---- DescriptorBuffer ----

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int DescriptorBuffer::sync() { return Drain() ? 0 : -1; }

bool DescriptorBuffer::Drain() {
  if (failed_ != 0) return false;
  const char* at = pbase();
  while (at < pptr()) {
    const ssize_t n = ::write(fd_, at, static_cast<std::size_t>(pptr() - at));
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

// ---- OutputFile ----

OutputFile::OutputFile(std::string path, std::string shown)
    : path_(std::move(path)), shown_(std::move(shown)), stream_(std::make_unique<std::ostream>(nullptr)) {}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Abandon() {
  stream_->rdbuf(nullptr);
  buffer_.reset();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!committed_ && !temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool OutputFile::Fail(const std::string& what, int error, std::string reason, const std::string& tail) {
  reason_ = reason.empty() ? Reason(error) : std::move(reason);
  message_ = what + ": " + reason_ + tail;
  error_ = error;
  Abandon();
  return false;
}

bool OutputFile::Open(const WaitProc& wait) {
  std::string end;
  int err = 0;
  if (!FollowLinks(path_, end, err)) return Fail("cannot write " + shown_, err);
  struct stat st {};
  if (::lstat(end.c_str(), &st) != 0) {
    if (errno != ENOENT) return Fail("cannot write " + shown_, errno);
    return OpenReplacement(end);
  }
  if (S_ISREG(st.st_mode)) return OpenReplacement(end);
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    return OpenStraight(end, S_ISFIFO(st.st_mode), S_ISSOCK(st.st_mode), wait);
  }
  if (S_ISDIR(st.st_mode)) return Fail("cannot write " + shown_, EISDIR);
  // A block device is a disk: no output of ours is meant to overwrite one.
  return Fail("cannot write " + shown_, ENOTSUP,
              "it is a block device (output goes to files, character devices, FIFOs and sockets)");
}

bool OutputFile::OpenReplacement(const std::string& target) {
  const std::string beside = target == path_ ? shown_ : shown_ + " (" + target + ")";
  std::string pattern = target + ".XXXXXX";
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) return Fail("cannot make a temporary file beside " + beside, errno);
  temporary_ = pattern;
  final_ = target;
  // The new file is who may read the old one: its bits, and as root its owner and group
  // (set first, as a change of owner may clear some bits). Another user keeps the group
  // where the system lets them.
  struct stat st {};
  mode_t bits = UmaskBits();
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    bits = st.st_mode & 07777;
    if (::geteuid() == 0) {
      if (::fchown(fd_, st.st_uid, st.st_gid) != 0) {
        return Fail("cannot give the new " + shown_ + " the owner of the old one", errno);
      }
    } else {
      (void)!::fchown(fd_, static_cast<uid_t>(-1), st.st_gid);
    }
  }
  if (::fchmod(fd_, bits) != 0) {
    return Fail("cannot give the new " + shown_ + " the permissions of the old one", errno);
  }
  buffer_ = std::make_unique<DescriptorBuffer>(fd_);
  stream_->rdbuf(buffer_.get());
  stream_->clear();
  return true;
}

bool OutputFile::OpenStraight(const std::string& target, bool fifo, bool socket, const WaitProc& wait) {
  if (socket) {
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (target.size() >= sizeof address.sun_path) return Fail("cannot write " + shown_, ENAMETOOLONG);
    std::memcpy(address.sun_path, target.c_str(), target.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<const struct sockaddr*>(&address), sizeof address) != 0) {
      const int err = errno;
      ::close(fd_);
      fd_ = -1;
      errno = err;
    }
    if (fd_ < 0) return Fail("cannot write " + shown_, errno);
  } else {
    // Opened without blocking: a FIFO without a reader, or a line waiting for its
    // carrier, must not hold the program where no signal can end the wait.
    for (;;) {
      fd_ = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd_ >= 0 || errno == EINTR) {
        if (fd_ >= 0) break;
        continue;
      }
      if (!(fifo && errno == ENXIO)) return Fail("cannot write " + shown_, errno);
      if (!wait) return Fail("cannot write " + shown_, ENXIO, "nothing reads from the FIFO");
      if (!wait()) return Fail("cannot write " + shown_, EINTR, "stopped waiting for the FIFO's reader");
      Pause50Milliseconds();
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || S_ISREG(st.st_mode)) {
      // Swapped for a file since it was looked at: never written into in place.
      return Fail("cannot write " + shown_, EAGAIN, "it changed while being opened");
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      return Fail("cannot write " + shown_, errno);
    }
  }
  final_ = target;
  buffer_ = std::make_unique<DescriptorBuffer>(fd_);
  stream_->rdbuf(buffer_.get());
  stream_->clear();
  return true;
}

bool OutputFile::Commit() {
  if (fd_ < 0) return false;
  stream_->flush();
  const bool replacing = replaces();
  const std::string kept = replacing ? "; " + shown_ + " is left as it was" : "";
  if (!*stream_) {
    const int err = buffer_->failed() != 0 ? buffer_->failed() : EIO;
    return Fail("writing " + shown_ + " failed", err, {}, kept);
  }
  if (!replacing) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR) return Fail("writing " + shown_ + " failed", errno);
    committed_ = true;
    return true;
  }
  // The data reaches the disk before the rename puts the file in place.
  int rc;
  do rc = ::fsync(fd_); while (rc != 0 && errno == EINTR);
  if (rc != 0) return Fail("writing " + shown_ + " failed", errno, {}, kept);
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) return Fail("writing " + shown_ + " failed", errno, {}, kept);
  if (::rename(temporary_.c_str(), final_.c_str()) != 0) {
    return Fail("cannot put " + shown_ + " in place", errno);
  }
  committed_ = true;
  temporary_.clear();
  if (const int err = CommitFolderOf(final_); err != 0) {
    return Fail(shown_ + " is in place, but its folder could not be made durable", err);
  }
  return true;
}

}  // namespace participant
