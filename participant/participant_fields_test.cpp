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

namespace participant {
namespace {

// The quick conversions of the common cells agree with the full ones wherever they
// answer, and leave every refusal (and every text they are not sure of) to them.
TEST(QuickCells, AgreeWithTheFullConversionOrDecline) {
  const std::string_view pictures[] = {kNamePicture, kAddressPicture, kProvincePicture, kPostalCodePicture};
  // Beyond plain letters: an accented letter, controls, a byte that is not UTF-8, a cut
  // sequence, a box line (three bytes), a Greek letter, a letter and a sign the code page
  // lacks or holds only among its control pictures.
  const std::string alphabet[] = {"A", "z", " ", "-", ",", ".", "'", "9", "\xC3\xA9", "\x01", "\x7F", "\xFF",
                                  "\xC3", "\xE2\x94\x80", "\xCE\xB1", "\xC5\x81", "\xC2\xB6"};
  const std::string_view choices[] = {"BAREBOW  ", "LIMITED  ", "BOWHUNTER", "UNLIMITED"};
  uint32_t seed = 17;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8); };
  int quick_texts = 0, quick_accented = 0, quick_choices = 0, quick_scores = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string cell;
    const int length = static_cast<int>(next() % 30);
    for (int c = 0; c < length; ++c) cell += alphabet[next() % (i % 3 == 0 ? std::size(alphabet) : 6)];
    for (const std::string_view picture : pictures) {
      std::string out;
      const std::size_t field_length = picture.size() > 15 ? 15 : picture.size();
      const CellResult full = ConvertTextCell(cell, picture, field_length);
      const bool quick = QuickTextCell(cell, picture, field_length, out);
      if (quick) {
        ++quick_texts;
        if (cell.find('\xC3') != std::string::npos) ++quick_accented;
        ASSERT_TRUE(full.ok()) << "[" << cell << "] " << picture;
        EXPECT_EQ(out, full.value) << "[" << cell << "] " << picture;
      }
      // The rule made once for the field answers as QuickTextCell does.
      char typed[32];
      const int n = TextCellRule(picture, field_length).Quick(cell, typed);
      ASSERT_EQ(n >= 0, quick) << "[" << cell << "] " << picture;
      if (n >= 0) {
        EXPECT_EQ(std::string(typed, static_cast<std::size_t>(n)), full.value);
      }
    }
    bool yes = false;
    const CellResult full_yes_no = ConvertYesNoCell(cell.substr(0, 3));
    if (QuickYesNoCell(cell.substr(0, 3), yes)) {
      ASSERT_TRUE(full_yes_no.ok()) << cell.substr(0, 3);
      EXPECT_EQ(yes, full_yes_no.number == 1);
    }
    const std::string choice = (next() % 2 ? " " : "") + std::string(choices[next() % 4]).substr(0, 5 + next() % 5);
    int number = -1;
    const CellResult full_choice = ConvertChoiceCell(i % 2 ? choice : cell, choices);
    if (QuickChoiceCell(i % 2 ? choice : cell, choices, number)) {
      ++quick_choices;
      ASSERT_TRUE(full_choice.ok());
      EXPECT_EQ(number, full_choice.number);
    }
    const std::string score = std::to_string(next() % 700).substr(0, 1 + next() % 3) + (next() % 9 == 0 ? "x" : "");
    int value = -1;
    const CellResult full_score = ConvertScoreCell(i % 2 ? score : " " + score + " ");
    if (QuickScoreCell(i % 2 ? score : " " + score + " ", value)) {
      ++quick_scores;
      ASSERT_TRUE(full_score.ok()) << score;
      EXPECT_EQ(value, full_score.number);
    }
  }
  // Postal codes and telephones in the ways people write them, and ways the quick
  // paths must leave to the full conversion.
  const std::string postal[] = {"", "S4V1A2", "s4v 1a2", "S4V-1A2", "S4V  1A2", "S4V1A", "S4V1A23", "4SV1A2",
                                "S4V 1A2 ", " S4V1A2", "S4V\xC3\xA9" "1A2", "S4V.1A2", "s4v-1a2"};
  int quick_postal = 0;
  for (const std::string& cell : postal) {
    std::string out;
    const CellResult full = ConvertPostalCodeCell(cell);
    if (QuickPostalCodeCell(cell, out)) {
      ++quick_postal;
      ASSERT_TRUE(full.ok()) << cell;
      EXPECT_EQ(out, full.value) << cell;
    }
  }
  EXPECT_EQ(quick_postal, 5) << "empty, S4V1A2, s4v 1a2, S4V-1A2, s4v-1a2";
  for (const std::string yes_no : {"", "Y", "y", " n ", "N"}) {
    bool yes = false;
    EXPECT_TRUE(QuickYesNoCell(yes_no, yes)) << yes_no;
  }
  const std::string phones[] = {"", "4165551234", "416 555 1234", "416-555-1234", "5551234", "555-1234",
                                "555 1234", "5-5-5-1-2-3-4", "41655512345", "416555123", "416  555 1234",
                                "(416) 555-1234", "416-5551234", " 4165551234", "4165551234 ", "416 555-1234",
                                "41 6555 1234", "-4165551234"};
  int quick_phones = 0;
  for (const std::string& cell : phones) {
    std::string out;
    const CellResult full = ConvertTelephoneCell(cell);
    if (QuickTelephoneCell(cell, out)) {
      ++quick_phones;
      ASSERT_TRUE(full.ok()) << cell << ": " << full.error;
      EXPECT_EQ(out, full.value) << cell;
    }
  }
  EXPECT_GE(quick_phones, 9);
  EXPECT_GT(quick_texts, 1000);
  EXPECT_GT(quick_accented, 100);
  EXPECT_GT(quick_choices, 1000);
  EXPECT_GT(quick_scores, 1000);
  // Empty and blank scores are 0 both ways; a lone sign or mark is left to the full one.
  for (const std::string score : {"", " ", "   ", "-", "+1", "0", "00000", "1 2"}) {
    int value = -1;
    const CellResult full = ConvertScoreCell(score);
    if (QuickScoreCell(score, value)) {
      EXPECT_TRUE(full.ok()) << "[" << score << "]";
      EXPECT_EQ(value, full.number) << "[" << score << "]";
    }
  }
  int empty = -1;
  EXPECT_TRUE(QuickScoreCell("  ", empty));
  EXPECT_EQ(empty, 0);
}

}  // namespace
}  // namespace participant
