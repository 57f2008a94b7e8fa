// The POSIX file services (Files() and SetFileServices live in file_services_registry.cpp).
//
// PosixErrorFor (file_services_posix.h) is the one place where errno becomes a store
// error number. Every call retries on EINTR: the store's SIGTERM/SIGHUP handler is
// installed without SA_RESTART, so that a blocked key wait wakes up, and file calls must
// not fail because of it.
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "store/file_services.h"
#include "store/internal/file_services_posix.h"

namespace store {

Status PosixErrorFor(int err, PosixCall call) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      // A missing directory on create is "path not found"; on open, erase and rename
      // "file not found". The other calls work on an open file: there it is unexpected.
      if (call == PosixCall::kCreate) return Status(kErrPathNotFound);
      return Status(call == PosixCall::kOther ? kErrOs : kErrFileNotFound);
    case EXDEV:
      return Status(kErrPathNotFound);
    case EMFILE:
    case ENFILE:
      return Status(kErrTooManyOpenFiles);
    case EBADF:
      return Status(kErrInvalidHandle);
    case EINVAL:
      return Status(call == PosixCall::kOpen || call == PosixCall::kCreate ? kErrInvalidAccess
                                                                           : kErrOs);
    case ENOMEDIUM:
    case ENXIO:
    case ENODEV:
    case EBUSY:
    case ETIMEDOUT:
      return Status(kErrNotReady);
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return Status(kErrShortWrite);
    default:
      return Status(kErrOs);
  }
}

