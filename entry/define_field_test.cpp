/*
 * Checks what the define operations put into a new field and how they end the program on a bad
 * definition. The fixture tests add fields to screen_, then fetch them with EntryFieldByIndex and
 * compare their members. Because a definition error exits the process, those cases are death
 * tests: the definition runs in a child process with its own scripted console and screen. There
 * ReportToStderr routes the error to stderr, where the parent matches the text together with exit
 * code 1.
 */
#include "entry/define_field.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "entry/entry_field.h"
#include "entry/entry_test_fixture.h"

namespace entry {
namespace {

using DefineFieldTest = EntryTest;

// The width is the smaller of the requested width and the picture's length, with 0 meaning the
// whole picture: 20 characters at width 15 give 15, and 7 at width 10 give 7. An empty picture is
// built from the width instead, so width 5 gives XXXXX. A picture of 255 characters is cut to 254.
TEST_F(DefineFieldTest, WidthFollowsThePicture) {
  std::string s;
  std::int16_t n = 0;
  std::uint8_t b = 0;
  DefinePictureField(screen_, "Name", 1, 1, std::string(20, 'A'), 1, 10, 15, 0, nullptr, &s);
  DefinePictureField(screen_, "Short", 2, 1, "AAAAAAA", 2, 10, 10, 0, nullptr, &s);
  DefinePictureField(screen_, "Whole", 3, 1, "AAAA", 3, 10, 0, 0, nullptr, &s);
  DefinePictureField(screen_, "Empty", 4, 1, "", 4, 10, 5, 0, nullptr, &s);
  DefineBooleanField(screen_, "Yes", 5, 1, "", 5, 10, 0, &b);
  DefineNumberField(screen_, "Num", 6, 1, "999", 6, 10, 0, 0, 0, &n);
  DefinePictureField(screen_, "Long", 7, 1, std::string(255, 'X'), 7, 1, 10, 0, nullptr, &s);

  struct Expect {
    const char* picture_start;
    std::size_t picture_length;
    int width;
  } expect[] = {
      {"AAAA", 20, 15}, {"AAAA", 7, 7}, {"AAAA", 4, 4}, {"XXXXX", 5, 5},
      {"Y", 1, 1},      {"999", 3, 3},  {"XXXX", 254, 10},
  };
  ASSERT_EQ(screen_.field_count, 7);
  for (std::uint16_t i = 0; i < 7; ++i) {
    const EntryField* f = EntryFieldByIndex(screen_, i);
    // This must be an ASSERT, since the next lines dereference the pointer.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->index, i);
    EXPECT_TRUE(f->picture.starts_with(expect[i].picture_start)) << i;
    EXPECT_EQ(f->picture.size(), expect[i].picture_length) << i;
    EXPECT_EQ(f->width, expect[i].width) << i;
  }
}

// The changes are made between the two definitions, so field A must keep the earlier values and B
// must show the later ones. The expected 0x0268 relies on the defaults standing at their start
// values when the test begins.
TEST_F(DefineFieldTest, NewFieldsCopyTheDefaultsOfTheirTime) {
  std::string s;
  EntryFieldColours(0x1E);
  DefinePictureField(screen_, "A", 1, 1, "XX", 1, 5, 0, 7, nullptr, &s);
  EntryProtectFields(true);
  EntryClearOnFirstKey(true);
  EntryPromptColours(0x2A);
  DefinePictureField(screen_, "B", 2, 1, "9.99", 2, 5, 0, 8, nullptr, &s);
  // Protection is switched off after B was added, and B must stay protected.
  EntryProtectFields(false);

  const EntryField& a = *EntryFieldByIndex(screen_, 0);
  const EntryField& b = *EntryFieldByIndex(screen_, 1);
  EXPECT_EQ(a.options, 0x0268);
  EXPECT_EQ(a.field_attr, 0x1E);
  EXPECT_EQ(a.protected_attr, 0x1E);
  EXPECT_EQ(a.prompt_attr, 0x07);
  EXPECT_EQ(a.help_index, 7);
  // The test never sets kNumericPicture in the defaults; it comes with B's picture 9.99. The last
  // check shows that it is not written back into the defaults either.
  EXPECT_EQ(b.options, 0x0268 | kProtected | kClearOnFirstChar | kNumericPicture);
  EXPECT_EQ(b.prompt_attr, 0x2A);
  EXPECT_EQ(b.protected_prompt_attr, 0x2A);
  EXPECT_EQ(GlobalEntryDefaults().options, 0x0268 | kClearOnFirstChar);
}

TEST_F(DefineFieldTest, KindsInstallTheirOptionsAndRanges) {
  std::uint8_t choice = 0, yes = 0;
  std::int16_t n = 0;
  // Set in the defaults so that the choice field has an option to drop when it copies them.
  GlobalEntryDefaults().options |= kRightToLeftNumber;
  DefineChoiceField(screen_, "C", 1, 1, "XXX", 1, 5, 0, 1, nullptr, &choice);
  DefineBooleanField(screen_, "Y", 2, 1, "", 2, 5, 0, &yes);
  // Equal limits, here 0 and 0, stand for the full 16-bit range, not for a field that accepts only
  // 0.
  DefineNumberField(screen_, "N", 3, 1, "99999", 3, 5, 0, 0, 0, &n);
  DefineNumberField(screen_, "R", 4, 1, "999", 4, 5, 0, 0, 500, &n);

  const EntryField& c = *EntryFieldByIndex(screen_, 0);
  EXPECT_TRUE(c.HasOption(kChoiceKind));
  EXPECT_FALSE(c.HasOption(kRightToLeftNumber));
  EXPECT_EQ(c.var_size, 1);
  const EntryField& y = *EntryFieldByIndex(screen_, 1);
  EXPECT_EQ(y.state & (kReportClick | kBooleanField), kReportClick | kBooleanField);
  const EntryField& any = *EntryFieldByIndex(screen_, 2);
  EXPECT_EQ(any.low_range, -32768);
  EXPECT_EQ(any.high_range, 32767);
  const EntryField& ranged = *EntryFieldByIndex(screen_, 3);
  EXPECT_EQ(ranged.low_range, 0);
  EXPECT_EQ(ranged.high_range, 500);
}

TEST_F(DefineFieldTest, FieldByIndexWalksFromTheCacheOrFromTheStart) {
  std::string s;
  for (int i = 0; i < 5; ++i) {
    DefinePictureField(screen_, "", 1, 1, "X", static_cast<std::uint16_t>(i + 1), 1, 0, 0, nullptr, &s);
  }
  EXPECT_EQ(screen_.lookup_cache, screen_.first_field);
  // The order covers a step forward, a jump back behind the cached field, the same index twice and
  // a return to the first field.
  for (int index : {3, 4, 1, 1, 0, 2}) {
    EntryField* f = EntryFieldByIndex(screen_, static_cast<std::uint16_t>(index));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->index, index);
    EXPECT_EQ(screen_.lookup_cache, f);
  }
  EXPECT_EQ(EntryFieldByIndex(screen_, 5), nullptr);  // index equal to the field count
  // A failed lookup leaves the cache on the last field found, index 2.
  EXPECT_EQ(screen_.lookup_cache->index, 2);
}

// A definition error calls the error procedure, then ends the program with code 1.
void ReportToStderr(EntryScreen& screen) {
  screen.error_proc = [](EntryScreen&, std::uint8_t code, std::string_view message) {
    // A string_view need not end in a null character, so its length is passed as the precision,
    // which printf expects as an int.
    std::fprintf(stderr, "error %d: %.*s\n", code, static_cast<int>(message.size()), message.data());
  };
}

// A field's last column is its start plus its width minus 1. Ten characters from column 65 end at
// 74, the last interior column, while from 66 they would end at 75.
TEST(DefineFieldDeathTest, FieldOneColumnOutsideTheWindowEndsTheProgram) {
  // The threadsafe style runs the test binary anew for the child instead of continuing from a
  // plain fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto define = [] {
    console::ScriptedConsole script;
    EntryScreen screen;
    EntryScreenInit(screen);
    EntryScreenWindow(screen, 5, 6, 78, 20, 0, 0x07, 0x07);  // interior 74 × 15
    ReportToStderr(screen);
    std::string s;
    DefinePictureField(screen, "Fits", 1, 1, std::string(10, 'X'), 1, 65, 0, 0, nullptr, &s);
    std::fprintf(stderr, "first added\n");
    DefinePictureField(screen, "Out", 2, 1, std::string(10, 'X'), 2, 66, 0, 0, nullptr, &s);
    std::fprintf(stderr, "second added\n");
  };
  // "first added" proves that the fitting field was accepted, and the closing anchor fails the
  // test if anything follows the error.
  EXPECT_EXIT(define(), ::testing::ExitedWithCode(1),
              "first added\nerror 2: Number is out of range.\n$");
}

