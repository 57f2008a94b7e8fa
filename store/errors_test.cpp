/*
 * Checks by table which kind each error number gets, and that a kind prints as its name.
 */
#include "store/errors.h"

#include <gtest/gtest.h>

namespace store {
namespace {

TEST(ErrorKind, SortsEveryNumberIntoItsClass) {
  using enum ErrorKind;
  struct Case { int error; ErrorKind kind; };
  // The rows probe both sides of the range ends: 10009 is undone but 10010 a failure, 10299 is
  // expected but 10300 a failure. Numbers that no rule claims, such as -1 and 9601, must come out
  // as failures.
  const Case cases[] = {
      {0, kNone},         {9900, kExpected},  {9903, kExpected},  {10200, kExpected},
      {10250, kExpected}, {10299, kExpected}, {10410, kExpected}, {10110, kTryAgain},
      {10305, kTryAgain}, {10330, kTryAgain}, {10332, kTryAgain}, {10335, kTryAgain},
      {10355, kTryAgain}, {10397, kTryAgain}, {10399, kTryAgain}, {10001, kUndone},
      {10003, kUndone},   {10009, kUndone},   {10010, kFailure},  {9901, kFailure},
      {9500 + 101, kFailure}, {10000, kFailure}, {10140, kFailure}, {10180, kFailure},
      {10300, kFailure},  {10413, kFailure},  {10460, kFailure},  {9540, kFailure},
      {-1, kFailure},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorKindOf(c.error), c.kind) << "error " << c.error;
}

// A failed comparison of kinds names them.
TEST(ErrorKind, PrintsByName) {
  EXPECT_EQ(::testing::PrintToString(ErrorKind::kTryAgain), "try again");
  EXPECT_EQ(::testing::PrintToString(ErrorKindOf(10010)), "failure");
}

}  // namespace
}  // namespace store
