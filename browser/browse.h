// Browse: a window of screen rows over one index of a fileblock, one entry per row in
// index order, with a cursor row, driven by commands (browser_commands.h) read from
// BrowserCommands() (console/commands.h) until one the caller must carry out arrives.
//
// Arguments: the open fileblock; whether its records are stored in sections
// (store/sectioned_read.h); the index; the key range (low_key .. high_key, each cut to 30
// characters; "" .. "\xFF" is the whole index); the first screen row of the window and
// its row count (clamped to 4..20).
//
// The caller's variables are read on entry and written back:
//   current_row    the row on which the current entry is to appear, 0 = at the top (out
//                  of 0..rows counts as 0), as far as the range allows: the window always
//                  shows as many entries as the range holds; the cursor's row at every
//                  command
//   offset         the horizontal offset, kept for the RowPaintProc; commands 6, 7, 16, 17
//   record         the caller's record buffer (at least the fileblock's RecordLength);
//                  rows' records are read into it, an exit command leaves its record there
//   record_length  with sectioned records the length read; otherwise untouched
//   ref, key       the current entry: the window is built around it; an exit command
//                  leaves the cursor's entry in them
//   command        carried out first (0: none); the command that ended Browse
//
// Result: 0 ended by a command (in `command`); 1 the range holds no entry to show (also
// when the filter accepts none; nothing is painted then); 2 the record store failed
// (IsamError tells why); any other value the status a UserCommandProc set. On return
// the index's auto-reposition is as it was, IsamError keeps the number it had, and the
// console's attribute, cursor shape, wait-for-release option and pointer are restored.
//
// The procedures are called as browser_settings.h describes; they must outlive the call
// and none of them may call Browse.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "browser/browser_settings.h"
#include "store/isam.h"

namespace browser {

// Results of Browse (and of the page fills inside it); a user command's status stands
// for itself.
inline constexpr std::int16_t kBrowseCommand = 0;  // ended by a command
inline constexpr std::int16_t kBrowseEmpty = 1;    // nothing in the range to show
inline constexpr std::int16_t kBrowseFailed = 2;   // the record store failed

std::int16_t Browse(Fileblock* fileblock, bool sectioned, int key_number, std::string_view low_key,
                    std::string_view high_key, int first_row, int rows, std::int16_t& current_row,
                    std::uint16_t& offset, std::span<std::uint8_t> record,
                    std::uint16_t& record_length, RecordRef& ref, std::string& key,
                    std::uint8_t& command, const UserCommandProc& user_command,
                    const RowBuildProc& build, const RowPaintProc& paint);

// The Browser's own IdleProc: waits for a key (or, with the mouse, a button) and
// returns false when one comes; every 90 clock ticks (about 5 s) asks
// IndexChangedElsewhere and returns true when the index was changed.
bool WaitKeyOrChange(Fileblock* fileblock, int key_number);

}  // namespace browser
