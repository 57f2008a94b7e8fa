/*
 * Paints the main frame and builds row 1 as one 80-character string, the club line first and the
 * title over it, before writing it. The filter marker and the key name then go on top, both taken
 * from shared state at the time of the call.
 */
#include "app/screen_layout.h"

#include <array>

#include "app/app_state.h"
#include "app/colours.h"
#include "browser/browser_settings.h"
#include "console/console.h"
#include "text/text_fit.h"

namespace app {

namespace {

constexpr std::array<std::string_view, 5> kKeyNames = {
    " Key: Last Name ", " Key: Total Score", " Key: City ", " Key: Class ", " Key : Home Club"};

}  // namespace

std::string_view KeyNameText(int key_number) {
  if (key_number < 1 || key_number > static_cast<int>(kKeyNames.size())) return {};
  return kKeyNames[static_cast<std::size_t>(key_number - 1)];
}

void ShowHeaderLine(std::string_view title) {
  console::DrawFrame(1, kFrameTopRow, kScreenWidth, kFrameBottomRow, HeaderColour(), HeaderColour(),
                     "", kMainFrame);
  const std::string& club = State().club_name;
  std::string line = text::PadOrTruncate(club.empty() ? kClubLine : std::string_view(club), kScreenWidth);
  const int n = std::min(static_cast<int>(title.size()), kScreenWidth);
  // Since n is at most 80, the index is at least 10 and cannot be negative. Eleven characters give
  // 50 - 5 = 45, so they stand in columns 46 to 56.
  const int start = kTitleCentre - n / 2;  // 0-based index of the title's first character
  for (int i = 0; i < n && start + i < kScreenWidth; ++i) {
    line[static_cast<std::size_t>(start + i)] = title[static_cast<std::size_t>(i)];
  }
  console::PutText(line, kHeaderRow, 1, HeaderColour());
  if (browser::BrowserFiltering()) {
    console::PutText(kFilterMarker, kHeaderRow, kFilterMarkerColumn, HeaderColour());
  }
  console::PutText(KeyNameText(State().key_number), kHeaderRow, kKeyNameColumn, HeaderColour());
}

}  // namespace app
