// The retry protocol of the application's record-store calls.
//
// A call that ends with an error of kind 2 (a lock, or a drive that is not ready) asks
// "A lock prevents access. Try again?" [Y]: Yes makes the call again, No abandons the
// whole command, which then returns to the Browser without a further message. After
// the loop the caller tests IsamSuccess as usual; AppState::lock_retry tells whether
// the operator gave up.
#pragma once

#include <functional>

namespace app {

inline constexpr int kTryAgainKind = 2;

// Sets AppState::lock_retry to whether the last store call ended with an error of
// kind 2. When it did, asks whether to try again: true (abandon) on No, false on Yes.
// Otherwise false.
bool AbortOnLock();

// Makes the store call, and again while it stops on a lock and the operator asks to
// try again. False when the operator gave up (lock_retry stays true); true otherwise,
// whatever IsamSuccess then says. The call fires once per try and may make any store
// call.
bool Retrying(const std::function<void()>& store_call);

}  // namespace app
