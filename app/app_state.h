// The application state every command shares: one instance for the whole run.
//
// The Browser fills CurrentRecord, CurrentRef and CurrentKey; the commands use
// CurrentRecord as their work buffer. LockRetry is set by AbortOnLock (lock_retry.h)
// and tells a caller after a retried store call whether the operator gave up.
// Not thread-safe (the program has one thread).
#pragma once

#include <cstdint>
#include <string>

#include "club/participant.h"
#include "store/isam.h"

namespace app {

struct AppState {
  club::ParticipantRecord current_record;  // the record under the Browser's cursor
  RecordRef current_ref = 0;         // its reference; 0 = none
  std::uint16_t key_number = club::kKeyLastName;  // the index ordering the Browser, 1..5
  std::string current_key;           // key of the current record in index key_number
  std::uint8_t browser_command = 0;  // the command the Browser returned; 0 = none
  bool save_mode_flag = false;       // Save mode chosen at start-up
  bool lock_retry = false;           // the last store call stopped on a lock or a drive not ready
  club::ParticipantRecord filter_record;   // the filter's patterns while filtering is on
};

// The one instance.
AppState& State();

// Puts every item back to its start value (for start-up and tests).
void ResetState();

}  // namespace app
