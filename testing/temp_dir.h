// A fresh temporary directory for one test, removed with everything in it at the end.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "archery-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A file name inside the directory.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // A device like /dev/full (every write fails: no space), of the test's own where the
  // test may make one (as root), so that a fault that replaces the device replaces only
  // that one; else /dev/full itself, which a user other than root cannot replace.
  std::string FullDevice() const {
    const std::string own = File("full");
    if (geteuid() == 0 && mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) return own;
    return "/dev/full";
  }

 private:
  std::filesystem::path path_;
};

// The whole of a file's bytes; empty when it cannot be read.
inline std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