namespace {

// The folder a file name lies in.
std::string FolderOf(const std::string& name) {
  size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
}

// Makes the directory entry of a newly created file durable.
Status CommitDirectoryOf(const std::string& name) {
  std::string dir = FolderOf(name);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return PosixErrorFor(errno, PosixCall::kOther);
  int rc;
  do rc = ::fsync(fd); while (rc != 0 && errno == EINTR);
  int err = errno;
  ::close(fd);
  // Some file systems cannot sync a directory; the file's own data is still committed.
  if (rc != 0 && err != EINVAL && err != EROFS) return PosixErrorFor(err, PosixCall::kOther);
  return Status::Ok();
}

class PosixFile : public File {
 public:
  // size: the file's size as it was opened (0 when made).
  PosixFile(int fd, std::string name, bool read_only, bool created, uint64_t size = 0)
      : fd_(fd), name_(std::move(name)), read_only_(read_only), directory_pending_(created),
        committed_size_(size) {}
  ~PosixFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* got) override {
    if (got != nullptr) *got = 0;
    if (fd_ < 0) return Status(kErrInvalidHandle);
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        if (got != nullptr) *got = done;
        return PosixErrorFor(errno, PosixCall::kOther);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    if (got != nullptr) *got = done;
    return done == out.size() ? Status::Ok() : Status(kErrShortRead);
  }

  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    // A read-only file refuses writes as access denied, which callers turn into
    // kErrReadOnlyOs.
    if (read_only_) return Status(kErrOs);
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixErrorFor(errno, PosixCall::kOther);
      }
      if (n == 0) return Status(kErrShortWrite);
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  Status WriteAtDurably(uint64_t offset, std::span<const uint8_t> data) override {
#if defined(__linux__) && defined(RWF_DSYNC)
    // A file just made (its name not yet committed) or given new permissions needs the
    // whole commit; so does a kernel without per-write sync (the first call tells).
    if (fd_ >= 0 && !read_only_ && !directory_pending_ && !metadata_changed_ && !data.empty()) {
      size_t done = 0;
      while (done < data.size()) {
        iovec piece{const_cast<uint8_t*>(data.data() + done), data.size() - done};
        const ssize_t n = ::pwritev2(fd_, &piece, 1, static_cast<off_t>(offset + done), RWF_DSYNC);
        if (n < 0) {
          if (errno == EINTR) continue;
          if (done == 0 && (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL)) break;
          return PosixErrorFor(errno, PosixCall::kOther);
        }
        if (n == 0) return Status(kErrShortWrite);
        done += static_cast<size_t>(n);
      }
      if (done == data.size()) return Status::Ok();
    }
#endif
    STORE_RETURN_IF_ERROR(WriteAt(offset, data));
    return Commit();
  }

  Status Size(uint64_t& size) override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return PosixErrorFor(errno, PosixCall::kOther);
    size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    if (read_only_) return Status(kErrOs);
    int rc;
    do rc = ::ftruncate(fd_, static_cast<off_t>(size)); while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::Ok() : PosixErrorFor(errno, PosixCall::kOther);
  }

  // fdatasync where the file's size is what it was at the last commit (or the open) and
  // no permission or owner changed since: the data then needs no inode's commit (a
  // journal commit on ext4) besides its own, the modification time excepted, which no
  // one relies on. A size that changed, or a file just made, takes fsync.
  Status Commit() override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    struct stat st {};
    const bool sized = ::fstat(fd_, &st) == 0;
    const uint64_t size = sized ? static_cast<uint64_t>(st.st_size) : 0;
    const bool data_only = sized && size == committed_size_ && !metadata_changed_ && !directory_pending_;
    int rc;
    do rc = data_only ? ::fdatasync(fd_) : ::fsync(fd_); while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      // A read-only descriptor on some file systems cannot be synced; nothing was written.
      if (read_only_ && errno == EBADF) return Status::Ok();
      return PosixErrorFor(errno, PosixCall::kOther);
    }
    if (sized) committed_size_ = size;
    metadata_changed_ = false;
    if (directory_pending_) {
      STORE_RETURN_IF_ERROR(CommitDirectoryOf(name_));
      directory_pending_ = false;
    }
    return Status::Ok();
  }

  void StartWriteback(uint64_t offset, uint64_t length) override {
#if defined(__linux__) && defined(SYNC_FILE_RANGE_WRITE)
    // Starts writing the dirty pages of the range and returns: the disk works while the
    // program goes on, and the fsync of Commit later finds them written. Only the pages
    // wholly inside the range: a page shared with the next write would make that write
    // wait until the page is on the disk.
    constexpr uint64_t kPage = 4096;
    const uint64_t first = (offset + kPage - 1) / kPage * kPage;
    const uint64_t end = (offset + length) / kPage * kPage;
    if (fd_ >= 0 && !read_only_ && end > first) {
      (void)::sync_file_range(fd_, static_cast<off_t>(first), static_cast<off_t>(end - first), SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)offset;
    (void)length;
#endif
  }

  Status TakeAccessOf(const FileFacts& model) override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    if (!model.exists) return Status::Ok();
    // Only root may give a file away; the bits are set after it, as a change of owner
    // may clear some of them.
    if (::geteuid() == 0 && ::fchown(fd_, model.owner, model.group) != 0) {
      return PosixErrorFor(errno, PosixCall::kOther);
    }
    metadata_changed_ = true;
    if (::fchmod(fd_, static_cast<mode_t>(model.mode & 07777)) != 0) {
      return PosixErrorFor(errno, PosixCall::kOther);
    }
    return Status::Ok();
  }

  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    return SetLock(offset, length, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    return SetLock(offset, length, F_UNLCK);
  }

  Status TestLock(uint64_t offset, uint64_t length, LockKind kind, bool& free) override {
    free = false;
    if (fd_ < 0) return Status(kErrInvalidHandle);
    struct flock lock = Range(offset, length, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
    int rc;
    do rc = ::fcntl(fd_, F_OFD_GETLK, &lock); while (rc != 0 && errno == EINTR);
    if (rc != 0) return LockError(errno);
    free = lock.l_type == F_UNLCK;
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    int fd = fd_;
    fd_ = -1;
    // After close() the descriptor is gone whatever it returns, EINTR included.
    if (::close(fd) != 0 && errno != EINTR) return PosixErrorFor(errno, PosixCall::kOther);
    return Status::Ok();
  }

 private:
  static struct flock Range(uint64_t offset, uint64_t length, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    lock.l_len = static_cast<off_t>(length);
    lock.l_pid = 0;  // open-file-description locks want 0 here
    return lock;
  }

  // A lock another holder keeps is kErrLockedElsewhere; a file system or descriptor that
  // cannot lock (no lock manager on a network folder, a read-only descriptor asked for an
  // exclusive lock) kErrLockFailed; a closed file kErrInvalidHandle.
  static Status LockError(int err) {
    if (err == EAGAIN || err == EACCES) return Status(kErrLockedElsewhere);
    return Status(kErrLockFailed);
  }

  Status SetLock(uint64_t offset, uint64_t length, short type) {
    if (fd_ < 0) return Status(kErrInvalidHandle);
    struct flock lock = Range(offset, length, type);
    int rc;
    do rc = ::fcntl(fd_, F_OFD_SETLK, &lock); while (rc != 0 && errno == EINTR);
    return rc == 0 ? Status::Ok() : LockError(errno);
  }

  int fd_;
  std::string name_;
  bool read_only_;
  bool directory_pending_;
  uint64_t committed_size_;        // the size at the last commit, or the open
  bool metadata_changed_ = false;  // permissions or owner set since
};

