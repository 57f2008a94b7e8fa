// Tests of F4 Search, F5 next key, F9 Status and F6 Filter, and of matching by example.
#include "app/lookup_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/dialogue.h"
#include "browser/browser_settings.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::CommandsTest;
using testing::Padded;
using testing::Participant;
using entry::Keys;

// ---- Search, next key, Status and Filter ----

const std::string kNoMatch = Padded(" No matching record found. Press any key...");

// Enter steps the participant form on one field, so n picks the field that `then` is typed into: 0
// is the last name, 1 the first name, 4 the province, 7 the home club, 8 the category and 9 the
// class.
Keys Enters(int n, const Keys& then) {
  Keys keys;
  keys.words.assign(static_cast<std::size_t>(n), kKeyEnter);
  keys.words.insert(keys.words.end(), then.words.begin(), then.words.end());
  return keys;
}

// Takes `a` by value, so a key list such as `cadet` can be joined into several cases without
// growing.
Keys Join(Keys a, const Keys& b) {
  a.words.insert(a.words.end(), b.words.begin(), b.words.end());
  return a;
}

// Adds a look at single screen rows to the command fixture; a text counts as shown wherever in the
// row it stands.
class LookupCommandsTest : public CommandsTest {
 protected:
  bool RowShows(int row, std::string_view text) {
    return script().RowText(row).find(text) != std::string::npos;
  }
};

