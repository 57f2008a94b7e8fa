/*
 * Draws the bar and turns index places into track rows and back. PlaceScrollBar has to run first:
 * it sets the track rows that UpdateThumb reads from the settings and marks the thumb as not
 * drawn. UpdateThumb then estimates the cursor entry's place, scales it with TrackOffset and hands
 * the row to ShowThumbAt, while TrackCellPosition goes the other way, from a cell to a place. With
 * relative_thumb both conversions work from the low and high positions that FindRangePositions
 * leaves in the session.
 */
#include "browser/scroll_bar.h"

#include <algorithm>
#include <string>

#include "browser/key_range.h"
#include "console/console.h"

namespace browser {
namespace {

constexpr char kUpArrow = '\x18';
constexpr char kDownArrow = '\x19';

void PutCell(int row, std::uint8_t ch) {
  const BrowserSettings& st = Settings();
  console::PutText(std::string(1, static_cast<char>(ch)), row, st.scroll_bar_column,
                   st.scroll_bar_attr);
}

// The range positions, computed here unless they were found once at the start.
void RelativePositions(BrowseSession& s) {
  if (!Settings().keep_range_ends) FindRangePositions(s);
}

}  // namespace

void PlaceScrollBar(BrowseSession& s) {
  BrowserSettings& st = Settings();
  // For 20 rows starting at screen row 3 the top is 2, the track 3 to 22 and the down arrow 23;
  // starting at row 1 the top stays 1, the track is 2 to 20 and the arrow 21.
  if (st.scroll_bar_auto) {
    st.scroll_bar_length = static_cast<std::uint8_t>(s.rows);
    st.scroll_bar_top = static_cast<std::uint8_t>(s.first_row > 1 ? s.first_row - 1 : s.first_row);
  }
  st.first_thumb_row = st.scroll_bar_top + 1;
  // Beside a window at the top of the screen the track has one cell fewer.
  st.last_thumb_row = st.first_thumb_row + st.scroll_bar_length - 1 - (s.first_row == 1 ? 1 : 0);
  st.down_arrow_row = st.last_thumb_row + 1;
  s.thumb_row = st.first_thumb_row;
  s.shown_thumb_row = 0;
  // Drawn as the clicks will find it: the down arrow on the row that answers as one.
  const int cells = std::max(0, st.last_thumb_row - st.first_thumb_row + 1);
  std::string bar(1, kUpArrow);
  bar.append(static_cast<std::size_t>(cells), static_cast<char>(st.bar_char));
  bar.push_back(kDownArrow);
  console::PutTextDown(bar, st.scroll_bar_top, st.scroll_bar_column, st.scroll_bar_attr);
}

void UpdateThumb(BrowseSession& s) {
  const BrowserSettings& st = Settings();
  if (st.last_thumb_row < st.first_thumb_row) return;  // no track to put it on
  const BrowserRow& cursor = s.Row(s.cursor_row);
  std::uint16_t p = 0;
  EstimateKeyPosition(s.fileblock, s.key_number, p, st.position_scale, cursor.key, cursor.ref);
  // Tested before TrackOffset, which may run index calls of its own and replace this result.
  if (!IsamSuccess) return;
  const int t = TrackOffset(s, p, st.scroll_bar_length);
  // A place at the very end of the scale makes TrackOffset give the full length, which is past the
  // last cell, so the row is held on the track.
  ShowThumbAt(s, std::min(st.first_thumb_row + t, st.last_thumb_row));
}

void ShowThumbAt(BrowseSession& s, int row) {
  const BrowserSettings& st = Settings();
  s.thumb_row = row;
  if (s.thumb_row == s.shown_thumb_row) return;
  console::HidePointer();
  if (s.shown_thumb_row != 0) PutCell(s.shown_thumb_row, st.bar_char);
  PutCell(s.thumb_row, st.thumb_char);
  s.shown_thumb_row = s.thumb_row;
  console::ShowPointer();
}

void FindRangePositions(BrowseSession& s) {
  const BrowserSettings& st = Settings();
  std::string low = s.low_key;
  std::string high = s.high_key;
  RecordRef first = 0;
  RecordRef last = 0;
  // The keys found replace the bounds, so the estimates below are for entries in the index.
  if (FindRangeEnds(s.fileblock, s.key_number, low, high, first, last) != 0) return;
  std::uint16_t p = 0;
  if (s.low_key.empty()) {
    s.low_position = 0;
  } else {
    EstimateKeyPosition(s.fileblock, s.key_number, p, st.position_scale, low, first);
    if (IsamSuccess) s.low_position = p;
  }
  if (s.high_key == kTopKey) {
    s.high_position = st.position_scale;
  } else {
    EstimateKeyPosition(s.fileblock, s.key_number, p, st.position_scale, high, last);
    if (IsamSuccess) s.high_position = p;
  }
}

int TrackOffset(BrowseSession& s, std::uint16_t p, int n) {
  const BrowserSettings& st = Settings();
  std::uint32_t span = st.position_scale;
  std::uint32_t q = p;
  if (st.relative_thumb) {
    RelativePositions(s);
    // Estimates need not be monotonic: a place outside the ends shows at the nearer one.
    const std::uint32_t low = s.low_position;
    const std::uint32_t high = std::max(s.high_position, s.low_position);
    span = high - low;
    q = std::clamp<std::uint32_t>(q, low, high) - low;
  }
  // A span of 0, as when both ends share one place, gives the first cell instead of a division by
  // zero.
  if (span == 0) return 0;
  return static_cast<int>(q * static_cast<std::uint32_t>(std::max(n, 0)) / span);
}

std::uint16_t TrackCellPosition(BrowseSession& s, int k) {
  const BrowserSettings& st = Settings();
  const std::uint32_t n = st.scroll_bar_length == 0 ? 1 : st.scroll_bar_length;
  const std::uint32_t cell = static_cast<std::uint32_t>(std::max(k, 0));
  if (!st.relative_thumb) return static_cast<std::uint16_t>(st.position_scale * cell / n);
  RelativePositions(s);
  const std::uint32_t low = s.low_position;
  const std::uint32_t high = std::max(s.high_position, s.low_position);
  // With ends 200 and 600 and 20 cells, cell 5 gives 200 + 400 * 5 / 20 = 300, and TrackOffset
  // takes 300 back to cell 5.
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(low + (high - low) * cell / n, high));
}

}  // namespace browser
