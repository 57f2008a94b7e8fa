// Tests of the participant form: its layout, help lines, running total, checks and
// choice fields.
#include "app/participant_form.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/colours.h"
#include "app/lookup_commands.h"
#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/define_field.h"
#include "entry/entry_defaults.h"
#include "entry/entry_field.h"
#include "entry/entry_keys_test_util.h"

namespace app {
namespace {

using namespace console;  // key words
using entry::Keys;
using testing::MessageRow;
using testing::Padded;

// The form on a scripted console, defined afresh for every test.
class ParticipantFormTest : public ::testing::Test {
 protected:
  // The script_ member is built before this body runs, so a scripted console is in place when the
  // form is defined. Defaults, key commands and colours are set first, so the form starts from the
  // same settings whatever an earlier test left behind.
  ParticipantFormTest() {
    entry::ResetEntryDefaults();
    EntryCommands() = BuiltInEntryCommands();
    SetColours(kColourTextSet);
    DefineParticipantForm();
  }
  // The entry defaults outlive the fixture, so they are put back for tests that run later in the
  // same program.
  ~ParticipantFormTest() override { entry::ResetEntryDefaults(); }

  // Only queues the keys; nothing reads them until EditParticipant runs. A test can therefore mix
  // Type, NoteMessageLine and script_.Then to lay out a whole session beforehand, in the order it
  // should happen.
  void Type(const Keys& keys) {
    for (KeyWord k : keys.words) script_.Key(k);
  }
  // Keeps the message line as it is when the engine next waits for a key.
  void NoteMessageLine() {
    // The step runs between the keys queued before it and those queued after it. lines_ therefore
    // fills during the edit and is worth comparing only after Edit has returned.
    script_.Then([this] { lines_.push_back(MessageRow(script_)); });
  }
  // An entry error: its notice is noted, then acknowledged with a key.
  void Acknowledge() {
    // The note has to be queued before the key, because the key dismisses the notice. The 'x' is
    // used up by the notice and does not reach the field.
    NoteMessageLine();
    script_.Key('x');
  }
  bool Edit(participant::ParticipantRecord& record, bool checking, const Keys& keys) {
    // These keys go behind whatever the test has queued already, which is why many tests queue
    // everything first and pass an empty list here.
    Type(keys);
    const bool done = EditParticipant(record, checking, "Participant", 0);
    // Keys left over mean that the form ended sooner than the test intended, which the return
    // value alone would not show.
    EXPECT_TRUE(script_.Exhausted()) << script_.Remaining() << " keys left";
    return done;
  }
  std::string Cells(int row, int column, int count) const { return testing::Cells(script_, row, column, count); }
  // Screen columns count from 1 and the row string from 0: column 20 with a count of 15 takes
  // offsets 19 to 33.
  std::string Attrs(int row, int column, int count) const {
    return script_.RowAttrs(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
  }
  // First Name is required while checking, so a test about another field starts from a record that
  // has one and can finish without meeting that notice.
  static participant::ParticipantRecord Named() {
    participant::ParticipantRecord r;
    r.SetLastName("SMITH");
    r.SetFirstName("JOHN");
    return r;
  }
  // Each Enter on an acceptable field moves to the next one, starting in Last Name. So 5 reach the
  // postal code, 6 the telephone, 8 the gender, 12 Score 1, and 16 come round to Last Name again.
  // A field added to the form or moved within it shifts these numbers.
  static Keys Enters(int n) {
    Keys keys;
    keys.words.assign(static_cast<std::size_t>(n), kKeyEnter);
    return keys;
  }
  // Joins two key lists. The first is taken by value, so the caller's list stays as it was. It has
  // nothing to do with script_.Then, which queues a callback.
  static Keys Then(Keys a, const Keys& b) {
    a.words.insert(a.words.end(), b.words.begin(), b.words.end());
    return a;
  }

  ScriptedConsole script_;
  std::vector<std::string> lines_;
};

TEST_F(ParticipantFormTest, ANewRecordShowsItsDefaultsInTheFormWindow) {
  ShowParticipant(participant::ParticipantRecord(), "Add Participant", 0);
  // The frame, its title centred in the highlight colour, the window in the form colour.
  EXPECT_EQ(Cells(5, 4, 1), "\xD5");
  EXPECT_EQ(Cells(5, 79, 1), "\xB8");
  EXPECT_EQ(Cells(21, 4, 1), "\xD4");
  EXPECT_NE(script_.RowText(5).find(" Add Participant "), std::string::npos);
  const std::size_t title = script_.RowText(5).find(" Add Participant ");
  // find counts from 0 and Attrs from 1, hence the + 1. The 17 cells are the 15 characters of the
  // title and the blank on either side, which carry the highlight too.
  EXPECT_EQ(Attrs(5, static_cast<int>(title) + 1, 17), std::string(17, '\x1E'));
  EXPECT_EQ(Attrs(5, 4, 2), "\x1F\x1F");
  // Columns 5 to 78 are the inside of the window, between the frame's sides at 4 and 79.
  EXPECT_EQ(Attrs(7, 5, 74), std::string(74, '\x4E'));
  // Prompts, delimiters and fields where the form puts them.
  EXPECT_EQ(Cells(6, 6, 9), "Last Name");
  EXPECT_EQ(Cells(6, 19, 17), "[" + std::string(15, ' ') + "]");
  EXPECT_EQ(Cells(6, 44, 10), "First Name");
  EXPECT_EQ(Cells(10, 31, 10), "PostalCode");
  EXPECT_EQ(Cells(10, 43, 9), "[   -   ]");
  EXPECT_EQ(Cells(10, 65, 14), "[   -   -    ]");
  EXPECT_EQ(Cells(14, 13, 8), "[CADET ]");
  EXPECT_EQ(Cells(14, 31, 11), "[BAREBOW  ]");
  EXPECT_EQ(Cells(14, 49, 13), "Sponsored [N]");
  // The score fields are three cells wide and show a new record's 0 at the left, followed by the
  // closing delimiter.
  for (int column : {17, 33, 49, 65}) EXPECT_EQ(Cells(18, column, 4), "0  ]") << column;
  EXPECT_EQ(Cells(18, 8, 7), "Score 1");
  EXPECT_EQ(Cells(20, 32, 17), "Total Score[0   ]");  // the delimiter takes the blank
  EXPECT_EQ(Attrs(6, 6, 9), std::string(9, '\x4E')) << "prompt";
  // The brackets take the prompt's colour, so the field colour covers exactly the 15 cells between
  // them.
  EXPECT_EQ(Attrs(6, 19, 1), "\x4E") << "delimiter";
  EXPECT_EQ(Attrs(6, 20, 15), std::string(15, '\x6B')) << "field";
  EXPECT_TRUE(script_.Exhausted());
}

TEST_F(ParticipantFormTest, TheKeysTheHelpAndTheReadmeNameEndTheFormWithItsEntries) {
  struct Case {
    const char* what;
    Keys keys;
    bool done;
  } cases[] = {
      {"Ctrl+Enter as a terminal reports it", {kKeyCtrlEnter}, true},
      {"Ctrl-J, which every terminal sends", {kKeyCtrlJ}, true},
      {"Ctrl-K D", {kKeyCtrlK, "d"}, true},
      {"Ctrl-K Q", {kKeyCtrlK, kKeyCtrlQ}, true},
      {"Esc", {kKeyEsc}, false},
  };
  for (const Case& c : cases) {
    // A console and a form definition for each case keep keys and field state from passing from
    // one case to the next.
    ScriptedConsole script;
    DefineParticipantForm();
    // Enter accepts "smith" into the record, while "john" is still being edited when the ending
    // key comes. That is what lets the two checks on the names tell accepting from dropping.
    for (KeyWord k : Keys{"smith", kKeyEnter, "john"}.words) script.Key(k);
    for (KeyWord k : c.keys.words) script.Key(k);
    participant::ParticipantRecord record;
    EXPECT_EQ(EditParticipant(record, true, "Add", 0), c.done) << c.what;
    EXPECT_EQ(record.LastName(), "SMITH") << c.what;
    EXPECT_EQ(record.FirstName(), c.done ? "JOHN" : "") << c.what << ": Esc drops the field being edited";
    EXPECT_TRUE(script.Exhausted()) << c.what;
  }
}

TEST_F(ParticipantFormTest, TheTitleNamesTheRecordNumber) {
  // A record number other than 0 is added to the title; the tests that pass 0 get the bare title.
  ShowEntryWindow("Modify Participant", 12);
  EXPECT_NE(script_.RowText(5).find(" Modify Participant Record # 12 "), std::string::npos);
}

TEST_F(ParticipantFormTest, AddingAParticipantKeyByKeyStoresEveryField) {
  // The postal code, the telephone and the sponsored answer have no Enter because the last
  // character fills the field and moves on; an extra Enter would skip the field after it. "++"
  // steps the gender from 0 to 2, and "-" wraps the class from 0 to 3.
  Type({"smith", kKeyEnter, "john", kKeyEnter, "12 main st.", kKeyEnter, "kingston", kKeyEnter,
        "on", kKeyEnter, "k7l3n6", "6135551234", "rideau bowmen", kKeyEnter, "++", kKeyEnter,
        "-", kKeyEnter, "y", "acme", kKeyEnter, "120"});
  NoteMessageLine();  // in Score 2: the total already follows Score 1
  script_.Then([this] { EXPECT_EQ(Cells(20, 44, 4), "120 "); });
  Type({"130", "140", "150"});
  script_.Then([this] { EXPECT_EQ(Cells(20, 44, 4), "540 "); });
  Type({kKeyCtrlEnter});  // back in Last Name after the last score: done
  participant::ParticipantRecord record;
  EXPECT_TRUE(Edit(record, true, {}));

  EXPECT_EQ(record.LastName(), "SMITH");
  EXPECT_EQ(record.FirstName(), "JOHN");
  EXPECT_EQ(record.Address(), "12 MAIN ST.");
  EXPECT_EQ(record.City(), "KINGSTON");
  EXPECT_EQ(record.Province(), "ON");
  EXPECT_EQ(record.HomeClub(), "RIDEAU BOWMEN");
  EXPECT_EQ(record.Company(), "ACME");
  // The record's bytes as the data file keeps them.
  const auto bytes = record.Bytes();
  auto field = [&](std::size_t offset, std::size_t size) {
    return std::string(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                       bytes.begin() + static_cast<std::ptrdiff_t>(offset + size));
  };
  EXPECT_EQ(field(0, 4), std::string(4, '\0'));
  // Strings are kept as a length byte, the text and zero fill: 1 + 5 + 10 makes the 16 bytes of a
  // 15-character field.
  EXPECT_EQ(field(4, 16), std::string("\x05SMITH") + std::string(10, '\0'));
  EXPECT_EQ(field(83, 11), std::string("\x07K7L-3N6") + std::string(3, '\0'));
  // The literal is split after the length byte because a hex escape takes in every hex digit that
  // follows, and "613" would become part of it.
  EXPECT_EQ(field(94, 13), "\x0C" "613-555-1234");
  EXPECT_EQ(field(107, 3), "\x02\x03\x01");  // LADIES, UNLIMITED, sponsored
  // Four scores and their total as 16-bit numbers, low byte first: 78 00 is 120, and 1C 02 is
  // 0x021C, or 540. The explicit length is needed because the literal contains zero bytes, at
  // which the string would otherwise end.
  EXPECT_EQ(field(164, 10), std::string("\x78\x00\x82\x00\x8C\x00\x96\x00\x1C\x02", 10));
  // The total is stored a second time as text, right-aligned in five characters behind its length
  // byte.
  EXPECT_EQ(field(174, 6), "\x05  540");
  EXPECT_EQ(lines_, std::vector<std::string>{Padded("Enter the second round score")});
}

TEST_F(ParticipantFormTest, TypedLettersAreForcedToUpperCaseAndOthersRefused) {
  participant::ParticipantRecord record = Named();
  // "A" positions: letters, forced up, accented ones too; a digit and an apostrophe beep.
  EXPECT_TRUE(Edit(record, true, {"o'b1r\x82n", kKeyCtrlEnter}));
  // Seven characters are typed and five kept. In code page 437, 0x82 is the small e with acute
  // accent and 0x90 its capital. The two tones stand for the two refused characters.
  EXPECT_EQ(record.LastName(), "OBR\x90N");
  EXPECT_EQ(script_.Tones(), (std::vector<int>{700, 700}));
}

TEST_F(ParticipantFormTest, PostalCodeIsStoredWithoutThePictureTail) {
  struct Case {
    const char* what;
    Keys keys;  // typed into the postal code
    const char* stored;
    const char* shown_again;
  } cases[] = {
      {"blank", {kKeyEnter}, "", "   -   "},
      {"whole", {"s4v1a2"}, "S4V-1A2", "S4V-1A2"},
      {"first half", {"s4v", kKeyEnter}, "S4V", "S4V-   "},
      {"all but the last", {"s4v1a", kKeyEnter}, "S4V-1A", "S4V-1A "},
  };
  for (const Case& c : cases) {
    ScriptedConsole script;
    DefineParticipantForm();
    participant::ParticipantRecord record = Named();
    // Five Enters lead to the postal code. The whole code needs no Enter of its own, since its
    // sixth character fills the picture and moves on.
    for (KeyWord k : Then(Enters(5), c.keys).words) script.Key(k);
    script.Key(kKeyCtrlEnter);
    EXPECT_TRUE(EditParticipant(record, true, "Add", 0)) << c.what;
    EXPECT_EQ(record.PostalCode(), c.stored) << c.what;
    // Shown again and passed through unchanged: the stored text comes back as it was.
    for (KeyWord k : Enters(6).words) script.Key(k);
    // Offset 43 is column 44, the first cell after the opening bracket. The sixth Enter has passed
    // through the field by now, so a stored text that was laid back wrongly would show here and in
    // the stored value below.
    script.Then([&] { EXPECT_EQ(script.RowText(10).substr(43, 7), c.shown_again) << c.what; });
    script.Key(kKeyCtrlEnter);
    EXPECT_TRUE(EditParticipant(record, true, "Modify", 1)) << c.what;
    EXPECT_EQ(record.PostalCode(), c.stored) << c.what;
    EXPECT_TRUE(script.Tones().empty()) << c.what << ": nothing refused";
    EXPECT_TRUE(script.Exhausted()) << c.what;
  }
}

// While checking, a telephone must be blank, complete, or the seven digits without an area code. A
// search takes any part, and what is stored then loses the unfilled tail of the picture: "613-555-
// " becomes "613-555".
TEST_F(ParticipantFormTest, TelephoneRefusesPartialNumbersOnlyWhileChecking) {
  struct Case {
    const char* what;
    bool checking;
    Keys keys;  // typed into the telephone
    bool refused;
    const char* stored;
  } cases[] = {
      {"blank", true, {kKeyEnter}, false, ""},
      {"ten digits", true, {"6135551234"}, false, "613-555-1234"},
      {"the seven of the number", true, {kKeyTab, "5551234"}, false, "   -555-1234"},
      {"area code alone", true, {"613", kKeyEnter}, true, ""},
      {"area code and part of the number", true, {"613555", kKeyEnter}, true, ""},
      {"part of the number alone", true, {kKeyTab, "555", kKeyEnter}, true, ""},
      {"a search takes part of a number", false, {"613555", kKeyEnter}, false, "613-555"},
      {"a search takes the area code", false, {"613", kKeyEnter}, false, "613"},
  };
  for (const Case& c : cases) {
    ScriptedConsole script;
    DefineParticipantForm();
    std::vector<std::string> notices;
    participant::ParticipantRecord record = Named();
    for (KeyWord k : Then(Enters(6), c.keys).words) script.Key(k);
    if (c.refused) {
      script.Then([&] { notices.push_back(MessageRow(script)); }).Key('x');
      // The refused text stays in the field after the notice, so without Ctrl-Y the Ctrl+Enter
      // below would be refused again.
      script.Key(kKeyCtrlY);  // give up the number: a blank one is taken
    }
    script.Key(kKeyCtrlEnter);
    EXPECT_TRUE(EditParticipant(record, c.checking, "Add", 0)) << c.what;
    EXPECT_EQ(record.Telephone(), c.stored) << c.what;
    const std::vector<std::string> expect_notices =
        c.refused ? std::vector<std::string>{Padded(" Partial entries not allowed here. Press any key...")}
                  : std::vector<std::string>{};
    EXPECT_EQ(notices, expect_notices) << c.what;
    EXPECT_TRUE(script.Exhausted()) << c.what;
  }
}

TEST_F(ParticipantFormTest, AStoredPartialTelephoneIsShownInItsPicture) {
  participant::ParticipantRecord record = Named();
  record.SetTelephone("613-555");
  // The seventh Enter takes the telephone unchanged and leaves it, so the check sees the
  // redisplayed field and Esc can drop only the home club. Checking is off below, since a partial
  // number would be refused otherwise.
  Type(Enters(7));
  script_.Then([this] { EXPECT_EQ(Cells(10, 66, 12), "613-555-    "); });
  Type({kKeyEsc});
  EXPECT_FALSE(Edit(record, false, {}));
  EXPECT_EQ(record.Telephone(), "613-555");
}

TEST_F(ParticipantFormTest, FirstNameIsRequiredOnlyWhileChecking) {
  participant::ParticipantRecord record;
  // Done from Last Name with First Name blank: First Name becomes current.
  Type({"smith", kKeyCtrlEnter});
  Acknowledge();
  NoteMessageLine();
  Type({kKeyEnter});  // leaving it blank is refused too
  Acknowledge();
  Type({"ann", kKeyCtrlEnter});
  EXPECT_TRUE(Edit(record, true, {}));
  EXPECT_EQ(record.FirstName(), "ANN");
  const std::string required = Padded(" Field is required. Press any key...");
  EXPECT_EQ(lines_, (std::vector<std::string>{required, Padded("Enter First Name"), required}));
  // EditParticipant sets or clears the required option on the shared form definition according to
  // its checking argument. The two calls here use the same form, so the second also proves that
  // the option is taken off again.
  EXPECT_TRUE(ParticipantForm().first_field->next->HasOption(entry::kRequired));

  participant::ParticipantRecord pattern;
  EXPECT_TRUE(Edit(pattern, false, {"smith", kKeyCtrlEnter}));
  EXPECT_EQ(pattern.FirstName(), "");
  EXPECT_FALSE(ParticipantForm().first_field->next->HasOption(entry::kRequired));
}

TEST_F(ParticipantFormTest, ANameLongerThanTheRecordKeepsIsRefusedWhileChecking) {
  participant::ParticipantRecord record = Named();
  // Seventeen letters go in without a beep; the limit of 15 is applied when the field is left, not
  // while typing.
  Type({"abcdefghijklmnopq", kKeyEnter});
  Acknowledge();
  Type({kKeyCtrlY, "jones", kKeyCtrlEnter});
  EXPECT_TRUE(Edit(record, true, {}));
  EXPECT_EQ(record.LastName(), "JONES");
  EXPECT_EQ(lines_, std::vector<std::string>{Padded(" At most 15 characters allowed here. Press any key...")});

  // A search pattern is taken and cut to what the record holds.
  participant::ParticipantRecord pattern;
  // The first 15 characters are 14 letters and a blank. The expected 14 show that the blank left
  // at the end by the cut is dropped too.
  EXPECT_TRUE(Edit(pattern, false, {"abcdefghijklmn opq", kKeyCtrlEnter}));
  EXPECT_EQ(pattern.LastName(), "ABCDEFGHIJKLMN");
}

TEST_F(ParticipantFormTest, ScoresAboveTheLimitAreRefused) {
  participant::ParticipantRecord record = Named();
  Type(Enters(12));
  // The third digit fills the field, so the range check comes without an Enter. "50" further down
  // leaves a cell free and needs one.
  Type({"501"});
  Acknowledge();
  Type({kKeyCtrlY, "50", kKeyEnter, kKeyCtrlEnter});
  EXPECT_TRUE(Edit(record, true, {}));
  EXPECT_EQ(record.Score(1), 50);
  EXPECT_EQ(record.TotalScore(), 50);
  EXPECT_EQ(lines_, std::vector<std::string>{Padded(" Number is out of range. Press any key...")});
}

TEST_F(ParticipantFormTest, TheTotalIsTheSumOfTheFourScoresWheneverOneChanges) {
  participant::ParticipantRecord record = Named();
  for (int round = 1; round <= 4; ++round) record.SetScore(round, 100);
  // The total is held both as a number and as text. Both start at 4 x 100 = 400, so an edit that
  // brought only one of them up to date would be caught. With Score 1 at 50 the sum is 50 + 300 =
  // 350.
  record.SetTotalScore(400);
  record.SetTotalText("  400");
  Type(Enters(12));
  Type({"50", kKeyEnter});
  script_.Then([this] { EXPECT_EQ(Cells(20, 44, 4), "350 "); });
  Type({kKeyCtrlEnter});
  EXPECT_TRUE(Edit(record, true, {}));
  EXPECT_EQ(record.TotalScore(), 350);
  EXPECT_EQ(record.TotalText(), "  350");
}

TEST_F(ParticipantFormTest, ChoicesStepWithWrapAroundAndEscRestores) {
  participant::ParticipantRecord record = Named();
  record.SetCategory(3);  // MEN
  record.SetClass(0);     // BAREBOW
  Type(Enters(8));
  Type({"+"});
  script_.Then([this] { EXPECT_EQ(Cells(14, 14, 6), "CADET "); });
  Type({kKeyEnter, "-"});
  script_.Then([this] { EXPECT_EQ(Cells(14, 32, 9), "UNLIMITED"); });
  Type({kKeyCtrlEnter});
  EXPECT_TRUE(Edit(record, true, {}));
  EXPECT_EQ(record.Category(), 0);
  EXPECT_EQ(record.Class(), 3);

  // The space bar steps forward; Esc puts back the value the field had on entry.
  EXPECT_FALSE(Edit(record, true, Then(Enters(8), {" ", " ", kKeyEsc})));
  // The steps change the shown choice at once, so Esc has to undo two of them, 0 to 1 to 2. The
  // same keys ended with Ctrl+Enter keep the 2.
  EXPECT_EQ(record.Category(), 0);
  EXPECT_TRUE(Edit(record, true, Then(Enters(8), {" ", " ", kKeyCtrlEnter})));
  EXPECT_EQ(record.Category(), 2);
}

// In an example (search and filter) each choice starts at "any", shown blank, which
// comes before the four values; adding and changing never offer it.
// What the form's F1 box says: a field typed full moves on by itself, so an Enter
// after a score's third digit skips the next score (a score typed in the field after
// the one meant); two digits and Enter stay in step.
TEST_F(ParticipantFormTest, AFieldTypedFullMovesOnByItself) {
  participant::ParticipantRecord record = Named();
  EXPECT_TRUE(Edit(record, true, Then(Enters(12), {"120", kKeyEnter, "95", kKeyEnter, "7", kKeyCtrlEnter})));
  EXPECT_EQ(record.Score(1), 120);
  EXPECT_EQ(record.Score(2), 0) << "the Enter after 120 passed over Score 2";
  EXPECT_EQ(record.Score(3), 95);
  EXPECT_EQ(record.Score(4), 7);

  // Starts again from a fresh record, so that scores from the first run cannot stand in for ones
  // the second failed to store.
  record = Named();
  EXPECT_TRUE(Edit(record, true, Then(Enters(12), {"120", "95", kKeyEnter, "7", kKeyCtrlEnter})));
  EXPECT_EQ(record.Score(1), 120);
  EXPECT_EQ(record.Score(2), 95) << "no Enter needed after a third digit";
  EXPECT_EQ(record.Score(3), 7);
}

// With "any" the choices form a ring of five, in which "any" lies between the last value and the
// first. An ordinary record steps through a ring of four, as the last part of the test shows.
TEST_F(ParticipantFormTest, AnExamplesChoicesOfferAnyFirstShownBlank) {
  participant::ParticipantRecord example;
  ClearExample(example);
  script_.Then([this] {
    EXPECT_EQ(Cells(14, 13, 8), "[      ]") << "Gender: any";
    EXPECT_EQ(Cells(14, 31, 11), "[         ]") << "Class: any";
  });
  Type(Enters(8));
  Type({"+"});
  script_.Then([this] { EXPECT_EQ(Cells(14, 14, 6), "CADET "); });
  Type({"-"});
  script_.Then([this] { EXPECT_EQ(Cells(14, 14, 6), "      "); });
  Type({"-", kKeyEnter, "-", "+", "+"});
  Type({kKeyCtrlEnter});
  EXPECT_TRUE(Edit(example, false, {}));
  EXPECT_EQ(example.Category(), 3) << "any, then back past any to MEN";
  EXPECT_EQ(example.Class(), 0) << "any -> UNLIMITED -> any -> BAREBOW";

  ClearExample(example);
  EXPECT_TRUE(Edit(example, false, {kKeyCtrlEnter}));
  EXPECT_EQ(example.Category(), kAnyChoice) << "left alone, the example keeps any";
  EXPECT_EQ(example.Class(), kAnyChoice);

  participant::ParticipantRecord record = Named();
  EXPECT_TRUE(Edit(record, true, Then(Enters(8), {"-", "-", kKeyCtrlEnter})));
  EXPECT_EQ(record.Category(), 2) << "adding: CADET -> MEN -> LADIES, no any between";
}

// A value outside the table is not wrapped by arithmetic: 200 stepped forward gives the first
// entry, though 201 modulo 4 is 1, and 9 stepped back gives the last. Step 0 only looks up the
// text, and an unknown value then stays and gives an empty text. Texts are padded to the width of
// their table, 6 for gender and 9 for class.
TEST(StepChoice, StepsThroughTheFourValuesOfEitherTable) {
  struct Case {
    std::uint16_t field;
    std::uint8_t value;
    int step;
    std::uint8_t result;
    const char* text;
  } cases[] = {
      {kFieldGender, 3, +1, 0, "CADET "},     {kFieldGender, 0, +1, 1, "JUNIOR"},
      {kFieldGender, 0, -1, 3, "MEN   "},     {kFieldGender, 2, 0, 2, "LADIES"},
      {kFieldClass, 0, -1, 3, "UNLIMITED"},   {kFieldClass, 1, +1, 2, "BOWHUNTER"},
      {kFieldClass, 3, +1, 0, "BAREBOW  "},   {kFieldClass, 1, 0, 1, "LIMITED  "},
      {kFieldClass, 200, +1, 0, "BAREBOW  "}, {kFieldGender, 9, -1, 3, "MEN   "},
      {kFieldClass, 7, 0, 7, ""},
  };
  for (const Case& c : cases) {
    std::uint8_t value = c.value;
    // Differs from every expected text, the empty one included, so a call that left it untouched
    // would fail.
    std::string text = "?";
    StepChoice(&value, c.field, c.step, text);
    EXPECT_EQ(value, c.result) << c.field << " " << int{c.value} << " " << c.step;
    EXPECT_EQ(text, c.text) << c.field << " " << int{c.value} << " " << c.step;
  }
  // For a field that is not a choice, both the value and the text must come back as they were.
  std::uint8_t value = 1;
  std::string text = "kept";
  StepChoice(&value, kFieldCity, +1, text);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(text, "kept");
}

TEST_F(ParticipantFormTest, EachFieldShowsItsHelpLine) {
  const char* help[] = {
      "Enter Last Name",
      "Enter First Name",
      "Enter Street Address",
      "Enter City",
      "Enter Prov.",
      "Enter Postal Code",
      "Enter Telephone Number",
      "Enter name of Home Club",
      "Use SPACE BAR or + or - Keys to Select  Cadets, Juniors, Ladies or Mens ",
      "Use SPACE BAR, +, -, Keys to Select Barebow, Bowhunter,Limited, Unlimited",
      "Is participant sponsored by a company Y/N",
      "Enter Company name if sponsoring a participant",
      "Enter the first round score",
      "Enter the second round score",
      "Enter the third round score",
      " <^Enter>/<^J> Done  <Esc> Abort  Enter the fourth round score",
  };
  std::vector<std::string> expect;
  for (const char* text : help) {
    expect.push_back(Padded(text));
    // The line is noted before the Enter, while the field it belongs to is still current. The
    // sixteenth Enter wraps round to Last Name, where Esc ends the form.
    NoteMessageLine();
    Type({kKeyEnter});
  }
  Type({kKeyEsc});  // back in Last Name
  participant::ParticipantRecord record = Named();
  EXPECT_FALSE(Edit(record, true, {}));
  EXPECT_EQ(lines_, expect);
  EXPECT_EQ(script_.RowText(25), std::string(80, ' ')) << "the form clears the line when it ends";
}

TEST_F(ParticipantFormTest, EscKeepsWhatWasAcceptedAndDiscardsTheFieldBeingEdited) {
  participant::ParticipantRecord record = Named();
  // A false result does not mean an untouched record: what was accepted before Esc stays in it. A
  // caller that wants the old record back has to keep a copy.
  EXPECT_FALSE(Edit(record, true, {"jones", kKeyEnter, "bill", kKeyEsc}));
  EXPECT_EQ(record.LastName(), "JONES");
  EXPECT_EQ(record.FirstName(), "JOHN");
  EXPECT_EQ(record.TotalText(), "    0") << "the total text is brought up to date either way";
}

TEST_F(ParticipantFormTest, PageKeysGoOnEditingUntilDoneOrAbort) {
  participant::ParticipantRecord record = Named();
  // "jones" typed after PgDn still lands in Last Name, and PgUp does not end the form either; the
  // result comes from Ctrl+Enter.
  EXPECT_TRUE(Edit(record, false, {kKeyPgDn, "jones", kKeyPgUp, kKeyCtrlEnter}));
  EXPECT_EQ(record.LastName(), "JONES");
}

TEST(ParticipantFormDeath, AnErrorInTheFormsDefinitionIsShownThenEndsTheProgram) {
  // The block runs in a child process, so a string captured there would be lost to the test. The
  // message line is therefore printed to stderr, where the pattern can find it, before the key
  // acknowledges the notice and the program exits with code 1.
  EXPECT_EXIT(
      {
        ScriptedConsole script;
        entry::ResetEntryDefaults();
        SetColours(kColourTextSet);
        DefineParticipantForm();
        script.Then([&] { std::fprintf(stderr, "[%s]\n", script.RowText(25).c_str()); }).Key('x');
        std::string var;
        entry::DefinePictureField(ParticipantForm(), "Extra", 1, 1, "XXXX", 16, 1, 0, 17, nullptr, &var);
      },
      ::testing::ExitedWithCode(1), "\\[ Number is out of range\\. Press any key\\.\\.\\. +\\]");
}

}  // namespace
}  // namespace app
