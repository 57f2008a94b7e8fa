// Tests of the search by example: the spellings of a prefix, the index ranges giving
// the participant the walk of the Class index gives, and how much less they read.
#include "app/example_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/lookup_commands.h"
#include "text/intl_case.h"

namespace app {
namespace {

using testing::CommandsTest;
using testing::Participant;

// Every spelling of a short pattern, sorted, as the reference.
std::vector<std::string> AllSpellings(std::string_view pattern) {
  // Builds the spellings byte by byte from one empty string: each round extends each spelling so
  // far by each byte that has the same capital as the pattern's next byte. The numbers multiply,
  // so patterns must stay short: "Sm" gives 2 x 2 = 4, namely SM, Sm, sM and sm. An empty pattern
  // would give just the empty string.
  std::vector<std::string> all = {""};
  for (const char c : pattern) {
    std::vector<std::string> longer;
    for (const std::string& s : all) {
      for (int b = 0; b < 256; ++b) {
        if (text::UpCaseIntl(static_cast<std::uint8_t>(b)) == text::UpCaseIntl(static_cast<std::uint8_t>(c))) {
          longer.push_back(s + static_cast<char>(b));
        }
      }
    }
    all = std::move(longer);
  }
  // Bytes are compared unsigned because a plain char may be signed, and then "\x88" would sort
  // before "E". NextSpelling promises the unsigned order, so the reference has to be sorted the
  // same way.
  std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
  });
  return all;
}

