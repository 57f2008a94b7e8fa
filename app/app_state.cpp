/*
 * Keeps one state, built on first use and reset in place.
 */
#include "app/app_state.h"

namespace app {

AppState& State() {
  static AppState state;
  return state;
}

void ResetState() { State() = AppState(); }

}  // namespace app
