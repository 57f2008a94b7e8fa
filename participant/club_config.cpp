// The settings file: reading it without blocking, finding a key's line, writing a line
// whole.
#include "participant/club_config.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "participant/club_name.h"
#include "participant/club_stations.h"
#include "participant/output_file.h"

namespace participant {
namespace {

// A settings file is a few lines; anything this large is not one.
constexpr std::size_t kLargestFile = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool CheckName(std::string_view value, std::string& error) {
  std::string cp437;
  return CheckClubName(value, cp437, error);
}

// The shoot's texts: the reason reads "the title ..." in a message of the file's line.
template <const std::string_view& kKey>
bool CheckShootSetting(std::string_view value, std::string& error) {
  if (CheckShootText(value, error)) return true;
  error = "the " + std::string(kKey) + " " + error.substr(error.starts_with("it ") ? 3 : 0);
  return false;
}

bool CheckStations(std::string_view value, std::string& error) {
  if (value == "shared" || value == "single") return true;
  error = "stations = " + std::string(value) + " is neither shared nor single";
  return false;
}

constexpr std::array<ClubSetting, 4> kSettings = {{
    {kNameKey, CheckName},
    {kTitleKey, CheckShootSetting<kTitleKey>},
    {kDateKey, CheckShootSetting<kDateKey>},
    {kStationsKey, CheckStations},
}};

const ClubSetting* FindSetting(std::string_view key) {
  for (const ClubSetting& setting : kSettings) {
    if (setting.key == key) return &setting;
  }
  return nullptr;
}

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// One line of the file that sets a key: where it is (with its line end) and what it says.
struct SettingLine {
  std::string key;
  std::string value;
  int number = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
};

// Calls visit for every line of the form "key = value".
template <typename Visit>
void ForEachSettingLine(std::string_view contents, Visit visit) {
  std::size_t offset = contents.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
  for (int number = 1; offset < contents.size(); ++number) {
    const std::size_t newline = contents.find('\n', offset);
    const std::size_t line_end = newline == std::string_view::npos ? contents.size() : newline;
    const std::size_t next = newline == std::string_view::npos ? contents.size() : newline + 1;
    std::string_view line = contents.substr(offset, line_end - offset);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trimmed(line);
    const auto equals = line.find('=');
    if (!line.empty() && line.front() != '#' && equals != std::string_view::npos) {
      visit(SettingLine{std::string(Trimmed(line.substr(0, equals))), std::string(Trimmed(line.substr(equals + 1))),
                        number, offset, next});
    }
    offset = next;
  }
}

std::optional<SettingLine> FindLine(std::string_view contents, std::string_view key) {
  std::optional<SettingLine> found;
  ForEachSettingLine(contents, [&](SettingLine line) {
    if (!found && line.key == key) found = std::move(line);
  });
  return found;
}

std::string PathIn(const std::string& folder) {
  return folder.empty() ? std::string(kClubConfigFile) : folder + "/" + std::string(kClubConfigFile);
}

std::string SystemError(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// What kind of file a name is, for the refusal of one that is not a regular file.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

enum class Read { kNone, kRead, kBad };

// The whole file in contents; kBad with the reason in error. Looked at first and opened
// without blocking, so that nothing but a regular file is ever waited on or read.
Read ReadFile(const std::string& path, std::string& contents, std::string& error) {
  const std::string file(kClubConfigFile);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Read::kNone;
    error = SystemError(file + " cannot be read", errno);
    return Read::kBad;
  }
  const auto refuse_kind = [&](mode_t mode) {
    error = file + " is " + KindOf(mode) + ", not a settings file";
    return Read::kBad;
  };
  if (!S_ISREG(st.st_mode)) return refuse_kind(st.st_mode);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = SystemError(file + " cannot be read", errno);
    return Read::kBad;
  }
  // It may have been swapped since it was looked at.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse_kind(st.st_mode);
  }
  contents.clear();
  char buffer[4096];
  int err = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      err = got < 0 ? errno : 0;
      break;
    }
    contents.append(buffer, static_cast<std::size_t>(got));
    if (contents.size() > kLargestFile) {
      ::close(fd);
      error = file + " is larger than a settings file can be";
      return Read::kBad;
    }
  }
  ::close(fd);
  if (err != 0) {
    error = SystemError(file + " cannot be read", err);
    return Read::kBad;
  }
  return Read::kRead;
}

bool Replace(const std::string& path, std::string_view contents, std::string& error) {
  OutputFile file(path, std::string(kClubConfigFile));
  if (file.Open()) file.stream() << contents;
  if (file.Commit()) return true;
  error = file.message();
  return false;
}

// The file as it is, "" when there is none; false with the reason when it cannot serve.
bool Existing(const std::string& path, std::string& contents, std::string& error) {
  contents.clear();
  return ReadFile(path, contents, error) != Read::kBad;
}

}  // namespace

std::span<const ClubSetting> ClubSettings() { return kSettings; }

std::optional<std::string> ClubConfig::Get(std::string_view key) const {
  if (outcome != Outcome::kRead) return std::nullopt;
  const auto found = values.find(key);
  if (found == values.end() || !found->second.error.empty()) return std::nullopt;
  return found->second.text;
}

std::string ClubConfig::Problem(std::string_view key) const {
  if (outcome == Outcome::kBad) return error;
  const auto found = values.find(key);
  return found == values.end() ? std::string() : found->second.error;
}

ClubConfig ReadClubConfig(const std::string& folder) {
  ClubConfig config;
  std::string contents;
  switch (ReadFile(PathIn(folder), contents, config.error)) {
    case Read::kNone: return config;
    case Read::kBad: config.outcome = ClubConfig::Outcome::kBad; return config;
    case Read::kRead: break;
  }
  config.outcome = ClubConfig::Outcome::kRead;
  ForEachSettingLine(contents, [&](const SettingLine& line) {
    const ClubSetting* setting = FindSetting(line.key);
    if (setting == nullptr || config.values.contains(line.key)) return;
    ClubConfig::Value value{line.value, line.number, ""};
    std::string why;
    if (!setting->check(line.value, why)) {
      value.error = std::string(kClubConfigFile) + ", line " + std::to_string(line.number) + ": " + why;
    }
    config.values.emplace(line.key, std::move(value));
  });
  return config;
}

bool SetClubSetting(const std::string& folder, std::string_view key, std::string_view value, std::string& error) {
  const ClubSetting* setting = FindSetting(key);
  if (setting == nullptr) {
    error = "there is no setting \"" + std::string(key) + "\"";
    return false;
  }
  const std::string_view text = Trimmed(value);
  if (!setting->check(text, error)) return false;
  // A line end or another control character in a value would make lines of its own.
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "the value holds a control character";
      return false;
    }
  }
  const std::string path = PathIn(folder);
  std::string contents;
  if (!Existing(path, contents, error)) return false;
  const std::string new_line = std::string(key) + " = " + std::string(text) + "\n";
  if (const std::optional<SettingLine> line = FindLine(contents, key)) {
    contents.replace(line->begin, line->end - line->begin, new_line);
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
  const std::optional<SettingLine> line = FindLine(contents, key);
  if (!line) return true;
  contents.erase(line->begin, line->end - line->begin);
  std::string_view rest = contents;
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  struct stat st {};
  // A file of nothing but blanks goes; a link stays and what it points at is emptied.
  const bool plain_file = ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos || !plain_file) {
    return Replace(path, contents, error);
  }
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  error = SystemError("cannot remove " + std::string(kClubConfigFile), errno);
  return false;
}

}  // namespace participant
