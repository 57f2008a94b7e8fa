/*
 * Builds the one state on first use and resets it by assignment, so references from State() stay
 * valid.
 */
#include "app/app_state.h"

namespace app {

AppState& State() {
  static AppState state;
  return state;
}

void ResetState() { State() = AppState(); }

void ShowListFromTheStart() {
  AppState& state = State();
  state.current_ref = 0;
  state.key_number = participant::kKeyLastName;
  state.current_key.clear();
}

}  // namespace app
