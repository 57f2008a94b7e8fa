// The scroll bar beside the window, drawn while the mouse is in use: an up arrow, a
// track of cells and a down arrow in one screen column, and a thumb on the track at
// the cursor entry's estimated place in the index (EstimateKeyPosition).
//
// Places are on the scale Settings().position_scale. With relative_thumb they are taken
// relative to the key range's ends, found again at every use unless keep_range_ends
// has them found once per Browse. The rows of the bar are kept in the settings
// (first_thumb_row, last_thumb_row, down_arrow_row); the thumb in the session.
#pragma once

#include <cstdint>

#include "browser/browse_session.h"

namespace browser {

// Places the bar (beside the window with scroll_bar_auto) and draws it without a thumb.
void PlaceScrollBar(BrowseSession& s);
// Moves the thumb to the cursor entry's place; a failed estimate leaves it alone.
void UpdateThumb(BrowseSession& s);
// Draws the thumb on the track row (the track cell where it was goes back to the bar).
void ShowThumbAt(BrowseSession& s, int row);

// The range's ends as places; left as they were when the ends are not found.
void FindRangePositions(BrowseSession& s);
// The track cell (0-based, of n) that shows place p.
int TrackOffset(BrowseSession& s, std::uint16_t p, int n);
// The place that track cell k (0-based) stands for.
std::uint16_t TrackCellPosition(BrowseSession& s, int k);

}  // namespace browser
