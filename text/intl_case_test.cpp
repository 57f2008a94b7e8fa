/*
 * Checks the case functions byte by byte against fixed pairs, so a wrong entry in either table
 * fails with the hex value of its input. Unmapped bytes are listed beside mapped ones, to show
 * that they come back unchanged.
 */
#include "text/intl_case.h"

#include <gtest/gtest.h>

namespace text {
namespace {

TEST(IntlCase, UpperCaseMapsAccentedLettersByTable) {
  struct Case {
    std::uint8_t from, to;
  } cases[] = {
      {'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'0', '0'},   {'\'', '\''}, {0x81, 0x9A},
      {0x82, 0x90}, {0x83, 'A'},  {0x84, 0x8E}, {0x85, 'A'},  {0x86, 0x8F}, {0x87, 0x80},
      {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'},  {0x8B, 'I'},  {0x8C, 'I'},  {0x8D, 'I'},
      {0x91, 0x92}, {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'},  {0x96, 'U'},  {0x97, 'U'},
      {0x98, 'Y'},  {0xA0, 'A'},  {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'},  {0xA4, 0xA5},
      {0xA6, 'A'},  {0xA7, 'O'},  {0x80, 0x80}, {0x9A, 0x9A}, {0xFF, 0xFF}, {0x00, 0x00},
  };
  for (const Case& c : cases) EXPECT_EQ(UpCaseIntl(c.from), c.to) << std::hex << int(c.from);
}

// '@' and '[' sit just outside A–Z and guard both ends of the range; 0x83 and 0x8A have no capital
// that leads back to them.
TEST(IntlCase, LowerCaseMapsOnlyTheCapitalsThatExist) {
  struct Case {
    std::uint8_t from, to;
  } cases[] = {
      {'A', 'a'},   {'Z', 'z'},   {'a', 'a'},   {'@', '@'},   {'[', '['},   {0x80, 0x87},
      {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82}, {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81},
      {0xA5, 0xA4}, {0x83, 0x83}, {0x8A, 0x8A},
  };
  for (const Case& c : cases) EXPECT_EQ(LoCaseIntl(c.from), c.to) << std::hex << int(c.from);
}

TEST(IntlCase, StringUpperCaseKeepsLength) {
  EXPECT_EQ(StUpCaseIntl("smith o'neil 42"), "SMITH O'NEIL 42");
  // The t ends the hex escape; a letter from a to f would be read into it.
  EXPECT_EQ(StUpCaseIntl("\x82t\x82"), "\x90T\x90");
  EXPECT_EQ(StUpCaseIntl(""), "");
}

}  // namespace
}  // namespace text