int OpenRetrying(const std::string& name, int flags) {
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC, 0666); while (fd < 0 && errno == EINTR);
  return fd;
}

class PosixFileServices : public FileServices {
 public:
  Status Create(const std::string& name, std::unique_ptr<File>& out) override {
    int fd = OpenRetrying(name, O_RDWR | O_CREAT | O_TRUNC);
    if (fd < 0) return PosixErrorFor(errno, PosixCall::kCreate);
    out = std::make_unique<PosixFile>(fd, name, false, true);
    return Status::Ok();
  }

  Status Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) override {
    int fd = OpenRetrying(name, read_only ? O_RDONLY : O_RDWR);
    if (fd < 0) return PosixErrorFor(errno, PosixCall::kOpen);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      // A directory opens read-only on Linux but is no file to the store: access denied.
      ::close(fd);
      return Status(kErrOs);
    }
    out = std::make_unique<PosixFile>(fd, name, read_only, false, static_cast<uint64_t>(st.st_size));
    return Status::Ok();
  }

  Status Erase(const std::string& name) override {
    if (::unlink(name.c_str()) != 0) return PosixErrorFor(errno, PosixCall::kErase);
    return Status::Ok();
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
      return Status::Ok();
    }
    if (errno != EINVAL && errno != ENOSYS) return RenameError(errno);
    // The file system cannot rename without replacing: a hard link fails when the target
    // exists, so link and unlink give the same guarantee.
    if (::link(from.c_str(), to.c_str()) != 0) return RenameError(errno);
    if (::unlink(from.c_str()) != 0) {
      int err = errno;
      ::unlink(to.c_str());
      return RenameError(err);
    }
    return Status::Ok();
  }

  Status Exists(const std::string& name, bool& exists) override {
    struct stat st {};
    exists = false;
    if (::stat(name.c_str(), &st) == 0) {
      exists = true;
      return Status::Ok();
    }
    if (errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG) return Status::Ok();
    return PosixErrorFor(errno, PosixCall::kOther);
  }

  Status Facts(const std::string& name, FileFacts& facts) override {
    facts = FileFacts{};
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return Missing(errno);
    facts.link = S_ISLNK(st.st_mode);
    // A dangling link names no file.
    if (facts.link && ::stat(name.c_str(), &st) != 0) return Missing(errno);
    facts.exists = true;
    facts.mode = static_cast<uint32_t>(st.st_mode & 07777);
    facts.owner = st.st_uid;
    facts.group = st.st_gid;
    facts.size = static_cast<uint64_t>(st.st_size);
    facts.regular = S_ISREG(st.st_mode);
    return Status::Ok();
  }

  Status CommitFolder(const std::string& name) override { return CommitDirectoryOf(name); }

  Status ListNames(const std::string& stem, std::vector<std::string>& names) override {
    names.clear();
    const size_t slash = stem.find_last_of('/');
    const std::string before = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
    const std::string prefix = stem.substr(before.size());
    DIR* dir = ::opendir(before.empty() ? "." : before.c_str());
    if (dir == nullptr) return Missing(errno);
    for (errno = 0;; errno = 0) {
      const struct dirent* entry = ::readdir(dir);
      if (entry == nullptr) break;
      const std::string_view entry_name(entry->d_name);
      if (entry_name.substr(0, prefix.size()) == prefix && entry_name != "." && entry_name != "..") {
        names.push_back(before + std::string(entry_name));
      }
    }
    const int err = errno;
    ::closedir(dir);
    return err == 0 ? Status::Ok() : PosixErrorFor(err, PosixCall::kOther);
  }

  Status CreateUnique(const std::string& stem, const std::string& suffix, std::string& name,
                      std::unique_ptr<File>& out) override {
    std::string pattern = stem + "XXXXXX" + suffix;
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd;
    do {
      fd = ::mkostemps(buffer.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return PosixErrorFor(errno, PosixCall::kCreate);
    name.assign(buffer.data());
    out = std::make_unique<PosixFile>(fd, name, false, true);
    return Status::Ok();
  }

  Status CreateNoFollow(const std::string& name, std::unique_ptr<File>& out) override {
    int fd = OpenRetrying(name, O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW);
    if (fd < 0) return PosixErrorFor(errno, PosixCall::kCreate);
    out = std::make_unique<PosixFile>(fd, name, false, true);
    return Status::Ok();
  }

  Status OpenOrCreateNoFollow(const std::string& name, bool read_only,
                              std::unique_ptr<File>& out, bool& created) override {
    created = false;
    const int mode = read_only ? O_RDONLY : O_RDWR;
    for (int attempt = 0; attempt < 8; ++attempt) {
      int fd = OpenRetrying(name, mode | O_NOFOLLOW);
      if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
          ::close(fd);
          return Status(kErrOs);
        }
        out = std::make_unique<PosixFile>(fd, name, read_only, false, static_cast<uint64_t>(st.st_size));
        return Status::Ok();
      }
      if (errno != ENOENT || read_only) return PosixErrorFor(errno, PosixCall::kOpen);
      do fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      while (fd < 0 && errno == EINTR);
      if (fd >= 0) {
        created = true;
        out = std::make_unique<PosixFile>(fd, name, false, true);
        return Status::Ok();
      }
      // Made by another caller between the two calls: open that one.
      if (errno != EEXIST) return PosixErrorFor(errno, PosixCall::kCreate);
    }
    return Status(kErrOs);
  }

  Status FreeSpace(const std::string& name, uint64_t& free, uint64_t& volume) override {
    struct stat st {};
    std::string place = name;
    if (::stat(place.c_str(), &st) != 0) {
      place = FolderOf(name);
      if (::stat(place.c_str(), &st) != 0) return PosixErrorFor(errno, PosixCall::kOther);
    }
    struct statvfs vfs {};
    if (::statvfs(place.c_str(), &vfs) != 0) return PosixErrorFor(errno, PosixCall::kOther);
    free = static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_frsize);
    volume = static_cast<uint64_t>(st.st_dev);
    return Status::Ok();
  }

 private:
  static Status Missing(int err) {
    if (err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG) return Status::Ok();
    return PosixErrorFor(err, PosixCall::kOther);
  }

  static Status RenameError(int err) {
    // An existing target is "access denied", never a replacement.
    if (err == EEXIST || err == ENOTEMPTY) return Status(kErrOs);
    return PosixErrorFor(err, PosixCall::kRename);
  }
};

}  // namespace

FileServices& PosixFiles() {
  static PosixFileServices services;
  return services;
}

}  // namespace store
