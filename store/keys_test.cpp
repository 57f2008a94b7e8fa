/*
 * Checks ReverseSortKey first against results worked out in advance, then against random pairs.
 * The fixed tests build their expected strings with Bytes and compare exact contents, empty
 * results included. The random test needs no expected bytes: it checks only length, order and
 * equality. No state passes between the tests.
 */
#include "store/keys.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace store {
namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  // Appending one char at a time keeps a zero byte as part of the string, which the expected
  // result BE 00 needs.
  for (int v : values) s += static_cast<char>(v);
  return s;
}

TEST(ReverseSortKey, TotalsTakeTheComplementLessTheirLength) {
  const std::string a = ReverseSortKey("  123", 5);
  const std::string b = ReverseSortKey("   99", 5);
  const std::string c = ReverseSortKey("    0", 5);
  EXPECT_EQ(a, Bytes({0xDF, 0xDF, 0xCE, 0xCD, 0xC7}));
  EXPECT_EQ(b, Bytes({0xDF, 0xDF, 0xDF, 0xC6, 0xC1}));
  EXPECT_EQ(c, Bytes({0xDF, 0xDF, 0xDF, 0xDF, 0xCA}));
  // Compared as unsigned bytes, as the index compares keys.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

// Each step of the transformation, worked by hand.
TEST(ReverseSortKey, EveryStepOfTheTransformation) {
  struct Case {
    const char* step;
    std::string text;
    int max_length;
    std::string result;
  };
  // The case where the count runs out: 41 FF FF FE complements to BE 00 00 01. With x = 1 and L =
  // 4 the last byte becomes FE, so t = FE. At j = 3 the zero turns to FF and t reaches FF; at j =
  // 2 another zero ends the walk with n = 1, leaving BE.
  const Case cases[] = {
      {"1: longer than the maximum", "abcdef", 5, ""},
      {"3: empty text", "", 3, Bytes({0xFF, 0xFF, 0xFF})},
      {"3: empty text, maximum 0", "", 0, ""},
      {"2 and 6: padding, then the last byte less the length", "A", 3, Bytes({0xBE, 0xFF, 0xFE})},
      {"6: last byte equal to the length", Bytes({'A', 0xFD}), 2, Bytes({0xBE, 0x00})},
      {"7: last byte one below the length drops it", Bytes({'A', 0xFE}), 2, Bytes({0xBE})},
      {"8: wraps and borrows from the byte before", Bytes({'A', 'B', 0xFF}), 3,
       Bytes({0xBE, 0xBC, 0xFE})},
      {"8: a zero byte becomes 0xFF and the borrow moves on", Bytes({'A', 0xFF, 0xFF}), 3,
       Bytes({0xBD, 0xFF, 0xFE})},
      {"8: nothing left to borrow from", Bytes({0xFF, 0xFF, 0xFF, 0xFF}), 4, ""},
      {"8: the count runs out at a zero byte and the key ends before it",
       Bytes({'A', 0xFF, 0xFF, 0xFE}), 4, Bytes({0xBE})},
      {"bad maximum", "x", 300, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReverseSortKey(c.text, c.max_length), c.result) << c.step;
  }
}

// Over the keys the Total Score index holds (5 characters of blanks and digits), the
// results ascend exactly when the texts descend.
TEST(ReverseSortKey, ReversesTheOrderOfEveryTotalText) {
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> pick(0, 10);
  auto text = [&] {
    std::string s;
    for (int i = 0; i < 5; ++i) {
      int v = pick(random);
      s += v == 10 ? ' ' : static_cast<char>('0' + v);
    }
    return s;
  };
  for (int i = 0; i < 20000; ++i) {
    const std::string a = text();
    // Two random texts agree about once in 161051 pairs, so every seventh pair is made equal to
    // exercise the equality check.
    const std::string b = i % 7 == 0 ? a : text();
    const std::string ra = ReverseSortKey(a, 5);
    const std::string rb = ReverseSortKey(b, 5);
    // The smallest last byte is C6, the complement of '9', so subtracting 5 never shortens the
    // key.
    ASSERT_EQ(ra.size(), 5u) << a;
    ASSERT_EQ(a < b, rb < ra) << '"' << a << "\" \"" << b << '"';
    ASSERT_EQ(a == b, ra == rb) << '"' << a << "\" \"" << b << '"';
  }
}

}  // namespace
}  // namespace store
