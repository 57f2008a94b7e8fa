// How a club's stations work on its files: club.conf's line
//
//   stations = shared      several stations (programs) on the files at once
//   stations = single      one program at a time (also when the line or the file is missing)
//
// Every station of a club reads the same file, so they agree. archery-tool stations
// writes the line (WriteStations), only while no program has the files open: switching
// under running stations is refused (the switch takes the single-user club lock, which
// any running program, in either mode, keeps it from having).
#pragma once

#include <string>
#include <string_view>

namespace participant {

enum class StationsMode { kSingle, kShared };

struct StationsSetting {
  StationsMode mode = StationsMode::kSingle;
  std::string error;  // not empty: club.conf cannot be read, or its line says neither word
                      // (the mode is then kSingle)
  bool bad_line = false;  // the error is the line's (archery-tool stations mends it)
};

inline constexpr std::string_view kStationsKey = "stations";

StationsSetting ReadStations(const std::string& folder = "");
const char* StationsWord(StationsMode mode);
bool WriteStations(const std::string& folder, StationsMode mode, std::string& error);

}  // namespace participant
