/*
 * Holds the one program-wide colour set in force, which ChooseColours or SetColours replaces whole
 * and the role getters read afresh at each call.
 */
#include "app/colours.h"

#include "console/console.h"

namespace app {

namespace {

ColourSet roles = kColourTextSet;

}  // namespace

const ColourSet& ColourSetForMode(int video_mode) {
  return video_mode == kColourVideoMode ? kColourTextSet : kMonochromeSet;
}

void ChooseColours() {
  roles = ColourSetForMode(console::VideoMode());
  console::SetColourMapping(false);
}

// The reference is to the live set: take a copy to put the set back later.
const ColourSet& Colours() { return roles; }
void SetColours(const ColourSet& set) { roles = set; }

std::uint8_t NormalColour() { return roles.normal; }
std::uint8_t HighlightColour() { return roles.highlight; }
std::uint8_t HeadingColour() { return roles.heading; }
std::uint8_t FormColour() { return roles.form; }
std::uint8_t HeaderColour() { return roles.header; }

}  // namespace app
