/*
 * AppState::lock_retry drives the loop: AbortOnLock sets it anew after each store call, and
 * Retrying repeats the call until it is clear or the operator says No.
 */
#include "app/lock_retry.h"

#include "app/app_state.h"
#include "app/dialogue.h"
#include "store/isam.h"

namespace app {

bool AbortOnLock() {
  State().lock_retry = IsamErrorKind() == kTryAgainKind;
  if (!State().lock_retry) return false;
  return !AskYesNo("A lock prevents access. Try again?", 'Y');
}

bool Retrying(const std::function<void()>& store_call) {
  do {
    store_call();
    if (AbortOnLock()) return false;
  } while (State().lock_retry);
  return true;
}

}  // namespace app
