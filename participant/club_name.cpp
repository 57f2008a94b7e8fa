// The club-name file: its path, its one line, reading it and writing it whole.
#include "participant/club_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "text/cp437.h"

namespace participant {
namespace {

// A name file is one line; anything this large is not one.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = s.find_last_not_of(" \t\r");
  if (last == std::string_view::npos || last < first) return {};
  return s.substr(first, last - first + 1);
}

bool IsNameKey(std::string_view key) {
  if (key.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const char c = key[i];
    if ((c | 0x20) != "name"[i]) return false;
  }
  return true;
}

std::string SystemError(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// The whole file, or nothing with err set (ENOENT: there is none).
std::optional<std::string> ReadWhole(const std::string& path, int& err, bool& too_large) {
  too_large = false;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return std::nullopt;
  }
  std::string contents;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      err = errno;
      close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > kMaxFileBytes) {
      too_large = true;
      close(fd);
      return std::nullopt;
    }
  }
  close(fd);
  return contents;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace

std::string ClubNamePath(std::string_view fileblock_name) {
  const std::size_t slash = fileblock_name.rfind('/');
  std::string path = slash == std::string_view::npos ? std::string() : std::string(fileblock_name.substr(0, slash + 1));
  path += kClubNameFile;
  return path;
}

bool CheckClubName(std::string_view utf8, std::string& cp437, std::string& error) {
  const std::string_view name = Trim(utf8);
  if (name.empty()) {
    error = "the name is empty";
    return false;
  }
  std::string why;
  const std::optional<std::string> bytes = text::Utf8ToInterchange(name, why);
  if (!bytes) {
    error = why.starts_with("bytes") ? "the name holds " + why : why;
    return false;
  }
  for (const char c : *bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      error = "the name holds a control character";
      return false;
    }
  }
  if (bytes->size() > kClubNameMax) {
    error = "the name is longer than " + std::to_string(kClubNameMax) + " characters";
    return false;
  }
  cp437 = *bytes;
  return true;
}

bool ParseClubNameFile(std::string_view contents, std::string& utf8, std::string& error) {
  if (contents.starts_with(kByteOrderMark)) contents.remove_prefix(kByteOrderMark.size());
  std::optional<std::string> found;
  int line_number = 0;
  while (!contents.empty()) {
    ++line_number;
    const std::size_t end = contents.find('\n');
    const std::string_view line = Trim(contents.substr(0, end));
    contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    const std::string where = "line " + std::to_string(line_number) + ": ";
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !IsNameKey(Trim(line.substr(0, equals)))) {
      error = where + "not a \"name = ...\" line";
      return false;
    }
    if (found) {
      error = where + "a second \"name = ...\" line";
      return false;
    }
    std::string cp437;
    const std::string_view value = Trim(line.substr(equals + 1));
    if (!CheckClubName(value, cp437, error)) {
      error = where + error;
      return false;
    }
    found = std::string(value);
  }
  if (!found) {
    error = "no \"name = ...\" line";
    return false;
  }
  utf8 = *found;
  return true;
}

std::string ClubNameFileText(std::string_view utf8) {
  std::string text = "name = ";
  text += Trim(utf8);
  text += '\n';
  return text;
}

ClubName ReadClubName(std::string_view fileblock_name) {
  ClubName result;
  const std::string path = ClubNamePath(fileblock_name);
  int err = 0;
  bool too_large = false;
  const std::optional<std::string> contents = ReadWhole(path, err, too_large);
  if (!contents && !too_large && err == ENOENT) return result;
  result.outcome = ClubName::Outcome::kBad;
  const std::string file(kClubNameFile);
  if (too_large) {
    result.error = file + " is larger than a name file can be";
    return result;
  }
  if (!contents) {
    result.error = SystemError(file + " cannot be read", err);
    return result;
  }
  std::string error;
  if (!ParseClubNameFile(*contents, result.utf8, error)) {
    result.utf8.clear();
    result.error = file + ", " + error;
    return result;
  }
  CheckClubName(result.utf8, result.cp437, error);
  result.outcome = ClubName::Outcome::kSet;
  return result;
}

bool WriteClubName(std::string_view fileblock_name, std::string_view utf8, std::string& error) {
  std::string cp437;
  if (!CheckClubName(utf8, cp437, error)) return false;
  const std::string path = ClubNamePath(fileblock_name);
  const std::string fresh = path + ".new";
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = SystemError("cannot write " + path, errno);
    return false;
  }
  const bool written = WriteAll(fd, ClubNameFileText(utf8)) && fsync(fd) == 0;
  const int err = errno;
  if (close(fd) != 0 || !written) {
    error = SystemError("cannot write " + path, written ? errno : err);
    unlink(fresh.c_str());
    return false;
  }
  if (std::rename(fresh.c_str(), path.c_str()) != 0) {
    error = SystemError("cannot write " + path, errno);
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

bool RemoveClubName(std::string_view fileblock_name, std::string& error) {
  const std::string path = ClubNamePath(fileblock_name);
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = SystemError("cannot remove " + path, errno);
  return false;
}

}  // namespace participant
