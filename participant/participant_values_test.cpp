/*
 * Starts from a record the form could have stored, damages one thing at a time and expects one
 * finding that names it. The undamaged record and two unusual but valid ones must give none. A
 * change to the baseline record affects nearly every case, since any finding of its own would add
 * to the one expected.
 */
#include "participant/participant_values.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "participant/participant_fields.h"

namespace participant {
namespace {

// A participant as the form stores one.
ParticipantRecord Stored() {
  ParticipantRecord r;
  r.SetLastName("SMITH");
  r.SetFirstName("ANNE");
  r.SetAddress("12 MAIN ST.");
  r.SetCity("TORONTO");
  r.SetProvince("ON");
  r.SetPostalCode("M5V-2T6");
  r.SetTelephone("416-555-1234");
  r.SetHomeClub("NORTH BOWMEN");
  r.SetCategory(2);
  r.SetClass(3);
  r.SetSponsored(true);
  r.SetCompany("ACME");
  // The scores are 100, 200, 300 and 400. Setting them leaves the total and its text alone, so
  // both are set below to match the sum of 1000.
  for (int round = 1; round <= 4; ++round) r.SetScore(round, static_cast<int16_t>(100 * round));
  r.SetTotalScore(1000);
  r.SetTotalText(TotalText(1000));
  return r;
}

TEST(UnstorableValues, ARecordTheFormStoresHasNone) {
  EXPECT_TRUE(UnstorableValues(Stored()).empty());
  // The zero bytes of a new record are valid codes, scores and total, and an empty last name is
  // accepted.
  ParticipantRecord only_names;  // a new participant with its required first name
  only_names.SetFirstName("BO");
  // The total text has to be written even for 0, because an empty one is not what the form stores.
  only_names.SetTotalText(TotalText(0));
  EXPECT_TRUE(UnstorableValues(only_names).empty());
  ParticipantRecord no_area_code = Stored();
  // A missing area code keeps its place as three blanks. The first dash stays too, so the number
  // is still whole.
  no_area_code.SetTelephone("   -555-1234");
  EXPECT_TRUE(UnstorableValues(no_area_code).empty());
}

// Each damage alone gives one finding, which names the field and what is wrong.
TEST(UnstorableValues, EachValueTheFormCouldNeverStoreIsNamed) {
  struct Case {
    const char* what;
    std::function<void(ParticipantRecord&)> damage;
    const char* finding;  // a part of the one finding
  };
  // Two cases write raw bytes because the setters cannot produce the damage: SetSponsored takes a
  // bool, and the text setters keep the length byte within the field. Byte 109 is the sponsored
  // code and byte 78 the length byte of the province.
  const Case cases[] = {
      {"category 11", [](ParticipantRecord& r) { r.SetCategory(11); },
       "category code 11 is outside its table (0 CADET, 1 JUNIOR, 2 LADIES, 3 MEN)"},
      {"class 4", [](ParticipantRecord& r) { r.SetClass(4); }, "class code 4 is outside its table"},
      {"sponsored 2", [](ParticipantRecord& r) { r.Bytes()[109] = 2; }, "sponsored is 2"},
      {"score 501",
       [](ParticipantRecord& r) {
         r.SetScore(4, 501);
         // Total and text move along with the score, 100 + 200 + 300 + 501 = 1101; otherwise the
         // sum would be a second finding.
         r.SetTotalScore(1101);
         r.SetTotalText(TotalText(1101));
       },
       "score 4 is 501, outside 0..500"},
      {"a total not the sum",
       [](ParticipantRecord& r) {
         r.SetTotalScore(999);
         // The text agrees with the wrong total, which leaves the sum as the only thing to report.
         r.SetTotalText(TotalText(999));
       },
       "the total score 999 is not the sum of the scores (1000)"},
      {"a total text not the total's", [](ParticipantRecord& r) { r.SetTotalText("1000"); },
       "the total text \"1000\""},
      {"a name in small letters", [](ParticipantRecord& r) { r.SetLastName("smith"); },
       "last name \"smith\" is not stored as the form stores it (\"SMITH\")"},
      {"a digit in the city", [](ParticipantRecord& r) { r.SetCity("T0RONTO"); }, "city \"T0RONTO\" is not an entry"},
      {"a blank before the club", [](ParticipantRecord& r) { r.SetHomeClub(" NORTH"); }, "home club \" NORTH\""},
      {"an escape sequence in the address", [](ParticipantRecord& r) { r.SetAddress("\x1b[2J"); },
       "address \"\\x1B[2J\" holds control characters, which the form cannot type"},
      {"a postal code without its dash", [](ParticipantRecord& r) { r.SetPostalCode("M5V2T6"); },
       "postal code \"M5V2T6\" is not stored as the form stores it (\"M5V-2T6\")"},
      {"half a telephone number", [](ParticipantRecord& r) { r.SetTelephone("416-555"); },
       "telephone \"416-555\" is not an entry"},
      {"no first name", [](ParticipantRecord& r) { r.SetFirstName(""); }, "the first name is empty"},
      {"a length byte of 200", [](ParticipantRecord& r) { r.Bytes()[78] = 200; },
       "the length byte of the province is above the field's size"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh record for each case, so that no damage carries over to the next.
    ParticipantRecord r = Stored();
    c.damage(r);
    const std::vector<std::string> found = UnstorableValues(r);
    // On failure the first and the last finding are shown, which usually tells which second rule
    // was broken.
    EXPECT_EQ(found.size(), 1u) << (found.empty() ? "none" : found[0] + " | " + found.back());
    // EXPECT_EQ does not end the test, so an empty list can get this far and found[0] must be
    // guarded.
    if (!found.empty()) {
      EXPECT_NE(found[0].find(c.finding), std::string::npos) << found[0];
    }
  }
}

}  // namespace
}  // namespace participant
