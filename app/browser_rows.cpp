// The main list's rows: their text, the row builder, and the painter with its cache.
#include "app/browser_rows.h"

#include <algorithm>

#include "app/colours.h"
#include "app/screen_layout.h"
#include "console/console.h"
#include "text/text_fit.h"

namespace app {
namespace {

constexpr int kScoreWidth = 5;

// The text from the offset on, made exactly one list width long.
std::string Visible(std::string_view text, std::uint16_t offset) {
  // substr throws when its start lies past the end, so the start is limited: an empty text at
  // offset 26 starts at 0 and becomes 78 blanks.
  const std::size_t from = std::min<std::size_t>(offset, text.size());
  return text::PadOrTruncate(text.substr(from), kListWidth);
}

}  // namespace

RowCache& MainRowCache() {
  static RowCache cache;
  return cache;
}

void ResetRowCache() { MainRowCache().fill(RowCacheEntry{}); }

// The widths must match kBrowserHeading: 19 + 1 puts the class at 20, 9 + 2 the first score at 31;
// the total follows at 67 and the club at 78, and 78 + 26 gives kRowTextLength.
std::string BrowserRowText(const participant::ParticipantRecord& record) {
  std::string text = text::PadOrTruncate(
      text::TrimRight(record.LastName()) + ", " + text::TrimRight(record.FirstName()), 19);
  text += ' ';
  text += text::PadOrTruncate(participant::ClassName(record.Class()), 9);
  text += "  ";
  text += text::NumberText(record.Score(1), kScoreWidth) + "   ";
  text += text::NumberText(record.Score(2), kScoreWidth) + "   ";
  text += text::NumberText(record.Score(3), kScoreWidth) + "     ";
  text += text::NumberText(record.Score(4), kScoreWidth) + "     ";
  text += text::PadOrTruncate(record.TotalText(), 5);
  text += "      ";
  text += text::PadOrTruncate(record.HomeClub(), 26);
  return text;
}

void BuildBrowserRow(browser::BrowserRow& row, int, std::span<std::uint8_t> record, std::uint16_t) {
  if (row.ref == browser::LockedRef) {
    // Whole patterns of 5 overshoot: 26 of them make 130 characters, cut to 128.
    std::string text;
    while (text.size() < browser::kMaxRowText) text += kLockedRowPattern;
    row.text = text.substr(0, browser::kMaxRowText);
    return;
  }
  participant::ParticipantRecord participant;
  // The smaller size bounds the copy, so a longer span cannot write past participant.
  std::copy_n(record.begin(), std::min(record.size(), participant.Bytes().size()),
              participant.Bytes().begin());
  row.text = BrowserRowText(participant).substr(0, browser::kMaxRowText);
}

void PaintBrowserRow(browser::BrowserRow& row, int, int row_number, int first_row, bool highlighted,
                     std::uint16_t& offset) {
  // Limited before the cache check, so the caller gets the limit back even when the row is
  // skipped, and 32767 matches a cached 26.
  offset = std::min(offset, kMaxRowOffset);
  if (row_number < 1 || row_number > browser::kMaxRows) return;
  RowCacheEntry& cached = MainRowCache()[static_cast<std::size_t>(row_number - 1)];
  // The text is not compared: a record changed under the same ref keeps its old line until
  // ResetRowCache.
  if (cached.ref == row.ref && cached.highlighted == highlighted && cached.offset == offset) return;
  cached = RowCacheEntry{row.ref, offset, highlighted};
  // A changed offset misses the cache for row 1 too, so the heading scrolls with the list.
  if (row_number == 1) {
    console::PutText(Visible(kBrowserHeading, offset), kHeadingRow, kListFirstColumn, HeadingColour());
  }
  console::PutText(Visible(row.text, offset), first_row + row_number - 1, kListFirstColumn,
                   highlighted ? HighlightColour() : NormalColour());
}

}  // namespace app
