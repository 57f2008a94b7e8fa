/*
 * Pins the participant record down to its bytes, then what is built on it: the comparison of two
 * records, the five index keys, a newly created fileblock and the progress text of a rebuild. The
 * layout comes first because the later tests poke bytes at those offsets, and the keys are read
 * from the same fields. Most tests work on records in memory; the fileblock test alone writes to
 * disk, inside a store session and a temporary directory.
 */
#include "participant/participant.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace participant {
namespace {

// Every field written through its accessor lands at its offset, little-endian, and
// nowhere else.
TEST(ParticipantRecord, FieldsLieAtTheirOffsets) {
  struct Case {
    const char* field;
    std::function<void(ParticipantRecord&)> set;
    int offset;
    std::vector<uint8_t> bytes;
  };
  // A text field is a length byte followed by its characters, so the last name at 4 with 15
  // characters ends where the first name begins, at 4 + 1 + 15 = 20. The province shows the cut:
  // of ONTARIO four characters are kept and the length byte says 4. Numbers are two's complement,
  // low byte first: 500 is 0x01F4, stored as F4 01.
  const Case cases[] = {
      {"status", [](auto& r) { r.SetStatus(-2); }, 0, {0xFE, 0xFF, 0xFF, 0xFF}},
      {"last name", [](auto& r) { r.SetLastName("Ab"); }, 4, {2, 'A', 'b'}},
      {"first name", [](auto& r) { r.SetFirstName("C"); }, 20, {1, 'C'}},
      {"address", [](auto& r) { r.SetAddress("D"); }, 36, {1, 'D'}},
      {"city", [](auto& r) { r.SetCity("E"); }, 62, {1, 'E'}},
      {"province", [](auto& r) { r.SetProvince("ONTARIO"); }, 78, {4, 'O', 'N', 'T', 'A'}},
      {"postal code", [](auto& r) { r.SetPostalCode("K"); }, 83, {1, 'K'}},
      {"telephone", [](auto& r) { r.SetTelephone("5"); }, 94, {1, '5'}},
      {"category", [](auto& r) { r.SetCategory(3); }, 107, {3}},
      {"class", [](auto& r) { r.SetClass(2); }, 108, {2}},
      {"sponsored", [](auto& r) { r.SetSponsored(true); }, 109, {1}},
      {"company", [](auto& r) { r.SetCompany("F"); }, 110, {1, 'F'}},
      {"home club", [](auto& r) { r.SetHomeClub("G"); }, 137, {1, 'G'}},
      {"score 1", [](auto& r) { r.SetScore(1, 0x0102); }, 164, {0x02, 0x01}},
      {"score 2", [](auto& r) { r.SetScore(2, 500); }, 166, {0xF4, 0x01}},
      {"score 3", [](auto& r) { r.SetScore(3, -1); }, 168, {0xFF, 0xFF}},
      {"score 4", [](auto& r) { r.SetScore(4, 7); }, 170, {7, 0}},
      {"total score", [](auto& r) { r.SetTotalScore(2000); }, 172, {0xD0, 0x07}},
      {"total text", [](auto& r) { r.SetTotalText("  123"); }, 174, {5, ' ', ' ', '1', '2', '3'}},
  };
  for (const Case& c : cases) {
    ParticipantRecord r;
    c.set(r);
    // Everything but the field's own bytes is expected to be 0, so comparing the whole record also
    // catches a setter that writes outside its field.
    std::vector<uint8_t> expected(kParticipantSize, 0);
    std::copy(c.bytes.begin(), c.bytes.end(), expected.begin() + c.offset);
    EXPECT_EQ(std::vector<uint8_t>(r.Bytes().begin(), r.Bytes().end()), expected) << c.field;
  }
  // The record's bytes go to the fileblock as they lie in memory, so padding or an extra member
  // would change the stored format.
  static_assert(sizeof(ParticipantRecord) == kParticipantSize);
}

TEST(ParticipantRecord, AccessorsReadBackAndNeverReadPastAField) {
  ParticipantRecord r;
  // Too long a text is cut without an error, here after 15 characters, blanks included.
  r.SetLastName("A name longer than fifteen");
  EXPECT_EQ(r.LastName(), "A name longer t");
  r.SetScore(4, -12);
  EXPECT_EQ(r.Score(4), -12);
  // There are four rounds; a round number beyond them reads as 0 instead of the bytes that follow
  // score 4.
  EXPECT_EQ(r.Score(5), 0);
  // A damaged length byte counts as the field's size.
  r.Bytes()[62] = 200;
  EXPECT_EQ(r.City().size(), 15u);
  r.Bytes()[174] = 255;
  EXPECT_EQ(r.TotalText().size(), 5u);
  ClearParticipant(r);
  for (uint8_t b : r.Bytes()) ASSERT_EQ(b, 0);
  // Code 0 is a valid entry of both tables, so a cleared record reads as a barebow cadet and not
  // as one without category or class.
  EXPECT_EQ(CategoryName(r.Category()), "CADET ");
  EXPECT_EQ(ClassName(r.Class()), "BAREBOW  ");
}

TEST(ParticipantRecord, CodeTablesHoldFixedWidthNames) {
  // Names are padded with blanks to 6 and 9 characters. Code that compares them, such as the
  // choice of a score list, has to include those blanks.
  const char* categories[] = {"CADET ", "JUNIOR", "LADIES", "MEN   "};
  const char* classes[] = {"BAREBOW  ", "LIMITED  ", "BOWHUNTER", "UNLIMITED"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(CategoryName(i), categories[i]);
    EXPECT_EQ(ClassName(i), classes[i]);
  }
  // A code outside the table gives an empty name, so a damaged byte can be looked up without a
  // check beforehand.
  EXPECT_EQ(CategoryName(4), "");
  EXPECT_EQ(ClassName(255), "");
}

TEST(ParticipantRecord, SameParticipantComparesStringsAsStringsAndIgnoresTheTotalText) {
  ParticipantRecord a;
  a.SetLastName("Smith");
  a.SetCity("Ottawa");
  a.SetScore(2, 100);
  a.SetTotalScore(100);
  a.SetTotalText("  100");
  struct Case {
    const char* what;
    std::function<void(ParticipantRecord&)> change;
    bool same;
  };
  // Byte 4 + 1 + 10 is the eleventh character position of the last name, past the five of "Smith".
  // Leftovers there must not make two records differ, which a plain comparison of all bytes would
  // get wrong.
  const Case cases[] = {
      {"identical", [](auto&) {}, true},
      {"total text only", [](auto& r) { r.SetTotalText("  999"); }, true},
      {"bytes past a string's length", [](auto& r) { r.Bytes()[4 + 1 + 10] = 'x'; }, true},
      {"status", [](auto& r) { r.SetStatus(5); }, false},
      {"last name", [](auto& r) { r.SetLastName("Smyth"); }, false},
      {"company", [](auto& r) { r.SetCompany("Acme"); }, false},
      {"home club", [](auto& r) { r.SetHomeClub("Bows"); }, false},
      {"province", [](auto& r) { r.SetProvince("ON"); }, false},
      {"category", [](auto& r) { r.SetCategory(1); }, false},
      {"class", [](auto& r) { r.SetClass(1); }, false},
      {"sponsored", [](auto& r) { r.SetSponsored(true); }, false},
      {"score 4", [](auto& r) { r.SetScore(4, 1); }, false},
      {"total score", [](auto& r) { r.SetTotalScore(101); }, false},
  };
  for (const Case& c : cases) {
    ParticipantRecord b = a;
    c.change(b);
    EXPECT_EQ(SameParticipant(a, b), c.same) << c.what;
    // Asked both ways round, since the answer must not depend on which record comes first.
    EXPECT_EQ(SameParticipant(b, a), c.same) << c.what;
  }
}

TEST(ParticipantKey, BuildsTheFiveKeys) {
  ParticipantRecord r;
  r.SetLastName("Robinsonson-Sm");
  r.SetFirstName("Maximiliana Jo");
  r.SetCity("Thunder Bay");
  r.SetClass(2);
  r.SetHomeClub("Lakehead Archers of the No");
  r.SetTotalText("  123");
  // The last name is padded to 20 characters, here 14 and 6 blanks, and the first name is cut to
  // 10.
  EXPECT_EQ(ParticipantKey(r, 1), "Robinsonson-Sm      Maximilian");
  EXPECT_EQ(ParticipantKey(r, 2), "  123");
  EXPECT_EQ(ParticipantKey(r, 3), "Thunder Bay");
  EXPECT_EQ(ParticipantKey(r, 4), "BOWHUNTER");
  EXPECT_EQ(ParticipantKey(r, 5), "Lakehead Archers of the No");
  // Key numbers run from 1 to 5; one on either side gives an empty key.
  EXPECT_EQ(ParticipantKey(r, 0), "");
  EXPECT_EQ(ParticipantKey(r, 6), "");
  // A key can also be built from raw bytes. In the cut record below, the city's length byte at 62
  // still says 11, but only bytes 63 to 69 are left: "Thunder" and four zero bytes. The expected
  // string needs its explicit length, as it would otherwise end at the first zero.
  EXPECT_EQ(ParticipantKey(r.Bytes(), 3), "Thunder Bay");
  // A short record: the missing bytes read as 0.
  EXPECT_EQ(ParticipantKey(r.Bytes().first(70), 3), std::string("Thunder\0\0\0\0", 11));
}

TEST(ParticipantKey, NameKeyIsAlwaysThirtyCharactersOfTrimmedNames) {
  struct Case { const char* last; const char* first; const char* key; };
  // Blanks typed after a name are dropped before padding, so "Lee  " and "Lee" share one key.
  // Without names the key is 30 blanks, not an empty string.
  const Case cases[] = {
      {"FifteenLetters1", "FifteenLetters2", "FifteenLetters1     FifteenLet"},
      {"Lee  ", "Ann ", "Lee                 Ann       "},
      {"", "", "                              "},
      {"O'Neil", "Jean-Pierre", "O'Neil              Jean-Pierr"},
  };
  for (const Case& c : cases) {
    ParticipantRecord r;
    r.SetLastName(c.last);
    r.SetFirstName(c.first);
    EXPECT_EQ(ParticipantKey(r, 1), c.key);
  }
}

TEST(ParticipantKey, TotalKeysSortHighestFirstAfterReversing) {
  // Highest first: 2000 > 123 > 99 > 0; equal totals share their key.
  const char* totals[] = {" 2000", "  123", "   99", "    0"};
  // The totals are right-aligned, so their text order is their numeric order, and reversing turns
  // it round. For " 2000" and "  123" the second character decides: '2' becomes 0xCD, which is
  // below the 0xDF of a blank.
  for (int i = 0; i + 1 < 4; ++i) {
    EXPECT_LT(ReverseSortKey(totals[i], 5), ReverseSortKey(totals[i + 1], 5)) << totals[i];
  }
  ParticipantRecord a, b;
  a.SetTotalText("  123");
  b.SetTotalText("  123");
  EXPECT_EQ(ReverseSortKey(ParticipantKey(a, 2), 5), ReverseSortKey(ParticipantKey(b, 2), 5));
}

TEST(ParticipantFileblock, IsCreatedWithItsFiveIndexes) {
  testing_support::StoreSession session;
  testing_support::TempDir dir;
  // The name is given without an extension; the data file and the index file each add their own.
  ASSERT_TRUE(CreateParticipantFileblock(dir.File("Arch")));
  EXPECT_EQ(std::filesystem::file_size(dir.File("Arch.DAT")), 180u);
  EXPECT_EQ(std::filesystem::file_size(dir.File("Arch.IX")), 8152u);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, dir.File("Arch"), false, false, false, false);
  // Opening reports through IsamSuccess, and the test must stop here on failure because fb is used
  // from now on.
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ParticipantRecord r;
  r.SetLastName("Smith");
  RecordRef ref = 0;
  // Only the record is stored, without any index entry, so it is read back by the reference that
  // the insert filled in.
  RecordInsert(fb, ref, r.Bytes());
  ParticipantRecord back;
  RecordRead(fb, ref, back.Bytes());
  EXPECT_TRUE(SameParticipant(r, back));
  FileblockClose(fb);
  EXPECT_TRUE(IsamSuccess);
}

TEST(RebuildProgress, TextHoldsTheKeyAndTheCountsRightAligned) {
  // Counts are right-aligned in 6 characters and grow beyond that when they must, as 1000000 does.
  // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an int; it
  // makes the text 81 characters long, so its last digit is lost.
  struct Case {
    int key;
    std::int32_t read;
    std::int32_t written;
    const char* text;
  } cases[] = {
      {3, 120, 118, "Working on key --> 3   records read -->    120   written -->    118"},
      {0, 0, 0, "Working on key --> 0   records read -->      0   written -->      0"},
      {1, 999999, 1000000, "Working on key --> 1   records read --> 999999   written --> 1000000"},
      {65535, -2147483647 - 1, -2147483647 - 1,  // cut to 80 characters
       "Working on key --> 65535   records read --> -2147483648   written --> -214748364"},
  };
  for (const Case& c : cases) EXPECT_EQ(RebuildProgressText(c.key, c.read, c.written), c.text);
}

}  // namespace
}  // namespace participant
