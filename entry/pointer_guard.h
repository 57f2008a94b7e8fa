// Keeps the mouse pointer hidden while the entry engine writes to the screen.
//
// Contract: with a mouse present, hides the pointer for the guard's life and shows it
// again at the end when it was shown before; without a mouse it does nothing.
#pragma once

#include "console/console.h"

namespace entry {

class PointerHidden {
 public:
  PointerHidden() : active_(console::MousePresent()), was_shown_(active_ && console::PointerShown()) {
    if (active_) console::HidePointer();
  }
  ~PointerHidden() {
    if (was_shown_) console::ShowPointer();
  }
  PointerHidden(const PointerHidden&) = delete;
  PointerHidden& operator=(const PointerHidden&) = delete;

 private:
  bool active_;
  bool was_shown_;
};

}  // namespace entry
