// The Browser's window row, its caller's procedures and its global settings.
//
// The settings live for the whole run: the program sets some of them once at start-up
// and the filter on demand. InitBrowser puts every one back to its start value (tests
// call it first). Nothing here may be changed from inside a procedure the Browser is
// running, except where a procedure's comment allows it.
//
// Procedures (all std::function; an empty one counts as none):
//   RowBuildProc    fires once per non-empty row of every page the Browser builds, after
//                   the row's record was read into the caller's record buffer (or not read:
//                   ReadRowRecords off, or the row is LockedRef). It sets row.text and may
//                   read records; it must not move the browsed index.
//   RowPaintProc    fires for each row to be shown, empty rows included, highlighted for
//                   the cursor's row; it draws on screen row first_row + row_number - 1 and
//                   may change the horizontal offset. Console calls only.
//   UserCommandProc fires for commands 18..27 with the cursor row's record, ref and key;
//                   it may use the record store and the console, and may set the command
//                   (carried out next) and a non-zero status (ends Browse with it).
//   FilterProc      fires for every entry an index step lands on while a filter is set;
//                   true shows the entry. It may read records; it must not move the
//                   browsed index or change the fileblock. What it does to IsamSuccess and
//                   IsamError is undone after it returns.
//   IdleProc        fires before each command is read, only while the fileblock is shared;
//                   true re-reads the page around the cursor. It may wait for input
//                   (WaitKeyOrChange, browse.h) but must not read it.
//   HelpProc        fires on command 13 with caller kind 7; it may use the console.
//   ClickProc       fires for a left click the Browser does not take itself, with the
//                   click's screen column and row; it may set the command.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "console/commands.h"
#include "store/isam.h"

namespace browser {

// The ref of a row whose record a lock kept from being read.
inline constexpr RecordRef LockedRef = -1;

inline constexpr int kMaxRows = 20;
inline constexpr int kMinRows = 4;
inline constexpr std::size_t kMaxKeyLength = 30;
inline constexpr std::size_t kMaxRowText = 128;
inline constexpr std::uint8_t kHelpCallerKind = 7;

// One window row: an entry of the index and the text the caller built for it.
struct BrowserRow {
  std::string key;    // at most 30 characters
  RecordRef ref = 0;  // 0: an empty row
  std::string text;   // at most 128 characters
  bool empty() const { return ref == 0; }
};

using RowBuildProc = std::function<void(
    BrowserRow& row, int key_number, std::span<std::uint8_t> record, std::uint16_t record_length)>;
using RowPaintProc = std::function<void(BrowserRow& row, int key_number, int row_number,
                                        int first_row, bool highlighted, std::uint16_t& offset)>;
using UserCommandProc = std::function<void(
    Fileblock* fileblock, std::span<std::uint8_t> record, RecordRef ref, const std::string& key,
    int key_number, std::uint8_t& command, std::int16_t& status, std::uint16_t record_length)>;
using FilterProc = std::function<bool(Fileblock* fileblock, int key_number, RecordRef ref,
                                      const std::string& key)>;
using IdleProc = std::function<bool(Fileblock* fileblock, int key_number)>;
using HelpProc =
    std::function<void(std::uint8_t caller_kind, Fileblock* fileblock, std::uint16_t help_context)>;
using ClickProc = std::function<void(int column, int row, std::uint8_t& command)>;

struct BrowserSettings {
  // Calls of an index step, or of the read lock, while it fails with a lock error.
  std::uint16_t lock_retry_count = 50;
  // Find the range's first and last entries once per Browse and use them to see that
  // the window is at an end.
  bool keep_range_ends = false;
  // Read-lock the fileblock around page fills and row building.
  bool read_locking = false;
  // Read each row's record before building its text.
  bool read_row_records = true;
  // Rows scrolled when the cursor passes the window's edge; 0 (or more than the rows):
  // half the window.
  std::uint16_t scroll_step = 0;
  bool browser_mouse = false;     // set by EnableBrowserMouse
  console::KeyReader key_reader;  // where commands come from; start: console::ReadKeyCode
  IdleProc idle_proc;

  HelpProc help_proc;
  std::uint16_t help_context = 0;

  ClickProc click_proc;
  int list_first_column = 1;  // the columns in which a click selects a row
  int list_last_column = 79;

  // Scroll bar, used only with the mouse.
  bool scroll_bar_on = true;            // drawn, and its track answers clicks
  bool scroll_bar_auto = true;          // placed beside the window at each Browse
  std::uint8_t scroll_bar_top = 1;      // screen row of the up arrow
  std::uint8_t scroll_bar_length = 18;  // cells of the track between the arrows
  std::uint8_t scroll_bar_column = 80;
  std::uint8_t scroll_bar_attr = 0x07;
  std::uint8_t thumb_char = 0xB2;
  std::uint8_t bar_char = 0xB0;
  bool arrows_page = false;    // an arrow click pages instead of moving a line
  bool relative_thumb = true;  // thumb places relative to the key range
  std::uint16_t position_scale = 10000;

  // Where the bar was placed last (kept by the Browser; the arrows answer clicks here
  // even while the bar is off).
  int first_thumb_row = 2;
  int last_thumb_row = 18;
  int down_arrow_row = 19;

  FilterProc filter;
};

BrowserSettings& Settings();

// Every setting back to its start value: no procedures, no filter, keys from
// console::ReadKeyCode, the mouse unused.
void InitBrowser();

// With a mouse present: commands come from console::ReadKeyOrClick, the console's mouse
// events are switched on and the Browser uses the mouse.
void EnableBrowserMouse();

void SetBrowserFilter(FilterProc filter);
void ClearBrowserFilter();
bool BrowserFiltering();

}  // namespace browser
