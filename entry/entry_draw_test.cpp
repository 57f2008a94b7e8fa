/*
 * Checks drawing by defining fields on a screen, drawing them and comparing the characters and
 * attributes in the resulting console cells. Expected positions are console coordinates, so each
 * is the field or prompt position plus the window offset. Defaults are copied when a field is
 * defined, so the tests set colours, pad character and options before the definition they are
 * meant for. Settings read at drawing time can be changed afterwards and show on the next draw.
 */
#include "entry/entry_draw.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "entry/define_field.h"
#include "entry/entry_test_fixture.h"

namespace entry {
namespace {

// The window of the participant form: console columns 5–78, rows 6–20, so field
// (row r, column c) is console row 5 + r, column 4 + c.
class EntryDrawTest : public EntryTest {
 protected:
  EntryDrawTest() {
    EntryScreenWindow(screen_, 5, 6, 78, 20, 0, 0x30, 0x1F);
    // 0x31 is the normal delimiter colour and 0x3E the active one; the tests tell them apart by
    // these values.
    EntryDelimiters(screen_, '[', ']', 0x31, 0x3E);
    EntryPromptColours(0x30);
    EntryFieldColours(0x17);
    EntryActiveColour(0x4F);
    EntryControlColour(0x1C);
  }
  std::string name_ = "Smith";
  std::string city_ = "Ottawa";
};

TEST_F(EntryDrawTest, PromptsAndFieldsWithDelimitersInTheWindow) {
  // Width 15 shows only part of the 20-character picture, so the closing bracket lands at console
  // column 4 + 16 + 15 = 35.
  DefinePictureField(screen_, "Last Name", 1, 2, std::string(20, 'A'), 1, 16, 15, 0, nullptr, &name_);
  DefinePictureField(screen_, "City", 3, 45, std::string(15, 'A'), 3, 1, 0, 0, nullptr, &city_);
  EntryScreenDraw(screen_);

  EXPECT_EQ(Cells(6, 6, 9), "Last Name");
  EXPECT_EQ(Attrs(6, 6, 9), std::string(9, '\x30'));
  // A variable shorter than its picture is laid into it, case-forced.
  EXPECT_EQ(Cells(6, 19, 17), "[SMITH          ]");
  // Field 0 is current at this point, yet its delimiters are 0x31 and not 0x3E, because a full
  // draw treats no field as current.
  EXPECT_EQ(Attrs(6, 19, 17), "\x31" + std::string(15, '\x17') + "\x31");
  // Column 1: no left delimiter, the right one still drawn.
  EXPECT_EQ(Cells(8, 4, 17), " OTTAWA         ]");
  EXPECT_EQ(script_.screen().At(8, 4).attr, 0x07);  // left of the window: untouched
  EXPECT_EQ(screen_.current_index, 0);              // restored after drawing

  // The current field's delimiters take the active delimiter colour.
  screen_.current_index = 1;
  EntryFieldDraw(screen_, 1);
  // Column 20 is the right delimiter: 4 + field column 1 + width 15.
  EXPECT_EQ(script_.screen().At(8, 20).attr, 0x3E);
  EntryFieldDraw(screen_, 2);  // no such field: nothing happens
}

TEST_F(EntryDrawTest, ProtectedFieldsHideTheirDelimitersWhenInvisible) {
  std::int16_t total = 0;
  struct Case {
    std::uint8_t protected_attr;
    // The delimiter colour expected on screen: the field's own for the invisible 0x00 and 0x77,
    // the screen's 0x31 for the two readable ones.
    std::uint8_t delimiter_attr;
  } cases[] = {{0x00, 0x00}, {0x77, 0x77}, {0x70, 0x31}, {0x17, 0x31}};
  std::uint16_t row = 1;
  for (const Case& c : cases) {
    EntryProtectFields(true);
    // This call sets the protected colour together with the field colour, and the field defined
    // next copies it.
    EntryFieldColours(c.protected_attr);
    DefineNumberField(screen_, "Total", row, 2, "9999", row, 20, 0, 0, 2000, &total);
    EntryProtectFields(false);
    EntryPromptColours(0x30);
    ++row;
  }
  EntryScreenDraw(screen_);
  for (int i = 0; i < 4; ++i) {
    const int console_row = 6 + i;
    // Field column 20 puts the left delimiter at 4 + 19 = 23 and the right one at 4 + 20 + 4 = 28,
    // six cells in all.
    EXPECT_EQ(Cells(console_row, 23, 6), "[0   ]") << i;
    EXPECT_EQ(script_.screen().At(console_row, 23).attr, cases[i].delimiter_attr) << i;
    EXPECT_EQ(script_.screen().At(console_row, 28).attr, cases[i].delimiter_attr) << i;
    EXPECT_EQ(script_.screen().At(console_row, 24).attr, cases[i].protected_attr) << i;
  }
}

TEST_F(EntryDrawTest, PromptsOutsideTheInteriorAreNotDrawn) {
  std::string v;
  // The interior is 74 columns by 15 rows, so this prompt ends exactly in the last cell: 71 + 4 -
  // 1 = 74.
  DefinePictureField(screen_, "Fits", 15, 71, "X", 1, 1, 0, 0, nullptr, &v);    // ends at column 74
  // Six characters from column 70 end at 75. The whole prompt is dropped, not cut, so the cells
  // checked below stay blank.
  DefinePictureField(screen_, "Spills", 2, 70, "X", 2, 1, 0, 0, nullptr, &v);   // one past
  DefinePictureField(screen_, "Below", 16, 1, "X", 3, 1, 0, 0, nullptr, &v);
  DefinePictureField(screen_, "Zero", 0, 1, "X", 4, 1, 0, 0, nullptr, &v);
  EntryScreenDraw(screen_);
  EXPECT_EQ(Cells(20, 75, 4), "Fits");
  EXPECT_EQ(Cells(7, 74, 6), "      ");
  EXPECT_EQ(Cells(21, 5, 5), "     ");
  EXPECT_EQ(Cells(5, 5, 4), "    ");
}

TEST_F(EntryDrawTest, PadCharacterHiddenTextAndControlCharacters) {
  std::string phone = "12 -4  ";
  std::string secret = "ab  ";
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // \x01 escape.
  std::string ctrl = std::string("a\x01") + "b";
  GlobalEntryDefaults().pad_char = '_';
  DefinePictureField(screen_, "", 1, 1, "999-999", 1, 2, 0, 0, nullptr, &phone);
  // The phone field already holds its own copy of '_', so resetting the default affects only the
  // later fields.
  GlobalEntryDefaults().pad_char = ' ';
  GlobalEntryDefaults().options |= kHiddenText;
  DefinePictureField(screen_, "", 1, 1, "XXXX", 2, 2, 0, 0, nullptr, &secret);
  GlobalEntryDefaults().options &= ~kHiddenText;
  DefinePictureField(screen_, "", 1, 1, "XXX", 3, 2, 0, 0, nullptr, &ctrl);
  EntryScreenDraw(screen_);

  // Each group is padded on its own: the blank before the "-" becomes '_' just as the two at the
  // end do.
  EXPECT_EQ(Cells(6, 6, 7), "12_-4__");
  // Only the two typed characters are masked; the trailing blanks keep this field's blank pad.
  EXPECT_EQ(Cells(7, 6, 4), "\x07\x07  ");
  EXPECT_EQ(Attrs(7, 6, 4), std::string(4, '\x17'));  // hidden: one colour
  // 0x01 shows as "A" (1 + 64 = 65), in the control colour 0x1C.
  EXPECT_EQ(Cells(8, 6, 3), "aAb");
  EXPECT_EQ(Attrs(8, 6, 3), "\x17\x1C\x17");

  // Read from the defaults on each draw, so the existing field changes without being defined
  // again.
  GlobalEntryDefaults().show_control_chars = false;
  EntryFieldDraw(screen_, 2);
  EXPECT_EQ(Cells(8, 6, 3), "a\x01" "b");
  EXPECT_EQ(Attrs(8, 6, 3), std::string(3, '\x17'));
}

TEST_F(EntryDrawTest, LongStringVariableIsCutWhenFirstDrawn) {
  std::string v = "abcdefgh";
  DefinePictureField(screen_, "", 1, 1, "XXXXX", 1, 2, 0, 0, nullptr, &v);
  EntryScreenDraw(screen_);
  // Drawing alone shortens the application's variable: the refresh cuts eight characters to the
  // picture's five.
  EXPECT_EQ(v, "abcde");
  EXPECT_EQ(Cells(6, 6, 5), "abcde");
}

TEST_F(EntryDrawTest, FramedWindowAndClear) {
  // The bounds now include the frame, one cell more on each side, so the interior and the field
  // positions stay the same.
  EntryScreenWindow(screen_, 4, 5, 79, 21, 1, 0x30, 0x1F);  // interior 5–78 × 6–20 again
  EXPECT_EQ(screen_.window_left, 4);
  EXPECT_EQ(screen_.window_top, 5);
  EXPECT_EQ(screen_.window_right, 77);
  EXPECT_EQ(screen_.window_bottom, 19);
  EntryScreenClear(screen_);
  EntryScreenDraw(screen_);
  EXPECT_EQ(Cells(5, 4, 3), "\xD5\xCD\xCD");
  EXPECT_EQ(Attrs(5, 4, 1), "\x1F");
  EXPECT_EQ(Cells(21, 4, 2), "\xD4\xCD");
  EXPECT_EQ(Cells(21, 78, 2), "\xCD\xBE");
  // 76 cells: a side bar, the 74 interior columns and the other side bar.
  EXPECT_EQ(Cells(12, 4, 76), "\xB3" + std::string(74, ' ') + "\xB3");
  EXPECT_EQ(Attrs(12, 5, 74), std::string(74, '\x30'));
  EXPECT_EQ(Attrs(12, 3, 1), "\x07");  // outside the frame: untouched
  EXPECT_EQ(console::TextAttr(), 0x07);
}

TEST_F(EntryDrawTest, ColoursPassThroughTheMonochromeMapping) {
  script_.SetVideoMode(7);
  console::SetColourMapping(true);
  EntryFieldColours(0x1E);
  EntryActiveColour(0x4F);
  EXPECT_EQ(GlobalEntryDefaults().field_attr, console::MapColour(0x1E));
  EXPECT_EQ(GlobalEntryDefaults().active_attr, console::MapColour(0x4F));
  // Makes sure the mapping really changes the colour; otherwise the comparisons above would hold
  // even if it were never applied.
  EXPECT_NE(GlobalEntryDefaults().field_attr, 0x1E);
  // The mapping is console-wide state, so it is switched off again for whatever runs next.
  console::SetColourMapping(false);
}

}  // namespace
}  // namespace entry