TEST_F(LookupCommandsTest, ASearchFindsTheFirstMatchOfTheWalkThroughTheClassIndex) {
  // Index 4 orders by class (BAREBOW, BOWHUNTER, LIMITED, UNLIMITED), one class's
  // entries by RecordRef.
  Seed(Participant("SMYTHE", "SID", "", 1, "RIDEAU"));         // CADET LIMITED
  // The numbers expected below are RecordRefs in order of seeding, SMYTHE 1 to SMALL 5. By class
  // the walk therefore goes 2, 3, 4, 5 (BAREBOW) and then 1 (LIMITED).
  Seed(Participant("ADAMS", "AMY", "", 0, "RIDEAU"));          // CADET BAREBOW
  Seed(Participant("SMITH", "JOHN", "", 0, "QUINTE", 0, 3));   // MEN BAREBOW
  Seed(Participant("Smart", "Sam", "", 0, "RIDEAU"));          // CADET BAREBOW
  Seed(Participant("SMALL", "SUE", "", 0, "RIDEAU", 0, 2));    // LADIES BAREBOW
  // The choices start at "any": + steps to the first value, - to the last.
  const Keys cadet = Enters(8, {"+"});
  // From "any", the first + gives BAREBOW and the second LIMITED, the class SMYTHE alone has.
  const Keys limited = Enters(9, {"++"});
  // "sm" passes over ADAMS (2) and stops at SMITH (3). With CADET chosen as well, SMITH is a MEN
  // entry and Smart (4) is the first to match; with the RIDEAU filter, SMITH fails on his club and
  // 4 comes first again. A - on the class gives the last one, which has no entry and none after
  // it, so the index search itself fails and no first candidate is recorded.
  struct Case {
    const char* what;
    Keys keys;
    bool filter_rideau;  // filtering on, passing participants of the club RIDEAU
    // 0 means the search returned before MakeCurrent, leaving the reference as ResetState set it.
    // "zz" gives 2 and a notice, because the first candidate becomes current before the walk
    // begins.
    RecordRef current;   // afterwards
    bool notice;
  } cases[] = {
      {"a last name alone, any category and class, in any case", {"sm", kKeyCtrlEnter}, false, 3, false},
      {"the first candidate itself", {"adams", kKeyCtrlEnter}, false, 2, false},
      {"the class chosen", Join({"sm"}, Join(limited, {kKeyCtrlEnter})), false, 1, false},
      {"the category chosen", Join({"sm"}, Join(cadet, {kKeyCtrlEnter})), false, 4, false},
      {"a category alone", Join(cadet, {kKeyCtrlEnter}), false, 2, false},
      {"none: the first candidate kept", {"zz", kKeyCtrlEnter}, false, 2, true},
      {"no entry of the class or after it", Join({"sm"}, Enters(9, {"-", kKeyCtrlEnter})), false, 0, true},
      {"only among the participants the filter passes", {"sm", kKeyCtrlEnter}, true, 4, false},
      {"the home club is not compared", Enters(7, {"xyz", kKeyCtrlEnter}), false, 2, false},
      {"nothing entered", {kKeyCtrlEnter}, false, 0, false},
      {"the choices round to any again: nothing entered", Join(Enters(8, {"+++++"}), {kKeyCtrlEnter}), false, 0,
       false},
      {"blanks only: nothing entered", {"  ", kKeyCtrlEnter}, false, 0, false},
      {"Esc", {"sm", kKeyEsc}, false, 0, false},
  };
  for (const Case& c : cases) {
    NewScript();
    lines_.clear();
    ResetState();
    // The browsed index differs from the Class index the search walks, so a current_key built for
    // the wrong index would show.
    State().key_number = participant::kKeyTotalScore;
    if (c.filter_rideau) {
      // Sets the filter's category and class to "any", whose empty names match every record, so
      // that the home club alone selects.
      ClearExample(State().filter_record);
      State().filter_record.SetHomeClub("RIDEAU");
      SetFiltering(true);
    }
    // Queued ahead of the keys, so the rows are looked at while the form is up and before a
    // pattern is typed.
    script().Then([this, &c] {
      // While filtering, the filter marker covers the title.
      EXPECT_TRUE(RowShows(1, c.filter_rideau ? "    Filter    " : " Search Key ")) << c.what;
      EXPECT_TRUE(RowShows(5, " Search ")) << c.what;
    });
    Type(c.keys);
    // The script must be complete before the call, since SearchParticipant runs the form and a
    // notice through before it returns. A keypress queued for a notice that does not come is left
    // over and fails the Exhausted check.
    if (c.notice) Acknowledge();
    SearchParticipant(fb_);
    // The filter is part of the browser's settings rather than of AppState, so it is taken off
    // here for the next case.
    SetFiltering(false);
    EXPECT_TRUE(script().Exhausted()) << c.what;
    EXPECT_EQ(State().current_ref, c.current) << c.what;
    EXPECT_EQ(lines_, c.notice ? std::vector<std::string>{kNoMatch} : std::vector<std::string>{}) << c.what;
    // The tone belongs to the notice: the search passes true as the last argument of ShowNotice,
    // while ShowStatus passes false and is expected to be silent.
    EXPECT_EQ(script().Tones(), c.notice ? std::vector<int>{700} : std::vector<int>{}) << c.what;
    if (c.current != 0) {
      EXPECT_EQ(State().current_key, participant::StoredParticipantKey(Read(c.current), participant::kKeyTotalScore)) << c.what;
    }
  }
}

