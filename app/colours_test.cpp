// The colour roles and the set chosen by the video mode.
#include "app/colours.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "browser/browser_settings.h"
#include "console/console.h"
#include "console/scripted_console.h"
#include "participant/participant.h"
#include "store/errors.h"
#include "store/isam.h"
#include "testing/fault_files.h"

namespace app {
namespace {

using namespace console;  // key words

TEST(Colours, OnlyVideoMode3SelectsTheColourSet) {
  struct Case {
    int mode;
    ColourSet expect;
  } cases[] = {{3, {0x6B, 0x1E, 0x4F, 0x4E, 0x1F}},
               {7, {0x07, 0x70, 0x0F, 0x07, 0x0F}},
               {2, {0x07, 0x70, 0x0F, 0x07, 0x0F}},
               {0, {0x07, 0x70, 0x0F, 0x07, 0x0F}}};
  for (const Case& c : cases) {
    console::ScriptedConsole script;
    script.SetVideoMode(c.mode);
    // Switched on first, so that the check at the end of the pass shows that ChooseColours turned
    // it off.
    console::SetColourMapping(true);
    ChooseColours();
    EXPECT_EQ(Colours(), c.expect) << "mode " << c.mode;
    // Only the mode 3 row tells all five getters apart: in the monochrome set normal and form are
    // both 0x07, heading and header both 0x0F.
    EXPECT_EQ(NormalColour(), c.expect.normal);
    EXPECT_EQ(HighlightColour(), c.expect.highlight);
    EXPECT_EQ(HeadingColour(), c.expect.heading);
    EXPECT_EQ(FormColour(), c.expect.form);
    EXPECT_EQ(HeaderColour(), c.expect.header);
    EXPECT_FALSE(console::ColourMapping()) << "the set is chosen: no further mapping";
  }
  // The roles outlive the test and the last row left the monochrome set in them, so the preset is
  // put back for later tests.
  SetColours(kColourTextSet);
}

}  // namespace
}  // namespace app
