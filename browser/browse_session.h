// The state of one Browse call: its arguments, the caller's variables it reads and
// writes, and the window of rows over the index.
//
// A session lives on Browse's stack and refers to the caller's variables and
// procedures, which must outlive it. Rows count from 1 to rows (4..20). Invariant (1):
// rows 1..k hold consecutive entries of the index, in the range and accepted by the
// filter, in ascending order; rows k+1..rows are empty. Invariant (2): while k > 0 the
// cursor row is between 1 and k.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "browser/key_range.h"
#include "store/isam.h"

namespace browser {

struct BrowseSession {
  BrowseSession(std::uint16_t& offset_var, std::span<std::uint8_t> record_buffer,
                std::uint16_t& record_length_var, RecordRef& ref_var, std::string& key_var,
                std::uint8_t& command_var, const UserCommandProc& user,
                const RowBuildProc& build_proc, const RowPaintProc& paint_proc)
      : offset(offset_var),
        record(record_buffer),
        record_length(record_length_var),
        ref(ref_var),
        key(key_var),
        command(command_var),
        user_command(user),
        build(build_proc),
        paint(paint_proc) {}
  BrowseSession(const BrowseSession&) = delete;
  BrowseSession& operator=(const BrowseSession&) = delete;

  BrowserRow& Row(int i) { return window[static_cast<std::size_t>(i - 1)]; }
  const BrowserRow& Row(int i) const { return window[static_cast<std::size_t>(i - 1)]; }
  // The highest row that holds an entry.
  int Count() const {
    int k = rows;
    while (k > 0 && Row(k).empty()) --k;
    return k;
  }
  void EmptyRows() { window.fill(BrowserRow{}); }
  bool InRange(const std::string& k) const { return InKeyRange(k, low_key, high_key); }
  // A caller's entry outside the range moves to the range's nearer end: below it, to
  // the first entry at or after the low key; above it, to the last entry of the range.
  // True when it moved.
  bool ClampCallerEntry() {
    if (InRange(key)) return false;
    if (key < low_key) {
      key = low_key;
      ref = 0;
    } else {
      key = PadToTop(high_key);
      ref = kTopRef;
    }
    return true;
  }
  // The caller's entry := the cursor row's.
  void TakeCursorEntry() {
    ref = Row(cursor_row).ref;
    key = Row(cursor_row).key;
  }

  // Arguments.
  Fileblock* fileblock = nullptr;
  bool sectioned = false;
  int key_number = 1;
  std::string low_key;
  std::string high_key;
  int first_row = 1;
  int rows = kMaxRows;

  // The caller's variables.
  std::uint16_t& offset;
  std::span<std::uint8_t> record;
  std::uint16_t& record_length;
  RecordRef& ref;
  std::string& key;
  std::uint8_t& command;
  const UserCommandProc& user_command;
  const RowBuildProc& build;
  const RowPaintProc& paint;

  // The window.
  std::array<BrowserRow, kMaxRows> window{};
  int cursor_row = 1;
  int step = kMaxRows / 2;
  int scrolled = 0;         // rows the last scroll brought in
  RecordRef first_ref = 0;  // the range's ends, with keep_range_ends
  RecordRef last_ref = 0;

  // Scroll bar.
  int thumb_row = 0;
  int shown_thumb_row = 0;  // 0: no thumb drawn yet
  std::uint16_t low_position = 0;
  std::uint16_t high_position = 0;
  bool jump = false;  // the last click jumped on the track
  bool dragging = false;     // the thumb follows the pointer of the click being read
  std::int16_t drag_end = 0;  // what ends Browse after a page change of the drag failed
  // The pointer is hidden and shown around painting once the first page is up.
  bool pointer_ready = false;
};

}  // namespace browser
