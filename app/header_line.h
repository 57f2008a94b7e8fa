// The header line (row 1) above the main frame: the club line with the title centred
// on column 50, the filter marker while the Browser filters (BrowserFiltering), and the
// name of the key that orders the list (AppState::key_number).
#pragma once

#include <string_view>

namespace app {

inline constexpr std::string_view kClubLine = "Your club name goes here";
inline constexpr int kTitleCentre = 50;
inline constexpr int kFilterMarkerColumn = 42;
inline constexpr std::string_view kFilterMarker = "\xAE    Filter    \xAF";  // « … »
inline constexpr int kKeyNameColumn = 64;

// The text shown at column 64 for a key number; empty for a number outside 1..5.
std::string_view KeyNameText(int key_number);

// Draws the main frame (rows 2-24), then row 1 with the title (cut to 80 characters;
// what would fall beyond column 80 is dropped), all in HeaderColour.
void ShowHeaderLine(std::string_view title);

}  // namespace app