// The order used for the sort in AllSpellings, as a named test. A proper beginning comes first:
// Before("S", "SM") holds, and a string is not before itself.
bool Before(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

TEST(NextSpelling, TheSmallestSpellingInEitherCaseAfterAKey) {
  EXPECT_EQ(NextSpelling("Sm", ""), "SM") << "the smallest of all";
  EXPECT_EQ(NextSpelling("Sm", "SM"), "Sm");
  // Both bytes of the pattern are matched, so the search for something greater starts at the last
  // of them: after M comes m, and the rest of the key is dropped.
  EXPECT_EQ(NextSpelling("Sm", "SMITH"), "Sm");
  EXPECT_EQ(NextSpelling("Sm", "SN"), "Sm") << "m comes after N";
  // No spelling of m comes after n, so the step goes back one place: after S comes s, and the rest
  // is filled with the smallest spelling, M.
  EXPECT_EQ(NextSpelling("Sm", "Sn"), "sM");
  EXPECT_EQ(NextSpelling("Sm", "S"), "SM") << "a shorter key: its own spelling goes on";
  EXPECT_EQ(NextSpelling("Sm", "sm"), std::nullopt);
  EXPECT_EQ(NextSpelling("e", "F"), "e");
  EXPECT_EQ(NextSpelling("e", "e"), "\x88") << "then the accented small letters whose capital is E";
  // The blank has no greater spelling than '!', and going back to the 9 finds none there either,
  // so nothing is left.
  EXPECT_EQ(NextSpelling("9 ", "9!"), std::nullopt) << "digits and blanks have one spelling";

  // Against every spelling of short patterns, from keys around them.
  const std::vector<std::string> keys = {"", "A", "AB", "Ab", "Z", "a", "ab", "abc", "\x83", "\xFF", "b", "M",
                                         "Mo", "MO ", "mo", "\x93", "E", "EZ", "\x88", "0"};
  for (const std::string pattern : {"A", "ab", "Mo", "E9", "o\x82"}) {
    const std::vector<std::string> all = AllSpellings(pattern);
    for (const std::string& key : keys) {
      // The list is sorted, so the first spelling after the key is also the smallest one after it,
      // which is what NextSpelling has to return.
      const auto after = std::find_if(all.begin(), all.end(), [&](const std::string& s) { return Before(key, s); });
      const std::optional<std::string> want = after == all.end() ? std::nullopt : std::optional<std::string>(*after);
      EXPECT_EQ(NextSpelling(pattern, key), want) << "pattern '" << pattern << "', key '" << key << "'";
    }
    // Stepping from spelling to spelling visits them all, in order.
    std::vector<std::string> stepped;
    // Each answer is fed back as the next key. The loop ends because an answer sorts after its key
    // and the spellings are finite; a skipped or repeated one would make the lists differ.
    for (auto s = NextSpelling(pattern, ""); s; s = NextSpelling(pattern, *s)) stepped.push_back(*s);
    EXPECT_EQ(stepped, all) << pattern;
  }
}

// Results are compared as text, so that a failed check prints both sides. The text holds the
// outcome and the RecordRef, not the record itself.
class ExampleSearchTest : public CommandsTest {
 protected:
  // The result as "found <ref>", "none" or "stopped".
  static std::string Said(const SearchResult& r) {
    switch (r.outcome) {
      case SearchResult::Outcome::kFound: return "found " + std::to_string(r.ref);
      case SearchResult::Outcome::kNotFound: return "none";
      case SearchResult::Outcome::kStopped: return "stopped";
    }
    return "?";
  }
};

// Random clubs and random examples (prefixes of the names and cities there are, in
// either case, and others), with and without a filter: both ways find the same one.
TEST_F(ExampleSearchTest, TheIndexRangesFindTheParticipantTheWalkFinds) {
  // The fixed seed makes each run of one build draw the same clubs and examples, so a failure can
  // be repeated. Adding, removing or moving a draw changes everything drawn after it.
  std::mt19937 random(14);
  const auto pick = [&random](const std::vector<std::string>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
  };
  // "SMITH", "Smythe" and "smart" begin with three different spellings of the same two letters, so
  // one prefix needs several runs of the index. The bytes above 0x7F bring in the unsigned order
  // and the accented letters.
  const std::vector<std::string> lasts = {"SMITH", "Smythe", "smart", "SM\x82TANA", "ADAMS", "\x90LAN",
                                           "\x82lise", "O'NEIL", "MACDONALD", "M", "EVANS", "\x88VE"};
  const std::vector<std::string> cities = {"KINGSTON", "Kingsville", "OTTAWA", "\x8Avora", "PERTH", ""};
  const std::vector<std::string> clubs = {"RIDEAU BOWMEN", "Rideau", "QUINTE", "", "BRAMBLEWOOD"};
  // Two clubs, one with deleted slots between its records.
  for (int club = 0; club < 2; ++club) {
    if (club == 1) Reopen();
    std::vector<RecordRef> refs;
    for (int i = 0; i < 240; ++i) {
      participant::ParticipantRecord r = Participant(pick(lasts) + std::to_string(i % 7), "F" + std::to_string(i),
                                                     pick(cities), static_cast<int>(random() % 4), pick(clubs),
                                                     static_cast<int>(random() % 500), static_cast<int>(random() % 4));
      r.SetLastName(r.LastName().substr(0, participant::kNameLength));
      // A participant whose Last Name key is already in the index is passed over, so refs holds
      // just the records that were really seeded.
      if (IndexHasEntry(fb_, participant::kKeyLastName, 0, participant::ParticipantKey(r, 1))) continue;
      refs.push_back(Seed(r));
    }
    if (club == 1) {
      // Takes out refs 0, 5, 10 and so on. The keys are computed from the record as read back,
      // before it is removed.
      for (std::size_t i = 0; i < refs.size(); i += 5) {
        const participant::ParticipantRecord gone = Read(refs[i]);
        ASSERT_TRUE(participant::RemoveParticipant(fb_, refs[i], participant::KeysOf(gone), participant::PlainStep).complete);
      }
    }
    int found = 0;
    for (int n = 0; n < 400; ++n) {
      participant::ParticipantRecord example;
      const auto prefix = [&](const std::vector<std::string>& from) {
        std::string s = pick(from);
        // The length runs from 0 to the whole name. A prefix of length 0 leaves the field empty,
        // and Ranges then makes no scan for it.
        s = s.substr(0, std::uniform_int_distribution<std::size_t>(0, s.size())(random));
        for (char& c : s) {
          if (random() % 2 == 0) c = static_cast<char>(text::LoCaseIntl(static_cast<std::uint8_t>(c)));
        }
        return s;
      };
      if (random() % 4 != 0) example.SetLastName(prefix(lasts));
      if (random() % 3 == 0) example.SetCity(prefix(cities));
      // No index range is made for the first name, so this constraint is met only when Wanted
      // looks at each record.
      if (random() % 5 == 0) example.SetFirstName("F" + std::to_string(random() % 30));
      // A choice of the four, or "any" (one in three).
      const auto choice = [&random] {
        // "Any" as the class takes the other way through FindFirstMatch: it cannot stop at the
        // first match but must compare the Class keys of them all.
        return random() % 3 == 0 ? kAnyChoice : static_cast<std::uint8_t>(random() % 4);
      };
      example.SetClass(choice());
      example.SetCategory(choice());
      participant::ParticipantRecord filter;
      const bool filtering = random() % 3 == 0;
      if (filtering) {
        filter.SetHomeClub(prefix(clubs));
        // Drawn apart from the example's last name, so the two may disagree. Ranges scans for the
        // longer one, and Wanted still checks each record against both.
        if (random() % 2 == 0) filter.SetLastName(prefix(lasts));
        // Two times in three the filter takes over the example's class, so that the two seldom ask
        // for different classes and enough searches find someone.
        filter.SetClass(random() % 3 == 0 ? choice() : example.Class());
        filter.SetCategory(random() % 3 == 0 ? choice() : example.Category());
      }
      const participant::ParticipantRecord* f = filtering ? &filter : nullptr;
      const SearchResult walked = FindByWalk(fb_, example, f);
      const SearchResult ranged = FindFirstMatch(fb_, example, f);
      // Two stopped searches would both read "stopped" and pass the comparison below, so the walk
      // must first have come to a real answer.
      ASSERT_NE(walked.outcome, SearchResult::Outcome::kStopped);
      EXPECT_EQ(Said(ranged), Said(walked))
          << "club " << club << ", example " << n << ": last '" << example.LastName() << "', city '"
          << example.City() << "', class " << int(example.Class()) << ", filtering " << filtering;
      if (walked.outcome == SearchResult::Outcome::kFound) ++found;
    }
    EXPECT_GT(found, 40) << "the examples find participants often enough to show something";
  }
}

// What the ranges save: a last-name prefix reads the records of its range, not every
// record of the example's class; with no prefix only that class's records are read.
TEST_F(ExampleSearchTest, AConstrainedExampleReadsItsRangeOnlyAndNoMatchNeedsNoWalk) {
  // The class goes by i % 4, so each of the four classes gets 100 of the 400 participants.
  for (int i = 0; i < 400; ++i) {
    Seed(Participant("P" + std::to_string(1000 + i), "A", i % 2 == 0 ? "KINGSTON" : "OTTAWA", i % 4));
  }
  Reopen();
  const auto reads = [this](const participant::ParticipantRecord& example, bool walk) {
    // The counter is cleared just before the search, so the number returned covers that one search
    // and nothing of the seeding.
    files_->ResetCounters();
    const SearchResult r = walk ? FindByWalk(fb_, example, nullptr) : FindFirstMatch(fb_, example, nullptr);
    EXPECT_NE(r.outcome, SearchResult::Outcome::kStopped);
    return files_->reads();
  };
  participant::ParticipantRecord none;  // the names run from P1000 to P1399
  none.SetLastName("P2");
  EXPECT_GE(reads(none, true), 400u) << "the walk reads every record";
  // The scan for "P2" runs past the last key at its first step, so its range ends empty and is the
  // narrowest. No record is read at all.
  EXPECT_LT(reads(none, false), 20u) << "no P2 in the Last Name index";

  participant::ParticipantRecord first_name;  // constrains no index but the class
  first_name.SetFirstName("B");
  EXPECT_GE(reads(first_name, true), 400u);
  // Nobody's first name begins with B, so no match ends the loop early and the whole class range
  // is read. The upper bound leaves room for index reads but not for a second class.
  const std::uint64_t of_class = reads(first_name, false);
  EXPECT_GE(of_class, 100u) << "the 100 BAREBOW records";
  EXPECT_LT(of_class, 200u);

  participant::ParticipantRecord any_class;  // a last-name prefix, any class: its range
  any_class.SetLastName("P11");
  any_class.SetClass(kAnyChoice);
  any_class.SetCategory(kAnyChoice);
  // With any class there is no early stop, so the records P1100 to P1199 are all read to find the
  // smallest Class key.
  EXPECT_LT(reads(any_class, false), 150u) << "the 100 names P11..., not every record";
}

TEST_F(ExampleSearchTest, AFailureOrALockGivenUpStopsTheSearch) {
  for (int i = 0; i < 30; ++i) Seed(Participant("P" + std::to_string(10 + i), "A"));
  Reopen();
  participant::ParticipantRecord example;
  example.SetLastName("P2");
  example.SetFirstName("Z");  // matches nobody: every record of the range is read
  files_->ResetCounters();
  EXPECT_EQ(Said(FindFirstMatch(fb_, example, nullptr)), "none");
  // The reads of one search without faults. Each of them is made to fail in turn below, whether it
  // serves an index or a record.
  const std::uint64_t reads = files_->reads();
  ASSERT_GT(reads, 0u);
  for (std::uint64_t n = 1; n <= reads; ++n) {
    // The counted search also began just after a Reopen. Starting each round the same way makes
    // the n-th read happen again, so that the fault is really met.
    Reopen();
    files_->FailRead(static_cast<int>(n), store::Fault::kIoError);
    EXPECT_EQ(Said(FindFirstMatch(fb_, example, nullptr)), "stopped") << n;
    files_->ClearFaults();
  }
  Reopen();
  // This fault leads to the lock question. The answer is queued before the search, which asks
  // while it runs; 'n' makes Retrying return false, and the search reports that as stopped.
  files_->FailRead(1, store::Fault::kNotReady);
  Answer('n');
  EXPECT_EQ(Said(FindFirstMatch(fb_, example, nullptr)), "stopped");
  EXPECT_TRUE(State().lock_retry);
  // Exactly one line: after the refusal the search must not go on to another store call and ask
  // again.
  EXPECT_EQ(lines_, std::vector<std::string>{testing::Padded("A lock prevents access. Try again? [Y]")});
}

}  // namespace
}  // namespace app
