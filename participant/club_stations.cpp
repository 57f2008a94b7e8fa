#include "participant/club_stations.h"

#include <optional>

#include "participant/club_name.h"

namespace participant {

StationsSetting ReadStations(const std::string& folder) {
  StationsSetting setting;
  const std::optional<std::string> value = ReadClubSetting(folder, kStationsKey);
  if (!value || *value == "single") return setting;
  if (*value == "shared") {
    setting.mode = StationsMode::kShared;
    return setting;
  }
  setting.error = std::string(kClubNameFile) + ": stations = " + *value + " is neither shared nor single";
  return setting;
}

const char* StationsWord(StationsMode mode) { return mode == StationsMode::kShared ? "shared" : "single"; }

bool WriteStations(const std::string& folder, StationsMode mode, std::string& error) {
  return WriteClubSetting(folder, kStationsKey, StationsWord(mode), error);
}

}  // namespace participant