// Each read of a search that reads every record of its class (a first name is no
// index's field) fails in turn with a drive not ready, and the operator gives up: the
// search ends without a further message.
TEST_F(LookupCommandsTest, ALockGivenUpDuringASearchEndsItWithoutAMessage) {
  for (const char* last : {"ADAMS", "BROWN", "CLARK"}) Seed(Participant(last, "X"));
  // `arm` runs after the pattern is typed and before Ctrl-Enter ends the form, so the reads it
  // counts or makes fail are those of the search and not those of Reopen.
  const auto search = [this](const std::function<void()>& arm) {
    NewScript();
    lines_.clear();
    ResetState();
    // Browsing in Class order: the search's positioning of the browsed index (whose
    // outcome is not looked at) then reads nothing.
    State().key_number = participant::kKeyClass;
    // Reopened for each run, so that the counting run and the failing runs start alike.
    Reopen();
    Type({kKeyEnter, "zz"});
    script().Then(arm);
    Type({kKeyCtrlEnter});
  };
  // First a run without faults: `reads` takes the counter's value when the search starts, then
  // becomes the difference, the number of reads one whole search makes.
  std::uint64_t reads = 0;
  search([&] { reads = files_->reads(); });
  Acknowledge();
  SearchParticipant(fb_);
  reads = files_->reads() - reads;
  ASSERT_EQ(lines_, std::vector<std::string>{kNoMatch});
  // Fewer would mean the search had skipped records, and the loop below would then leave some of
  // its store calls untried.
  ASSERT_GT(reads, 3u) << "the three records are read";

  // FailRead counts from the moment it is armed, so n = 1 fails the first read of the search and n
  // = `reads` the last.
  for (std::uint64_t n = 1; n <= reads; ++n) {
    search([&] { files_->FailRead(static_cast<int>(n), store::Fault::kNotReady); });
    Answer('n');
    SearchParticipant(fb_);
    files_->ClearFaults();
    // The question as the only line shows two things: the nth read did take place and failed, and
    // neither an error nor "No matching record found" followed the No.
    EXPECT_EQ(lines_, std::vector<std::string>{Padded("A lock prevents access. Try again? [Y]")}) << n;
    // Giving up before the first candidate has been read leaves 0. Later it is 1, ADAMS: the three
    // records share a class, and the entries of one class run by RecordRef.
    EXPECT_TRUE(State().current_ref == 0 || State().current_ref == 1) << n << ": " << State().current_ref;
  }
}

TEST_F(LookupCommandsTest, NextKeyOrderFiveTimesComesBackWithTheBrowserOnTheSameParticipant) {
  Seed(Participant("ALPHA", "A", "PERTH", 2, "QUINTE", 300));
  Seed(Participant("BETA", "B", "OTTAWA", 0, "RIDEAU", 200));
  const RecordRef ref = Seed(Participant("GAMMA", "C", "KINGSTON", 1, "LIMESTONE", 100));
  MakeCurrent(ref);
  // A copy, because the loop makes the browsed record current again after each step; the keys and
  // the last check must be held against the record as it was at the start.
  const participant::ParticipantRecord record = State().current_record;
  std::vector<int> orders;
  for (int i = 0; i < 5; ++i) {
    NextKeyOrder();
    orders.push_back(State().key_number);
    // NextKeyOrder builds the key from current_record without reading the store, so current_record
    // must be loaded before it is called.
    EXPECT_EQ(State().current_key, participant::StoredParticipantKey(record, State().key_number));
    // The Browser opens on the same participant in every order, Total Score included,
    // and hands it back for the next command.
    const Shown shown = BrowseOnce();
    EXPECT_EQ(shown.ref, ref) << "order " << State().key_number;
    MakeCurrent(shown.ref);
  }
  // The fifth step wraps: at 5 key_number is no longer below the key count and goes back to 1.
  EXPECT_EQ(orders, (std::vector<int>{2, 3, 4, 5, 1}));
  EXPECT_TRUE(participant::SameParticipant(State().current_record, record));
}

TEST_F(LookupCommandsTest, StatusShowsTheCountsAndTheMode) {
  // Takes the fileblock as a parameter so that the last call can pass none and make the counts
  // fail.
  const auto status = [this](Fileblock* fb) {
    NewScript();
    lines_.clear();
    script().Then([this] { EXPECT_TRUE(RowShows(1, " Status ")); });
    Acknowledge();
    ShowStatus(fb);
    EXPECT_TRUE(script().Tones().empty()) << "no sound";
    return lines_;
  };
  EXPECT_EQ(status(fb_),
            std::vector<std::string>{Padded(" Records:0, Sections:0, Deleted:0, Mode:Normal, Station:0. Press any key...")});

  Seed(Participant("ALPHA", "A"));
  const participant::ParticipantRecord gone = Participant("BETA", "B");
  const RecordRef ref = Seed(gone);
  Seed(Participant("GAMMA", "C"));
  // Removing one of three leaves two index entries and two records and adds one free slot, hence
  // 2, 2 and 1 below.
  EXPECT_TRUE(participant::RemoveParticipant(fb_, ref, participant::KeysOf(gone), participant::PlainStep).complete);
  Reopen(true);
  EXPECT_EQ(status(fb_),
            std::vector<std::string>{Padded(" Records:2, Sections:2, Deleted:1, Mode:Save, Station:0. Press any key...")});

  // Counts that cannot be had show as 0, without an error notice.
  EXPECT_EQ(status(nullptr),
            std::vector<std::string>{Padded(" Records:0, Sections:0, Deleted:0, Mode:Save, Station:0. Press any key...")});
}

