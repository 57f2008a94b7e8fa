/*
 * Tests the field conversions directly on hand-built fields, with no screen or console involved. A
 * test points a field at a local variable and calls a converter with false to fill edit_text from
 * the variable, or with true to store edit_text back. The two validators get a text in edit_text
 * and are judged by their result, code and message. Conversions with several cases run through
 * tables that build a new variable and field for each row, so no row sees what an earlier one
 * stored.
 */
#include "entry/conversions.h"

#include <gtest/gtest.h>

#include "text/entry_errors.h"

namespace entry {

using text::kErrorNumberFormat;
using text::kErrorRange;

namespace {

// The width is read from f.picture because the parameter has already been moved from. The field
// keeps only the pointer held in var, so the caller's variable must outlive it.
EntryField FieldWith(std::string picture, EntryVariable var) {
  EntryField f;
  f.picture = std::move(picture);
  f.width = static_cast<std::uint8_t>(f.picture.size());
  f.variable = var;
  return f;
}

// A shorter variable is laid through the picture: the six characters of S4V1A2 fill the six
// editable places of A9A-9A9 and the picture supplies the hyphen. That path also turns "al" into
// capitals and pads it, while an empty variable leaves just the literals between blanks.
TEST(Conversions, StringFillsThePictureAndCutsLongVariables) {
  struct Case {
    const char* picture;
    const char* variable;
    const char* edit_text;
    const char* variable_after;
  } cases[] = {
      {"A9A-9A9", "S4V1A2", "S4V-1A2", "S4V1A2"},
      {"A9A-9A9", "S4V-1A2", "S4V-1A2", "S4V-1A2"},  // as long as the picture: unchanged
      {"AAAAA", "smith", "smith", "smith"},          // full length: no case forcing
      {"AAAAA", "al", "AL   ", "al"},
      {"AAA", "toolong", "too", "too"},              // the variable itself is cut
      {"999-999-9999", "", "   -   -    ", ""},
  };
  for (const Case& c : cases) {
    // A copy is needed because filling the edit text can write to the variable, as "toolong"
    // becoming "too" shows.
    std::string var = c.variable;
    EntryField f = FieldWith(c.picture, &var);
    ConvertString(f, false);
    EXPECT_EQ(f.edit_text, c.edit_text) << c.picture << " / " << c.variable;
    EXPECT_EQ(var, c.variable_after);
  }
  std::string var;
  EntryField f = FieldWith("XXX", &var);
  f.edit_text = "ab ";
  ConvertString(f, true);
  EXPECT_EQ(var, "ab ");  // the whole text, trimming is the screen's job
}

// Literals of the picture are left out before the number is read: "1-23" under 9-99 stores 123,
// whereas the minus typed under ##### counts as a sign. 40000 is a valid number but exceeds 32767,
// so it stores 0.
TEST(Conversions, IntegerStandsLeftAlignedAndStoresZeroForNoNumber) {
  struct Case {
    std::int16_t value;
    const char* edit_text;
  } to_text[] = {{0, "0  "}, {120, "120"}, {-5, "-5 "}, {500, "500"}};
  for (const Case& c : to_text) {
    std::int16_t var = c.value;
    EntryField f = FieldWith("999", &var);
    ConvertInteger(f, false);
    EXPECT_EQ(f.edit_text, c.edit_text);
  }
  struct Back {
    const char* picture;
    const char* edit_text;
    std::int16_t stored;
  } to_var[] = {
      {"999", "12 ", 12}, {"999", " 7 ", 7},    {"999", "   ", 0},  {"999", "1 2", 0},
      {"99999", "40000", 0}, {"9-99", "1-23", 123}, {"#####", "-3276", -3276},
  };
  for (const Back& c : to_var) {
    // Starting at 99 tells a stored 0 apart from a variable that was never written.
    std::int16_t var = 99;
    EntryField f = FieldWith(c.picture, &var);
    f.edit_text = c.edit_text;
    ConvertInteger(f, true);
    EXPECT_EQ(var, c.stored) << c.edit_text;
  }
}

// A text must first parse as 32 bits, and only then is it compared with the limits, which are
// inclusive. So 99999999999 gives the format error although it also lies outside -5 to 5, and -1
// gives the range error.
TEST(Conversions, IntegerValidationGivesFormatThenRange) {
  struct Case {
    const char* edit_text;
    std::int32_t low, high;
    int code;  // 0: accepted
  } cases[] = {
      {"   ", 0, 500, kErrorNumberFormat}, {"1 2", 0, 500, kErrorNumberFormat},
      {"501", 0, 500, kErrorRange},       {"500", 0, 500, 0},
      {"0  ", 0, 500, 0},                 {"-1 ", 0, 500, kErrorRange},
      {"-  ", 0, 500, kErrorNumberFormat}, {"99999999999", -5, 5, kErrorNumberFormat},
      {"2147483647", INT32_MIN, INT32_MAX, 0}, {"-2147483648", INT32_MIN, INT32_MAX, 0},
      {"2147483648", INT32_MIN, INT32_MAX, kErrorNumberFormat},
  };
  for (const Case& c : cases) {
    // An all-# picture of the text's own length keeps a minus or blank from landing on a literal.
    // The empty variable shows that validation works from the edit text alone.
    EntryField f = FieldWith(std::string(std::string_view(c.edit_text).size(), '#'), std::monostate{});
    f.edit_text = c.edit_text;
    f.low_range = c.low;
    f.high_range = c.high;
    std::uint8_t code = 0;
    std::string message;
    const bool ok = ValidateInteger(f, code, message);
    EXPECT_EQ(ok, c.code == 0) << c.edit_text;
    EXPECT_EQ(code, c.code) << c.edit_text;
    const char* expected = c.code == kErrorNumberFormat ? "Invalid number format."
                           : c.code == kErrorRange      ? "Number is out of range."
                                                        : "";
    EXPECT_EQ(message, expected) << c.edit_text;
  }
}

TEST(Conversions, YesNoShowsAndStoresTheLetter) {
  // The value 2 checks that only 1 shows as Y, not every nonzero byte.
  for (std::uint8_t value : std::initializer_list<std::uint8_t>{0, 1, 2}) {
    std::uint8_t var = value;
    EntryField f = FieldWith("Y", &var);
    ConvertYesNo(f, false);
    EXPECT_EQ(f.edit_text, value == 1 ? "Y" : "N");
  }
  std::uint8_t var = 0;
  EntryField f = FieldWith("Y", &var);
  f.edit_text = "Y";
  ConvertYesNo(f, true);
  EXPECT_EQ(var, 1);
  f.edit_text = "N";
  ConvertYesNo(f, true);
  EXPECT_EQ(var, 0);

  std::uint8_t code = 0;
  std::string message;
  // A blank is neither letter, and is refused with the range code rather than the format code.
  f.edit_text = " ";
  EXPECT_FALSE(ValidateYesNo(f, code, message));
  EXPECT_EQ(code, kErrorRange);
  EXPECT_EQ(message, "Valid entries are \"Y\" and \"N\".");
  f.edit_text = "N";
  EXPECT_TRUE(ValidateYesNo(f, code, message));
}

TEST(Conversions, ChoiceShowsTheProcedureText) {
  std::uint8_t var = 2;
  EntryField f = FieldWith("XXXXXX", &var);
  f.index = 8;
  // Step 0 asks for the text of the current value without moving to another choice.
  f.choice_proc = [](std::uint8_t* v, std::uint16_t index, int step, std::string& text) {
    EXPECT_EQ(index, 8);
    EXPECT_EQ(step, 0);
    text = *v == 2 ? "LADIES" : "?";
  };
  ConvertChoice(f, false);
  EXPECT_EQ(f.edit_text, "LADIES");
  ConvertChoice(f, true);  // the procedure changes the variable itself
  EXPECT_EQ(var, 2);
}

TEST(Conversions, MissingVariablesGiveBlankTextAndStoreNothing) {
  // Blank applies to the editable places only, so the hyphen of 99-9 stays in the text.
  for (auto convert : {ConvertString, ConvertInteger, ConvertYesNo, ConvertChoice}) {
    EntryField f = FieldWith("99-9", std::monostate{});
    convert(f, false);
    EXPECT_EQ(f.edit_text, "  - ");
    convert(f, true);  // nothing to store into, and no crash
  }
  // A null pointer of the right type is the second way a variable can be missing.
  std::string* none = nullptr;
  EntryField f = FieldWith("XX", none);
  ConvertString(f, false);
  EXPECT_EQ(f.edit_text, "  ");
  ConvertString(f, true);
}

}  // namespace
}  // namespace entry
