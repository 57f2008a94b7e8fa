// The application's 80 x 25 screen (1-based rows and columns), and the header line above
// its main frame:
//
//   row 1        header line (ShowHeaderLine)
//   rows 2, 24   top and bottom border of the main frame, columns 1-80
//   row 3        column heading of the Browser, columns 2-79
//   rows 4-23    the Browser's 20 rows, columns 2-79
//   row 25       message line (ShowMessageLine)
//
// The main frame uses the frame characters 0xD5 0xB8 0xD4 0xBE 0xCD 0xB3 (code
// page 437: double horizontal, single vertical) in HeaderColour, with no title. Drawn on
// the current console (console/console.h) in the colour roles of colours.h.
#pragma once

#include <string>
#include <string_view>

#include "console/screen.h"

namespace app {

inline constexpr int kHeaderRow = 1;
inline constexpr int kFrameTopRow = 2;
inline constexpr int kFrameBottomRow = 24;
inline constexpr int kHeadingRow = 3;
inline constexpr int kFirstListRow = 4;
inline constexpr int kListRows = 20;
inline constexpr int kListFirstColumn = 2;
inline constexpr int kListWidth = 78;
inline constexpr int kMessageRow = 25;
inline constexpr int kScreenWidth = console::kScreenColumns;

inline constexpr console::FrameSet kMainFrame{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

// The header line (row 1) above the main frame: the club line (the club's name when one
// is set, AppState::club_name, at most 33 characters) with the title centred on column
// 50, the filter marker while the Browser filters (BrowserFiltering), and the name of
// the key that orders the list (AppState::key_number).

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
