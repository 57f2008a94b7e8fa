#include "tool/temporary_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace tool {
namespace {

// The bits a new file gets from the umask (read without changing it for good: the tool
// has one thread).
mode_t UmaskBits() {
  const mode_t mask = umask(022);
  umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

int MakeTemporaryBeside(const std::string& target, std::string& name) {
  std::string pattern = target + ".XXXXXX";
  const int fd = mkostemp(pattern.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st {};
  const mode_t bits = lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? st.st_mode & 07777 : UmaskBits();
  if (fchmod(fd, bits) != 0) {
    const int err = errno;
    close(fd);
    unlink(pattern.c_str());
    errno = err;
    return -1;
  }
  name = pattern;
  return fd;
}

}  // namespace tool
