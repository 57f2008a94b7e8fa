// club.conf: the club's settings, a small UTF-8 text file beside the club's files, one
// setting a line:
//
//   # the club's own settings
//   name = BRAMBLEWOOD FLETCHERS
//
// Blanks around the key, the "=" and the value do not count; a byte order mark at the
// start, CR line ends, empty lines, lines starting with "#", lines without "=" and
// lines of keys the programs do not know (yet) are allowed and kept; the first line of
// a key counts. The keys the programs know are a table (ClubSettings), each with the
// check its value must pass; every program reads the file through ReadClubConfig, so
// they all take or refuse the same values.
//
// Only a regular file (or a link to one) is read, and it is looked at before it is
// opened and opened without blocking: a FIFO, a device or a folder named club.conf is
// refused at once, never waited on. A file larger than 64 KiB is no settings file.
// Writing a setting (SetClubSetting) changes its line, or adds one, and keeps every
// other line; the file is written as participant/output_file.h writes one (whole, by a
// rename; through a link; its permissions kept), so a reader never sees half of it.
// Reading never changes the file. Plain functions over the file system; not
// thread-safe.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace participant {

inline constexpr std::string_view kClubConfigFile = "club.conf";

// A setting the programs know: its key and the check of its value (true, or false with
// the reason in words, e.g. "the name is longer than 33 characters").
struct ClubSetting {
  std::string_view key;
  bool (*check)(std::string_view value, std::string& error);
};

// The known settings: "name" (the club's name), "title" and "date" (the shoot's;
// club_name.h), "stations" (shared or single operation; club_stations.h).
std::span<const ClubSetting> ClubSettings();

struct ClubConfig {
  enum class Outcome { kNone, kRead, kBad };
  Outcome outcome = Outcome::kNone;  // kNone: no file
  std::string error;                 // kBad: the file, and why it cannot be read

  struct Value {
    std::string text;   // trimmed, UTF-8
    int line = 0;       // its line number
    std::string error;  // why the check refused it ("club.conf, line 2: ..."), "" when it passed
  };
  std::map<std::string, Value, std::less<>> values;  // the known keys that have a line

  // The value of key when its line is there and passed its check.
  std::optional<std::string> Get(std::string_view key) const;
  // Why key cannot be used: the file's error, or its line's; "" when it can (or is not set).
  std::string Problem(std::string_view key) const;
};

// The file in folder (the current directory when empty).
ClubConfig ReadClubConfig(const std::string& folder = "");

// Sets key (one of ClubSettings) to value (trimmed), after its check; false with the
// reason, the file then as it was.
bool SetClubSetting(const std::string& folder, std::string_view key, std::string_view value, std::string& error);

// Takes key's line out; the file goes when nothing else is left in it. True when the key
// is not set afterwards.
bool RemoveClubSetting(const std::string& folder, std::string_view key, std::string& error);

}  // namespace participant
