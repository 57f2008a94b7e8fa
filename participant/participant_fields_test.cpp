#include "participant/participant_fields.h"

#include <gtest/gtest.h>

namespace participant {
namespace {

TEST(TrimPictureTail, StoresTheEditTextWithoutItsTrailingBlanksAndDashes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"S4V-1A2", "S4V-1A2"},
      {"S4V-   ", "S4V"},
      {"   -   ", ""},
      {"   -555-1234", "   -555-1234"},
      {"519-555-1234", "519-555-1234"},
      {"   -   -    ", ""},
      {"A-B- -", "A-B"},
      {std::string(22, 'X'), std::string(20, 'X')},
  };
  for (const auto& [edit, stored] : cases) EXPECT_EQ(TrimPictureTail(edit), stored) << edit;
}

TEST(TrimPictureTail, ShowsAStoredTextInItsPictureAgain) {
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, "S4V"), "S4V-   ");
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, ""), "   -   ");
  // As long as the picture: shown as it stands.
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, "S4V-1A2"), "S4V-1A2");
  EXPECT_EQ(PictureTailIntoField(kTelephonePicture, 12, "   -555-1234"), "   -555-1234");
}

TEST(TrimPictureTail, EveryStoredTextComesBackAsTheEditTextItWasTrimmedFrom) {
  const std::vector<std::pair<std::string_view, std::string>> cases = {
      {kPostalCodePicture, "S4V-1A "},
      {kPostalCodePicture, "S4V-1  "},
      {kPostalCodePicture, "S4V-   "},
      {kPostalCodePicture, "S  -   "},
      {kTelephonePicture, "416-555-    "},
      {kTelephonePicture, "416-555-12  "},
      {kTelephonePicture, "416-   -    "},
      {kTelephonePicture, "   -555-1234"},
  };
  for (const auto& [picture, edit] : cases) {
    const int width = static_cast<int>(picture.size());
    EXPECT_EQ(PictureTailIntoField(picture, width, TrimPictureTail(edit)), edit) << edit;
  }
}

TEST(TrimPictureTail, AStoredTextWithoutTheLiteralsIsLaidIntoThePicture) {
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, "s4v1a2"), "S4V-1A2");
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, "S4V1A"), "S4V-1A ");
  EXPECT_EQ(PictureTailIntoField(kTelephonePicture, 12, "4165551234"), "416-555-1234");
  // Longer than the field: cut to the width (and never beyond the picture).
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 7, "S4V-1A2XYZ"), "S4V-1A2");
  EXPECT_EQ(PictureTailIntoField(kPostalCodePicture, 10, "S4V-1A2XYZ"), "S4V-1A2");
}

TEST(TelephoneIsWhole, AcceptsNothingTenDigitsOrTheSevenOfTheNumber) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"   -   -    ", true},
      {"519-555-1234", true},
      {"   -555-1234", true},
      {"519-   -    ", false},  // area code alone
      {"519-555-12  ", false},  // area code and part of the number
      {"   -555-    ", false},  // part of the number
      {"5 9-555-1234", false},  // area code with a gap
  };
  for (const auto& [text, whole] : cases) {
    std::uint8_t code = 0;
    std::string message;
    EXPECT_EQ(TelephoneIsWhole(text, code, message), whole) << text;
    if (!whole) {
      EXPECT_EQ(code, 8);
      EXPECT_EQ(message, "Partial entries not allowed here.");
    }
  }
}

TEST(TotalText, IsTheTotalRightAlignedInFive) {
  EXPECT_EQ(TotalText(0), "    0");
  EXPECT_EQ(TotalText(123), "  123");
  EXPECT_EQ(TotalText(2000), " 2000");
}

}  // namespace
}  // namespace participant