// NoticeLine adds 19 characters, a blank in front and ". Press any key..." behind, so a text of up
// to 61 fits. With 1000 records and sections the spaced form has 62 and gives way to the one
// without blanks, which has 58.
TEST(StatusText, TheNoticeAlwaysFitsTheLineWithPressAnyKeyWhole) {
  struct Case {
    StatusCounts counts;
    const char* text;
  } cases[] = {
      {{3, 3, 0, false, 0}, "Records:3, Sections:3, Deleted:0, Mode:Normal, Station:0"},
      {{999, 999, 0, true, 0}, "Records:999, Sections:999, Deleted:0, Mode:Save, Station:0"},
      {{1000, 1000, 0, false, 0}, "Records:1000,Sections:1000,Deleted:0,Mode:Normal,Station:0"},
      {{50000, 50012, 12, false, 0}, "Records:50000,Sections:50012,Deleted:12,Mode:Normal,Station:0"},
      {{1000000, 1000000, 0, false, 0}, "Rec:1000000,Sec:1000000,Del:0,Mode:Normal,Stn:0"},
      {{2147483647, 2147483647, 2147483647, false, 65535},
       "Rec:2147483647,Sec:2147483647,Del:2147483647,Mode:Normal,Stn:65535"},
  };
  for (const Case& c : cases) {
    const std::string text = StatusText(c.counts);
    EXPECT_EQ(text, c.text);
    const std::string line = NoticeLine(text);
    // This holds the finished line to 80, not the text: with the largest counts even the shortened
    // words make 66 characters, and StatusText returns that last form although it does not fit.
    EXPECT_LE(line.size(), 80u) << text;
    EXPECT_TRUE(line.ends_with(" Press any key...")) << text;
  }
  // The fullest line possible: 1 + 61 + 18 characters make exactly 80.
  EXPECT_EQ(NoticeLine(cases[3].text),
            " Records:50000,Sections:50012,Deleted:12,Mode:Normal,Station:0. Press any key...");
}

// Seeds five participants, RecordRefs 1 to 5 in this order, whose provinces test the match: the
// same letters in lower case, a longer value that begins with them, and one that differs. EPSILON
// has another category, to show that a filter left at "any" lets it pass.
class FilterCommandTest : public LookupCommandsTest {
 protected:
  void SetUp() override {
    // The base class must be set up first, as Seed writes to its fileblock.
    LookupCommandsTest::SetUp();
    auto seed = [this](const char* last, const char* province, int category) {
      participant::ParticipantRecord r = Participant(last, "X", "", 0, "", 0, category);
      r.SetProvince(province);
      return Seed(r);
    };
    seed("ALPHA", "AB", 0);
    seed("BETA", "ab", 0);
    seed("GAMMA", "ON", 0);
    seed("DELTA", "ABCD", 0);
    seed("EPSILON", "AB", 1);  // JUNIOR
  }
};

