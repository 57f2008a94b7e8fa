// What each Browser command does inside Browse.
//
//    0, 1  nothing                         10, 11  page up, page down
//    2     select (exit)                    12     re-read around the cursor's entry
//    3     quit                             13     help (HelpProc with kind 7)
//    4, 5  first, last entry of the range   14     re-read the page (ReReadPage)
//    6, 7  scroll the rows left, right      16, 17 far right, far left (then 14)
//    8, 9  line up, line down               18-27  user commands (UserCommand)
//   28-37  exit commands                  38, 39 the wheel: scroll up, down
//
// An exit command (2, 28..37) on a row whose record can be read and is not deleted
// ends Browse with 0, the command in the caller's command variable, the row's ref and
// key in the caller's ref and key and its record in the caller's buffer. A deleted or
// locked record re-reads the page instead; a LockedRef row does nothing.
//
// With keep_range_ends, first, last, page and line moves that are already at the end
// of the range only move the cursor (or nothing). Every page change builds and paints
// the whole window; a cursor move inside it paints the old cursor row plain (the loop
// highlights the new one).
#pragma once

#include <cstdint>
#include <optional>

#include "browser/browse_session.h"

namespace browser {

// The wheel's commands, for a notch of console::kMouseWheelUp and kMouseWheelDown that
// the key table leaves unbound, and the entries a notch scrolls.
inline constexpr std::uint8_t kWheelUpCommand = 38;
inline constexpr std::uint8_t kWheelDownCommand = 39;
inline constexpr int kWheelRows = 3;

// Carries out command (anything but 14, 15 and 18..27, which Browse treats itself;
// 16 and 17 become 14). Returns Browse's result when the command ends it.
std::optional<std::int16_t> CarryOut(BrowseSession& s, std::uint8_t& command);
// Command 14: the page again, around the caller's entry after a jump on the track, else
// with the caller's entry on the cursor row.
std::optional<std::int16_t> ReReadPage(BrowseSession& s);
// Commands 18..27 with a UserCommandProc set; command becomes the one to carry out next
// (0: read a key). The procedure leaving its own command in place means nothing
// further, so that it does not run again and again.
std::optional<std::int16_t> UserCommand(BrowseSession& s, std::uint8_t& command);

}  // namespace browser
