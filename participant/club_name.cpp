// The club-name file: finding a setting's line, reading the file with a size limit, the
// screen's check of a name, and writing a line into the file whole.
#include "participant/club_name.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "participant/results_writers.h"
#include "text/cp437.h"

namespace participant {
namespace {

// A name file is a few lines; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The first line of a setting: its number, its bytes (with its line end) and its value.
struct KeyLine {
  bool found = false;
  int number = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string value;
};

KeyLine FindKeyLine(std::string_view contents, std::string_view key) {
  std::size_t offset = contents.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  for (int number = 1; offset < contents.size(); ++number) {
    const std::size_t newline = contents.find('\n', offset);
    const std::size_t next = newline == std::string_view::npos ? contents.size() : newline + 1;
    std::string_view line = contents.substr(offset, (newline == std::string_view::npos ? contents.size() : newline) - offset);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trimmed(line);
    const auto equals = line.find('=');
    if (!line.empty() && line.front() != '#' && equals != std::string_view::npos &&
        Trimmed(line.substr(0, equals)) == key) {
      return {true, number, offset, next, std::string(Trimmed(line.substr(equals + 1)))};
    }
    offset = next;
  }
  return {};
}

std::string PathIn(const std::string& folder) {
  return folder.empty() ? std::string(kClubNameFile) : folder + "/" + std::string(kClubNameFile);
}

std::string SystemError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// The whole file, or nothing with err set (ENOENT: there is none; EFBIG: too large).
std::optional<std::string> ReadWhole(const std::string& path, int& err) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return std::nullopt;
  }
  std::string contents;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      err = got < 0 ? errno : 0;
      break;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > kLargestFile) {
      err = EFBIG;
      break;
    }
  }
  close(fd);
  if (err != 0) return std::nullopt;
  return contents;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = write(fd, data.data(), data.size());
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// Replaces the file by one holding contents: written beside it, then renamed over it.
bool Replace(const std::string& path, std::string_view contents, std::string& error) {
  const std::string fresh = path + ".new";
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = SystemError("cannot write " + path, errno);
    return false;
  }
  const bool written = WriteAll(fd, contents) && fsync(fd) == 0;
  const int err = errno;
  const bool closed = close(fd) == 0;
  if (!written || !closed || std::rename(fresh.c_str(), path.c_str()) != 0) {
    error = SystemError("cannot write " + path, written && closed ? errno : err);
    unlink(fresh.c_str());
    return false;
  }
  return true;
}

// The file as it is, "" when there is none; false with the reason when it cannot be read.
bool Existing(const std::string& path, std::string& contents, std::string& error) {
  int err = 0;
  if (std::optional<std::string> read = ReadWhole(path, err)) {
    contents = std::move(*read);
    return true;
  }
  if (err == ENOENT) return true;
  error = err == EFBIG ? path + " is larger than a name file can be" : SystemError("cannot read " + path, err);
  return false;
}

}  // namespace

// Only a name that comes through clean: a damaged one would show as rubbish.
std::optional<std::string> ParseClubName(std::string_view contents) { return ParseClubSetting(contents, "name"); }

std::optional<std::string> ReadClubName(const std::string& folder) {
  int err = 0;
  const std::optional<std::string> contents = ReadWhole(PathIn(folder), err);
  if (!contents) return std::nullopt;
  return ParseClubName(*contents);
}

std::string ClubFolder(std::string_view fileblock_name) {
  const std::size_t slash = fileblock_name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? "/" : std::string(fileblock_name.substr(0, slash));
}

bool CheckClubName(std::string_view utf8, std::string& cp437, std::string& error) {
  const std::string_view name = Trimmed(utf8);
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

ClubName ReadScreenClubName(const std::string& folder) {
  ClubName result;
  const std::string file(kClubNameFile);
  int err = 0;
  const std::optional<std::string> contents = ReadWhole(PathIn(folder), err);
  if (!contents) {
    if (err == ENOENT) return result;
    result.outcome = ClubName::Outcome::kBad;
    result.error = err == EFBIG ? file + " is larger than a name file can be" : SystemError(file + " cannot be read", err);
    return result;
  }
  const KeyLine line = FindKeyLine(*contents, "name");
  if (!line.found) return result;
  std::string error;
  if (!CheckClubName(line.value, result.cp437, error)) {
    result.outcome = ClubName::Outcome::kBad;
    result.error = file + ", line " + std::to_string(line.number) + ": " + error;
    return result;
  }
  result.outcome = ClubName::Outcome::kSet;
  result.utf8 = line.value;
  return result;
}

bool WriteClubSetting(const std::string& folder, std::string_view key, std::string_view value,
                      std::string& error) {
  const std::string path = PathIn(folder);
  std::string contents;
  if (!Existing(path, contents, error)) return false;
  const std::string new_line = std::string(key) + " = " + std::string(Trimmed(value)) + "\n";
  const KeyLine line = FindKeyLine(contents, key);
  if (line.found) {
    contents.replace(line.begin, line.end - line.begin, new_line);
  } else {
    if (!contents.empty() && contents.back() != '\n') contents += '\n';
    contents += new_line;
  }
  return Replace(path, contents, error);
}

bool RemoveClubSetting(const std::string& folder, std::string_view key, std::string& error) {
  const std::string path = PathIn(folder);
  std::string contents;
  if (!Existing(path, contents, error)) return false;
  const KeyLine line = FindKeyLine(contents, key);
  if (!line.found) return true;
  contents.erase(line.begin, line.end - line.begin);
  std::string_view rest = contents;
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) return Replace(path, contents, error);
  if (unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = SystemError("cannot remove " + path, errno);
  return false;
}

bool WriteClubName(const std::string& folder, std::string_view utf8, std::string& error) {
  std::string cp437;
  if (!CheckClubName(utf8, cp437, error)) return false;
  return WriteClubSetting(folder, "name", utf8, error);
}

bool RemoveClubName(const std::string& folder, std::string& error) { return RemoveClubSetting(folder, "name", error); }

bool CheckShootText(std::string_view utf8, std::string& error) {
  const std::string_view text = Trimmed(utf8);
  if (text.empty()) {
    error = "it is empty";
    return false;
  }
  if (CleanUtf8(text) != text) {
    error = "it holds a control character or bytes that are not UTF-8";
    return false;
  }
  const auto characters = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > kShootTextMax) {
    error = "it is longer than " + std::to_string(kShootTextMax) + " characters";
    return false;
  }
  return true;
}

std::optional<std::string> ParseClubSetting(std::string_view contents, std::string_view key) {
  const KeyLine line = FindKeyLine(contents, key);
  if (!line.found || line.value.empty() || CleanUtf8(line.value) != line.value) return std::nullopt;
  return line.value;
}

std::optional<std::string> ReadClubSetting(const std::string& folder, std::string_view key) {
  int err = 0;
  const std::optional<std::string> contents = ReadWhole(PathIn(folder), err);
  return contents ? ParseClubSetting(*contents, key) : std::nullopt;
}

ResultsHeading ReadResultsHeading(const std::string& folder) {
  int err = 0;
  const std::string contents = ReadWhole(PathIn(folder), err).value_or("");
  ResultsHeading heading;
  heading.club_name = ParseClubSetting(contents, "name").value_or("");
  heading.title = ParseClubSetting(contents, kTitleKey).value_or("Results");
  heading.date = ParseClubSetting(contents, kDateKey).value_or(TodaysDate());
  return heading;
}

}  // namespace participant