TEST_F(FilterCommandTest, FilteringOnShowsOnlyWhatPassesAndOffShowsEverythingAgain) {
  Type(Enters(4, {"ab", kKeyCtrlEnter}));  // Prov.
  Answer(kKeyEnter);
  FilterCommand();
  EXPECT_EQ(lines_, std::vector<std::string>{Padded("Enable filtering with this information? [Y]")});
  ASSERT_TRUE(browser::BrowserFiltering());
  // Typed as "ab" but held in capitals; BETA's "ab" passes all the same, since both sides are
  // upper-cased for the comparison.
  EXPECT_EQ(State().filter_record.Province(), "AB");
  EXPECT_FALSE(browser::Settings().scroll_bar_on);
  EXPECT_FALSE(browser::Settings().keep_range_ends);
  // In last name order; GAMMA (3), from ON, is the one left out, and comes back at the end of the
  // list once the filter is off.
  EXPECT_EQ(BrowseOnce().rows, (std::vector<RecordRef>{1, 2, 4, 5}));  // ALPHA, BETA, DELTA, EPSILON
  // There is no record 99, so the read fails and FilterAccepts answers false without comparing
  // fields. The key number and key passed here are ignored.
  EXPECT_FALSE(FilterAccepts(fb_, 1, 99, "")) << "a record that cannot be read is passed over";

  lines_.clear();
  Answer(kKeyEnter);  // the default: keep it
  FilterCommand();
  EXPECT_TRUE(browser::BrowserFiltering());
  Answer('y');
  FilterCommand();
  const std::string question = Padded("Browser filtering enabled, do you wish to disable? [N]");
  EXPECT_EQ(lines_, (std::vector<std::string>{question, question}));
  EXPECT_FALSE(browser::BrowserFiltering());
  EXPECT_TRUE(browser::Settings().scroll_bar_on);
  // The range ends come back only because the fileblock is not shared here; SetFiltering leaves
  // them off on a network.
  EXPECT_TRUE(browser::Settings().keep_range_ends);
  EXPECT_EQ(BrowseOnce().rows, (std::vector<RecordRef>{1, 2, 4, 5, 3}));
}

TEST_F(FilterCommandTest, AFilterThatPassesNothingLeavesTheBrowserNothingToShow) {
  // The keys go to the last name, where no seeded participant begins with ZZ.
  Type({"zz", kKeyCtrlEnter});
  Answer('y');
  FilterCommand();
  ASSERT_TRUE(browser::BrowserFiltering());
  EXPECT_EQ(BrowseOnce().result, browser::kBrowseEmpty);
}

TEST_F(FilterCommandTest, NothingIsSwitchedOnWithoutAnEntryDoneAndAYes) {
  struct Case {
    const char* what;
    Keys keys;
    bool asked;
  } cases[] = {
      {"nothing entered", {kKeyCtrlEnter}, false},
      {"Esc", {"ab", kKeyEsc}, false},
      {"No", {"ab", kKeyCtrlEnter}, true},
  };
  for (const Case& c : cases) {
    NewScript();
    lines_.clear();
    Type(c.keys);
    // An answer is queued only where the question is due; the count of lines below shows whether
    // it was asked.
    if (c.asked) Answer('n');
    FilterCommand();
    EXPECT_FALSE(browser::BrowserFiltering()) << c.what;
    EXPECT_EQ(lines_.size(), c.asked ? 1u : 0u) << c.what;
    EXPECT_EQ(script().RowText(25), std::string(80, ' ')) << c.what;
  }
}

// ---- Matching participants against an example ----

TEST(StartsWithIgnoringCase, ComparesTheBeginningInEitherCase) {
  // The length is compared first, so a pattern longer than the text fails, and a trailing blank
  // counts as a character: "AB " does not match "AB".
  struct Case {
    const char* pattern;
    const char* text;
    bool result;
  } cases[] = {
      {"", "", true},           {"", "SMITH", true},         {"SM", "SMITH", true},
      {"sm", "SMITH", true},    {"Sm", "smith", true},       {"SMITH", "SMITH", true},
      {"SMITHS", "SMITH", false}, {"MI", "SMITH", false},    {"S", "", false},
      {"\x82", "\x90TE", true},   // é against É
      {"\x8A", "EVE", true},      // è has no capital of its own in code page 437: E
      {"1-", "1-2", true},        {"AB ", "AB", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartsWithIgnoringCase(c.pattern, c.text), c.result) << c.pattern << " / " << c.text;
  }
}