// Rows expecting "^$" are errors without a message: the procedure is not called, so stderr stays
// empty and the exit code alone shows the failure.
TEST(DefineFieldDeathTest, EveryDefinitionErrorIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* name;
    void (*define)(EntryScreen&);
    const char* stderr_text;  // the reported error, or nothing when the engine only beeps
  } cases[] = {
      {"no signature",
       [](EntryScreen& s) {
         // Cleared after EntryScreenInit, so the signature is all that is wrong with this screen.
         s.signature = {0, 0};
         std::string v;
         DefinePictureField(s, "", 1, 1, "X", 1, 1, 0, 0, nullptr, &v);
       },
       "^$"},
      {"empty picture and width 0",
       [](EntryScreen& s) {
         std::string v;
         // With width 0 there is no length from which to build a picture, unlike the empty picture
         // of width 5 that becomes XXXXX.
         DefinePictureField(s, "", 1, 1, "", 1, 1, 0, 0, nullptr, &v);
       },
       "^error 2: Number is out of range.\n$"},
      {"row below the window",
       [](EntryScreen& s) {
         std::int16_t v;
         DefineNumberField(s, "", 1, 1, "999", 26, 1, 0, 0, 0, &v);
       },
       "^error 2: Number is out of range.\n$"},
      {"prompt column above 255",
       [](EntryScreen& s) {
         std::int16_t v;
         // A prompt may lie outside the window, but its position must still fit in a byte, and 256
         // is the first value that does not.
         DefineNumberField(s, "", 1, 256, "999", 1, 1, 0, 0, 0, &v);
       },
       "^error 2: Number is out of range.\n$"},
      {"field column 0",
       [](EntryScreen& s) {
         std::uint8_t v;
         DefineBooleanField(s, "", 1, 1, "", 1, 0, 0, &v);
       },
       "^error 2: Number is out of range.\n$"},
      {"choice of 11 bytes",
       [](EntryScreen& s) {
         std::uint8_t v[11];
         // One byte more than kMaxChoiceVarSize.
         DefineChoiceField(s, "", 1, 1, "XX", 1, 1, 0, 11, nullptr, v);
       },
       "^$"},
      {"2000th field",
       [](EntryScreen& s) {
         std::string v;
         // Fields may share a place, so the same position serves them all; 1999 are accepted and
         // the last pass fails.
         for (int i = 0; i < 2000; ++i) DefinePictureField(s, "", 1, 1, "X", 1, 1, 0, 0, nullptr, &v);
       },
       "^error 1: Too many edit fields.\n$"},
  };
  for (const Case& c : cases) {
    auto run = [&] {
      console::ScriptedConsole script;
      EntryScreen screen;
      EntryScreenInit(screen);
      ReportToStderr(screen);
      c.define(screen);
      // Reached only when the definition returns; the extra text and exit code 0 then both fail
      // the expectation.
      std::fprintf(stderr, "not fatal\n");
      std::exit(0);
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(1), c.stderr_text) << c.name;
  }
}

}  // namespace
}  // namespace entry
