// The rows of the main list: the text of a participant's row, the Browser's row
// builder and row painter, and the cache that keeps the painter from painting a row
// that already shows what it should.
//
// A row's text is 104 characters (name, class, the four scores, the total, the home
// club); the painter shows 78 of them from the horizontal offset, which it limits to
// 26 so that the far right shows the whole home club, at column 2 of the row's screen
// row. Row 1 also paints the column heading on screen row 3; "Home Club" stands over
// the first character of the club. The cache holds, per window row, the RecordRef, offset and highlight
// painted last; the command loop resets it before every Browse so that each page is
// painted whole at least once.
//
// BuildBrowserRow and PaintBrowserRow are the Browser's RowBuildProc and RowPaintProc
// (browser/browser_settings.h); they fire inside Browse and only touch the console.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/screen_layout.h"
#include "browser/browser_settings.h"
#include "participant/participant.h"
#include "store/isam.h"

namespace app {

inline constexpr std::string_view kBrowserHeading =
    "Name                Class      Score 1  Score 2  Score 3  Score 4  Total      Home Club           ";
inline constexpr std::size_t kRowTextLength = 104;
inline constexpr std::size_t kHomeClubColumn = 78;  // where the club starts in a row's text
// Far right shows the row's last character in the list's last column.
inline constexpr std::uint16_t kMaxRowOffset = kRowTextLength - kListWidth;
inline constexpr std::string_view kLockedRowPattern = "**   ";

struct RowCacheEntry {
  RecordRef ref = kNotPainted;
  std::uint16_t offset = 0;
  bool highlighted = false;
  static constexpr RecordRef kNotPainted = -2;
};
using RowCache = std::array<RowCacheEntry, browser::kMaxRows>;

// The cache of the main list (one for the whole run).
RowCache& MainRowCache();
// Marks every row as not painted.
void ResetRowCache();

// Name and first name, class, scores 1-4, total text and home club in their columns.
std::string BrowserRowText(const participant::ParticipantRecord& record);

// The row's text: BrowserRowText of the record, or "**   " repeated for a row whose
// record a lock kept from being read; cut to 128 characters.
void BuildBrowserRow(browser::BrowserRow& row, int key_number, std::span<std::uint8_t> record,
                     std::uint16_t record_length);

// Paints the row (and for row 1 the heading) unless the cache shows it is already
// on screen as it should be; limits the offset to kMaxRowOffset.
void PaintBrowserRow(browser::BrowserRow& row, int key_number, int row_number, int first_row,
                     bool highlighted, std::uint16_t& offset);

}  // namespace app