// The record the examples are held against. Sponsored and the scores are filled in so that an
// example with other values can show that they play no part.
participant::ParticipantRecord Sample() {
  participant::ParticipantRecord r;
  r.SetLastName("SMITH");
  r.SetFirstName("JOHN");
  r.SetAddress("12 MAIN ST.");
  r.SetCity("KINGSTON");
  r.SetProvince("ON");
  r.SetPostalCode("K7L-3N6");
  r.SetTelephone("613-555-1234");
  r.SetHomeClub("RIDEAU BOWMEN");
  r.SetCompany("ACME");
  r.SetCategory(3);  // MEN
  r.SetClass(2);     // BOWHUNTER
  r.SetSponsored(true);
  r.SetScore(1, 120);
  r.SetTotalScore(120);
  return r;
}

// An example of MEN / BOWHUNTER (an example always names a category and a class).
participant::ParticipantRecord Example(const std::function<void(participant::ParticipantRecord&)>& fill) {
  participant::ParticipantRecord e;
  // The same choices as in Sample, with the text fields left empty, so the bare example matches
  // and each case fails or passes by the one field it changes.
  e.SetCategory(3);
  e.SetClass(2);
  // Calling an empty std::function throws, so the cases without a change pass nullptr and are
  // skipped here.
  if (fill) fill(e);
  return e;
}

TEST(ParticipantMatch, EachComparedFieldMustBeginWithItsPattern) {
  // `search` and `filter` differ in one case only, the home club that does not match, which
  // MatchesSearchForm leaves out and PassesFilter compares.
  struct Case {
    const char* what;
    std::function<void(participant::ParticipantRecord&)> fill;
    bool search;
    bool filter;
  } cases[] = {
      {"only the choices", nullptr, true, true},
      {"last name in lower case", [](participant::ParticipantRecord& e) { e.SetLastName("sm"); }, true, true},
      {"last name elsewhere", [](participant::ParticipantRecord& e) { e.SetLastName("MITH"); }, false, false},
      {"first name", [](participant::ParticipantRecord& e) { e.SetFirstName("jo"); }, true, true},
      {"address", [](participant::ParticipantRecord& e) { e.SetAddress("13"); }, false, false},
      {"city", [](participant::ParticipantRecord& e) { e.SetCity("Kin"); }, true, true},
      {"province", [](participant::ParticipantRecord& e) { e.SetProvince("Ab"); }, false, false},
      {"postal code", [](participant::ParticipantRecord& e) { e.SetPostalCode("K7L"); }, true, true},
      {"telephone", [](participant::ParticipantRecord& e) { e.SetTelephone("416"); }, false, false},
      {"company", [](participant::ParticipantRecord& e) { e.SetCompany("acme"); }, true, true},
      {"another category", [](participant::ParticipantRecord& e) { e.SetCategory(0); }, false, false},
      {"another class", [](participant::ParticipantRecord& e) { e.SetClass(3); }, false, false},
      {"home club: the filter only", [](participant::ParticipantRecord& e) { e.SetHomeClub("QUINTE"); }, true, false},
      {"home club that matches", [](participant::ParticipantRecord& e) { e.SetHomeClub("rideau"); }, true, true},
      {"sponsored and scores are never compared",
       [](participant::ParticipantRecord& e) {
         e.SetSponsored(false);
         e.SetScore(1, 7);
         e.SetTotalScore(7);
       },
       true, true},
  };
  const participant::ParticipantRecord record = Sample();
  for (const Case& c : cases) {
    const participant::ParticipantRecord e = Example(c.fill);
    EXPECT_EQ(MatchesSearchForm(e, record), c.search) << c.what;
    EXPECT_EQ(PassesFilter(e, record), c.filter) << c.what;
  }
}

TEST(ParticipantMatch, TheSearchPassesOverARecordThatIsNotLive) {
  participant::ParticipantRecord record = Sample();
  // All fields still match, so the status alone makes the search refuse the record; PassesFilter
  // does not look at it.
  record.SetStatus(-1);
  EXPECT_FALSE(MatchesSearchForm(Example(nullptr), record));
}

}  // namespace
}  // namespace app
