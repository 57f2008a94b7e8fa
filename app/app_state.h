// The application state every command shares: one instance for the whole run. The
// Browser fills current_record, current_ref and current_key; the commands use
// current_record as their work buffer. lock_retry is set by AbortOnLock
// (retry_protocol.h) and tells a caller after a retried store call whether the operator
// gave up. Not thread-safe (the program has one thread).
#pragma once

#include <cstdint>
#include <string>

#include "participant/participant.h"
#include "store/isam.h"

namespace app {

struct AppState {
  participant::ParticipantRecord current_record;         // the record under the Browser's cursor
  RecordRef current_ref = 0;                      // its reference; 0 = none
  std::uint16_t key_number = participant::kKeyLastName;  // the index ordering the Browser, 1..5
  std::string current_key;                        // key of the current record in index key_number
  std::uint8_t browser_command = 0;               // the command the Browser returned; 0 = none
  bool save_mode_flag = false;                    // Save mode chosen at start-up
  bool lock_retry = false;                        // the last store call stopped on a lock (or drive)
  participant::ParticipantRecord filter_record;          // the filter's patterns while filtering is on
  std::string club_name;  // code page 437, on the header line and the title; empty: their own texts
};

// The one instance.
AppState& State();

// Puts every item back to its start value (for start-up and tests).
void ResetState();

// No current entry and the Last Name order: the list shows from its first participant
// (at start-up and after a rebuild).
void ShowListFromTheStart();

}  // namespace app
