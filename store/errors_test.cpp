/*
 * Checks ErrorKindOf against a table that takes the ends of its ranges, numbers just outside them,
 * and a negative one.
 */
#include "store/errors.h"

#include <gtest/gtest.h>

namespace store {
namespace {

TEST(ErrorKind, SortsEveryNumberIntoItsClass) {
  struct Case { int error; int kind; };
  const Case cases[] = {
      {0, 0},      {9900, 1},  {9903, 1},  {10200, 1}, {10250, 1}, {10299, 1}, {10410, 1},
      {10110, 2},  {10305, 2}, {10330, 2}, {10332, 2}, {10335, 2}, {10355, 2}, {10397, 2},
      {10399, 2},  {10001, 3}, {10003, 3}, {10009, 3}, {10010, 4}, {9901, 4},  {9500 + 101, 4},
      {10000, 4},  {10140, 4}, {10180, 4}, {10300, 4}, {10413, 4}, {10460, 4}, {9540, 4},
      {-1, 4},
  };
  // EXPECT_EQ lets the loop go on after a mismatch, so one run shows every wrong number.
  for (const Case& c : cases) EXPECT_EQ(ErrorKindOf(c.error), c.kind) << "error " << c.error;
}

}  // namespace
}  // namespace store
