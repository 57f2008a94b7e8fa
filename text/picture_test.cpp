#include "text/picture.h"

#include <gtest/gtest.h>

#include "text/entry_errors.h"

namespace text {
namespace {

// Typing one character into one picture position: what enters the text, or refused.
TEST(Picture, TypedCharacterIsForcedThenTested) {
  struct Case {
    char picture;
    std::uint8_t typed;
    int expected;  // -1: refused
  } cases[] = {
      {'A', 's', 'S'},   {'A', 'S', 'S'},     {'A', '1', -1},    {'A', '\'', -1},
      {'A', ' ', ' '},   {'A', '-', '-'},     {'A', '.', '.'},   {'A', ',', ','},
      {'A', 0x82, 0x90}, {'A', 0xA7, 'O'},    {'A', 0x9B, -1},   {'A', 0xA8, -1},
      {'a', 's', 's'},   {'a', 0x9A, 0x9A},   {'a', 0xA0, 0xA0}, {'l', 'S', 's'},
      {'l', 0x90, 0x82}, {'X', 0x01, 0x01},   {'X', 'q', 'q'},   {'!', 'q', 'Q'},
      {'L', 'Q', 'q'},   {'L', '7', '7'},     {'9', '5', '5'},   {'9', ' ', ' '},
      {'9', '-', -1},    {'9', 'a', -1},      {'#', '-', '-'},   {'#', '.', '.'},
      {'#', '+', -1},    {'B', 't', 'T'},     {'B', 'F', 'F'},   {'B', 'y', -1},
      {'B', ' ', -1},    {'Y', 'y', 'Y'},     {'Y', 'n', 'N'},   {'Y', ' ', -1},
      {'Y', 't', -1},    {'m', '3', '3'},     {'D', 'x', -1},    {'S', ' ', ' '},
      {'t', 'a', 'a'},   {'t', 'P', 'P'},     {'t', 0x85, 0x85}, {'t', 'm', -1},
      {'e', 'm', 'm'},   {'e', 'a', -1},      {'1', '~', '~'},   {'8', 0xFF, 0xFF},
  };
  for (const Case& c : cases) {
    const auto got = TypeIntoPosition(static_cast<std::uint8_t>(c.picture), c.typed);
    const int value = got ? *got : -1;
    EXPECT_EQ(value, c.expected) << "picture '" << c.picture << "' typed " << int(c.typed);
  }
}

TEST(Picture, EditableCharactersAreExactlyThePictureLetters) {
  const std::string editable = "X!LaAl9#BYmMdDyhHsSte12345678";
  for (int c = 0; c < 256; ++c) {
    const bool expected = editable.find(static_cast<char>(c)) != std::string::npos;
    EXPECT_EQ(IsEditablePictureChar(static_cast<std::uint8_t>(c)), expected) << c;
  }
  // The accept check takes the text as it stands: a small letter in a B position is bad.
  EXPECT_FALSE(PictureAccepts('B', 't'));
  EXPECT_TRUE(PictureAccepts('A', 's'));
  EXPECT_FALSE(PictureAccepts('-', '-'));
}

TEST(Picture, MergeFillsEditablePositionsAndKeepsLiterals) {
  struct Case {
    const char* picture;
    const char* text;
    const char* expected;
  } cases[] = {
      {"A9A-9A9", "S4V1A2", "S4V-1A2"},
      {"A9A-9A9", "s4v1a2", "S4V-1A2"},
      {"A9A-9A9", "S4V-1A2", "S4V--1A"},  // raw characters: the dash takes a position
      {"999-999-9999", "", "   -   -    "},
      {"999-999-9999", "5551234", "555-123-4   "},
      {"999", "0", "0  "},
      {"999", "12345", "123"},
      {"(999)", "1", "(1  )"},
      {"Y", "Y", "Y"},
      {"XXXXXX", "CADET ", "CADET "},
      {"---", "abc", "---"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MergeIntoPicture(c.picture, c.text), c.expected) << c.picture << " / " << c.text;
  }
}

TEST(Picture, StripTakesEditablePositionsOnlyFromTextsOfPictureLength) {
  EXPECT_EQ(StripPicture("A9A-9A9", "S4V-1A2"), "S4V1A2");
  EXPECT_EQ(StripPicture("999-999-9999", "555-123-4567"), "5551234567");
  EXPECT_EQ(StripPicture("A9A-9A9", "S4V1A2"), "S4V1A2");  // not picture length: unchanged
  EXPECT_EQ(StripPicture("999", ""), "");
}

TEST(Picture, TailTrimAndFirstEditablePosition) {
  EXPECT_EQ(TrimPictureTail("555-123-4   "), "555-123-4");
  EXPECT_EQ(TrimPictureTail("   -123-4567"), "   -123-4567");
  EXPECT_EQ(TrimPictureTail("   -   -    "), "");
  EXPECT_EQ(TrimPictureTail("S4V-   "), "S4V");
  EXPECT_EQ(TrimPictureTail(""), "");
  EXPECT_EQ(FirstEditablePosition("(999)"), 1u);
  EXPECT_EQ(FirstEditablePosition("X"), 0u);
  EXPECT_EQ(FirstEditablePosition("--"), std::nullopt);
}

TEST(Picture, BlankAndTrimLookOnlyAtEditablePositions) {
  EXPECT_TRUE(PictureTextIsBlank("999-999-9999", "   -   -    "));
  EXPECT_FALSE(PictureTextIsBlank("999-999-9999", "   -  1-    "));
  EXPECT_TRUE(PictureTextIsBlank("999", ""));  // a short text is blank beyond its end
  EXPECT_TRUE(PictureTextIsBlank("-", "-"));

  struct Case {
    const char* picture;
    const char* text;
    const char* expected;
  } cases[] = {
      {"AAAAAA", "  ab  ", "ab"}, {"AAAAAA", "      ", ""},   {"AAAAAA", "a b   ", "a b"},
      {"AA-AAA", " a-b  ", " a-b  "},  // a literal keeps the text as it is
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    TrimIfNoLiterals(c.picture, text);
    EXPECT_EQ(text, c.expected) << c.picture << " / '" << c.text << "'";
  }
}

TEST(Picture, FirstIllegalPositionFindsBadCharacters) {
  EXPECT_EQ(FirstIllegalPosition("999", "12 "), std::nullopt);
  EXPECT_EQ(FirstIllegalPosition("999-9", "12a-4"), 2u);
  EXPECT_EQ(FirstIllegalPosition("Y", " "), 0u);
  EXPECT_EQ(FirstIllegalPosition("9-9", "1x2"), std::nullopt);  // literals are not checked
}

TEST(Picture, NumericMarksAndLiterals) {
  EXPECT_TRUE(HasNumericMarks("999.99"));
  EXPECT_TRUE(HasNumericMarks("$999"));
  EXPECT_TRUE(HasNumericMarks("9,999"));
  EXPECT_FALSE(HasNumericMarks("999-999-9999"));
  EXPECT_TRUE(PictureHasNoLiterals("AAAA"));
  EXPECT_FALSE(PictureHasNoLiterals("A9A-9A9"));
}

TEST(Picture, TelephoneMaskRefusesPartialGroups) {
  const char* picture = "999-999-9999";
  const char* mask = "ppp-uuu-uuuu";
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"   -   -    ", true},   // empty
      {"555-123-4567", true},   // all ten digits
      {"   -123-4567", true},   // number without area code
      {"555-   -    ", false},  // area code alone
      {"555-123-45  ", false},  // area code with part of the number
      {"   -123-    ", false},  // part of the number alone
      {"55 -123-4567", false},  // incomplete area code
      {"   -   -   7", false},  // one digit only
  };
  for (const Case& c : cases) {
    std::uint8_t code = 0;
    std::string message;
    EXPECT_EQ(CheckMask(mask, picture, c.text, code, message), c.ok) << "'" << c.text << "'";
    if (!c.ok) {
      EXPECT_EQ(code, kErrorPartial);
      EXPECT_EQ(message, "Partial entries not allowed here.");
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(message, "");
    }
  }
}

TEST(Picture, MaskLettersRAndUntestedPositions) {
  std::uint8_t code = 0;
  std::string message;
  EXPECT_FALSE(CheckMask("rr", "AA", "a ", code, message));
  EXPECT_EQ(code, kErrorBlank);
  EXPECT_EQ(message, "Blank spaces not allowed here.");
  code = 0;
  EXPECT_TRUE(CheckMask("xr", "AA", " b", code, message));   // x tests nothing
  EXPECT_TRUE(CheckMask("r", "AA", "a ", code, message));    // short mask: tail untested
  EXPECT_TRUE(CheckMask("-r", "-A", "-b", code, message));   // literal position untested
  EXPECT_TRUE(CheckMask("rrr", "AA", "ab", code, message));  // long mask: no read past
  EXPECT_FALSE(CheckMask("rr", "AA", "", code, message));  // short text: blank beyond its end
  EXPECT_EQ(code, kErrorBlank);
  // A "p" run is broken by an untested neighbour: each half stands alone.
  EXPECT_TRUE(CheckMask("ppxpp", "AAAAA", "ab   ", code, message));
}

}  // namespace
}  // namespace text
