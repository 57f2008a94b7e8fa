// The five colour roles the application paints with, and the two colour sets they are
// chosen from once at start-up by the display's video mode.
//
//   role             mode 3 (colour text)   any other mode   used for
//   NormalColour     0x6B                   0x07             Browser rows, text, form fields
//   HighlightColour  0x1E                   0x70             cursor row, active field, titles
//   HeadingColour    0x4F                   0x0F             column heading above the rows
//   FormColour       0x4E                   0x07             form window, prompts, delimiters
//   HeaderColour     0x1F                   0x0F             header line, frames, message line
//
// The roles are program-wide values; they hold the colour set until ChooseColours
// runs.
#pragma once

#include <cstdint>

namespace app {

struct ColourSet {
  std::uint8_t normal = 0;
  std::uint8_t highlight = 0;
  std::uint8_t heading = 0;
  std::uint8_t form = 0;
  std::uint8_t header = 0;
  bool operator==(const ColourSet&) const = default;
};

inline constexpr int kColourVideoMode = 3;
inline constexpr ColourSet kColourTextSet{0x6B, 0x1E, 0x4F, 0x4E, 0x1F};
inline constexpr ColourSet kMonochromeSet{0x07, 0x70, 0x0F, 0x07, 0x0F};

// The set for a video mode: only mode 3 selects the colour set.
const ColourSet& ColourSetForMode(int video_mode);

// Takes the set for the console's current video mode into the roles and turns the
// console's colour-to-monochrome mapping off (the set already suits the display).
void ChooseColours();

// The roles in force.
const ColourSet& Colours();
void SetColours(const ColourSet& set);

std::uint8_t NormalColour();
std::uint8_t HighlightColour();
std::uint8_t HeadingColour();
std::uint8_t FormColour();
std::uint8_t HeaderColour();

}  // namespace app
