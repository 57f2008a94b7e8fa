#include "participant/club_stations.h"

#include "participant/club_config.h"

namespace participant {

StationsSetting ReadStations(const std::string& folder) {
  StationsSetting setting;
  const ClubConfig config = ReadClubConfig(folder);
  // A settings file that cannot be read, or a line that says neither word, decides
  // nothing: the stations would not agree.
  setting.error = config.Problem(kStationsKey);
  if (!setting.error.empty()) {
    setting.bad_line = config.outcome == ClubConfig::Outcome::kRead;
    return setting;
  }
  if (config.Get(kStationsKey).value_or("single") == "shared") setting.mode = StationsMode::kShared;
  return setting;
}

const char* StationsWord(StationsMode mode) { return mode == StationsMode::kShared ? "shared" : "single"; }

bool WriteStations(const std::string& folder, StationsMode mode, std::string& error) {
  return SetClubSetting(folder, kStationsKey, StationsWord(mode), error);
}

}  // namespace participant
