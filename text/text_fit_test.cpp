/*
 * Pins the edge cases of the fitting functions: zero and negative widths, empty and all-blank
 * texts, and a number longer than its width.
 */
#include "text/text_fit.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(TextFit, PadOrTruncateMakesExactlyTheWidth) {
  EXPECT_EQ(PadOrTruncate("Smith", 8), "Smith   ");
  EXPECT_EQ(PadOrTruncate("Smithson", 5), "Smith");
  EXPECT_EQ(PadOrTruncate("", 3), "   ");
  EXPECT_EQ(PadOrTruncate("abc", 0), "");
  EXPECT_EQ(PadOrTruncate("abc", -4), "");
}

TEST(TextFit, TrimRightRemovesOnlyTrailingBlanks) {
  EXPECT_EQ(TrimRight("  Smith  "), "  Smith");
  EXPECT_EQ(TrimRight("     "), "");
  EXPECT_EQ(TrimRight(""), "");
}

TEST(TextFit, NumbersRightAlignedInAWidth) {
  EXPECT_EQ(NumberText(123, 5), "  123");
  EXPECT_EQ(NumberText(-7, 5), "   -7");
  EXPECT_EQ(NumberText(123456, 5), "123456");
  // The default width 0 adds no blanks.
  EXPECT_EQ(NumberText(10110), "10110");
}

}  // namespace
}  // namespace text
