// Test support for the printed lists: a participant fileblock filled from a table (on
// disk in a fresh temporary directory, or in memory with faults on demand), a scripted
// console, a memory printer, and the club of 28 participants the list tests share.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogue.h"
#include "app/printing.h"
#include "club/club_test_support.h"
#include "club/participant.h"
#include "console/scripted_console.h"
#include "store/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"
#include "text/text_fit.h"

namespace app::print_testing {

using club::testing::Entrant;
using club::testing::MakeRecord;
using enum club::testing::Category;
using enum club::testing::Bow;

inline constexpr const char* kMember = "BRAMBLEWOOD FLETCHERS";

// The club, in the order of entry (RecordRef 1..28). Equal totals: YOUNG and ADAMS
// (1500, both men limited), LEWIS and JONES (1300), WALKER and EVANS (1250), GREEN and
// HALL (1200). ADAMS's club is the club name in other letter case: not a member.
inline const std::vector<Entrant>& Club() {
  static const std::vector<Entrant> club = {
      {"ROBINSON", "WILLIAM", kMen, kLimited, {450, 440, 430, 420}, kMember,
       "12 ELM ST", "KINGSTON", "ON", "K7L3N6"},
      {"SMITH", "MARY", kLadies, kLimited, {430, 430, 430, 430}, kMember,
       "4 BAY RD", "KINGSTON", "ON", "K7M1A1"},
      {"MACDONALD-SMITH", "ALEXANDER", kMen, kLimited, {400, 410, 420, 430}, "OTTAWA VALLEY",
       "1 RIDEAU ST", "OTTAWA", "ON", "K1N5Y4"},
      {"YOUNG", "PETER", kMen, kLimited, {375, 375, 375, 375}, kMember,
       "77 KING ST E", "KINGSTON", "ON", "K7L2Z1"},
      {"PARKER", "PAUL", kMen, kUnlimited, {450, 450, 450, 450}, "QUINTE ARCHERS",
       "9 FRONT ST", "BELLEVILLE", "ON", "K8N2Y5"},
      {"ADAMS", "JOHN", kMen, kLimited, {370, 380, 370, 380}, "Bramblewood Fletchers",
       "3 OAK AVE", "NAPANEE", "ON", "K7R1A2"},
      {"KING", "BARTHOLOMEW-JON", kMen, kLimited, {360, 370, 350, 370}, kMember,
       "150 PRINCESS ST", "KINGSTON", "ON", "K7L1B2"},
      {"BROWN", "LINDA", kLadies, kUnlimited, {400, 400, 400, 400}, "RIDEAU BOWMEN",
       "22 MILL ST", "PERTH", "ON", "K7H1A3"},
      {"WASHINGTON-LEE", "GEORGE", kMen, kLimited, {350, 350, 350, 350}, kMember,
       "8 UNION ST", "KINGSTON", "ON", "K7L2N8"},
      {"EDWARDS", "ED", kMen, kBowhunter, {390, 390, 390, 380}, "RIDEAU BOWMEN",
       "5 GORE ST", "PERTH", "ON", "K7H1J9"},
      {"CLARK", "CHARLES", kMen, kLimited, {340, 330, 340, 340}, "LIMESTONE",
       "60 BATH RD", "AMHERSTVIEW", "ON", "K7N1A4"},
      {"GREEN", "KAREN", kLadies, kBowhunter, {300, 300, 300, 300}, kMember,
       "19 JOHNSON ST", "KINGSTON", "ON", "K7L1X7"},
      {"LEWIS", "LARRY", kMen, kLimited, {325, 325, 325, 325}, kMember,
       "2 ALFRED ST", "KINGSTON", "ON", "K7L3H4"},
      {"JONES", "SUSAN", kLadies, kLimited, {325, 325, 325, 325}, "QUINTE ARCHERS",
       "41 VICTORIA AVE", "BELLEVILLE", "ON", "K8N1Z5"},
      {"WALKER", "WAYNE", kMen, kLimited, {310, 310, 315, 315}, "OTTAWA VALLEY",
       "300 BANK ST", "OTTAWA", "ON", "K2P1X7"},
      {"EVANS", "ERIC", kJunior, kUnlimited, {310, 310, 315, 315}, kMember,
       "11 DIVISION ST", "KINGSTON", "ON", "K7K3Y5"},
      {"HALL", "HENRY", kMen, kLimited, {300, 300, 300, 300}, "LIMESTONE",
       "7 SIMCOE ST", "AMHERSTVIEW", "ON", "K7N1B1"},
      {"WHITE", "NANCY", kLadies, kBarebow, {225, 225, 225, 225}, kMember,
       "90 BARRIE ST", "KINGSTON", "ON", "K7L3J8"},
      {"ALLEN", "ARTHUR", kMen, kLimited, {290, 290, 290, 280}, "RIDEAU BOWMEN",
       "14 WILSON ST", "PERTH", "ON", "K7H2N1"},
      {"SCOTT", "SAM", kJunior, kLimited, {275, 275, 275, 275}, kMember,
       "3 QUEEN ST", "KINGSTON", "ON", "K7K1A4"},
      {"WRIGHT", "WALTER", kMen, kLimited, {20, 25, 30, 24}, "QUINTE ARCHERS",
       "6 BRIDGE ST", "BELLEVILLE", "ON", "K8N1L6"},
      {"COLLINS", "CARL", kMen, kBarebow, {250, 250, 250, 250}, kMember,
       "28 CLERGY ST", "KINGSTON", "ON", "K7L3S2"},
      {"ZIMMER", "ZACH", kMen, kLimited, {0, 0, 0, 0}, "LIMESTONE",
       "1 LOYALIST PKY", "AMHERSTVIEW", "ON", "K7N1C3"},
      {"TAYLOR", "TIM", kCadet, kLimited, {200, 200, 200, 200}, kMember,
       "55 BROCK ST", "KINGSTON", "ON", "K7L1R8"},
      {"MOORE", "MIKE", kCadet, kLimited, {0, 0, 0, 0}, "OTTAWA VALLEY",
       "12 ELGIN ST", "OTTAWA", "ON", "K1P5K7"},
      {"BAKER", "BEN", kCadet, kBarebow, {175, 175, 175, 175}, kMember,
       "8 WELLINGTON ST", "KINGSTON", "ON", "K7L3B5"},
      {"HILL", "HARRY", kCadet, kUnlimited, {160, 160, 165, 165}, "RIDEAU BOWMEN",
       "33 HERRIOT ST", "PERTH", "ON", "K7H1T4"},
      {"TURNER", "TOM", kJunior, kBarebow, {150, 150, 150, 150}, "LIMESTONE",
       "2 COUNTY RD", "AMHERSTVIEW", "ON", "K7N1D6"},
  };
  return club;
}

// A started record store, a participant fileblock made of `entrants` (all five keys
// for each, in the table's order), the scripted console and a memory printer. On disk
// in a temporary directory, or in memory (faults()) when asked.
class ListsFixture : public ::testing::Test {
 protected:
  explicit ListsFixture(bool in_memory = false) {
    SetColours(kColourTextSet);
    ResetState();
    if (in_memory) faults_ = std::make_unique<store::ScopedFaultFiles>();
    name_ = in_memory ? std::string(club::kParticipantFileblock) : dir_.File(club::kParticipantFileblock);
  }
  ~ListsFixture() override {
    if (fileblock_ != nullptr) FileblockClose(fileblock_);
    ResetState();
  }

  // Creates and opens the fileblock with these participants.
  void Build(const std::vector<Entrant>& entrants) {
    ASSERT_TRUE(club::CreateParticipantFileblock(name_)) << IsamError;
    FileblockOpen(fileblock_, name_, false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const Entrant& e : entrants) Add(MakeRecord(e));
  }
  RecordRef Add(const club::ParticipantRecord& record) { return club::testing::StoreParticipant(fileblock_, record); }

  // The operator's answer: it arrives once a question has thrown away what was typed
  // ahead. When `seen` is given it receives the message line while the question waits.
  void Answer(console::KeyWord key, std::string* seen = nullptr) {
    script_.Wait(20);
    if (seen != nullptr) script_.Then([this, seen] { *seen = script_.RowText(25); });
    script_.Key(key);
  }
  // Answers a question or acknowledges a notice only once the message line shows
  // `text`: keys queued at once would count as pressed during printing. Looks every
  // millisecond of the console's time, a limited number of times.
  void WhenLineShows(std::string text, console::KeyWord key, std::string* seen = nullptr,
                     int looks = 100000) {
    script_.Wait(1).Then([this, text, key, seen, looks] {
      const std::string line = script_.RowText(25);
      if (line.find(text) == std::string::npos) {
        if (looks > 0) WhenLineShows(text, key, seen, looks - 1);
        else ADD_FAILURE() << "the message line never showed \"" << text << '"';
        return;
      }
      if (seen != nullptr) *seen = line;
      script_.Wait(20).Key(key);  // after the question has thrown away what was typed ahead
    });
  }
  void AcknowledgeNotice(std::string* seen = nullptr) {
    WhenLineShows("Press any key...", console::kKeyEnter, seen);
  }

  std::string MessageLine() const { return text::TrimRight(script_.RowText(25)); }
  store::FaultFiles& faults() { return **faults_; }

  testing_support::TempDir dir_;
  testing_support::StoreSession session_;
  std::unique_ptr<store::ScopedFaultFiles> faults_;
  console::ScriptedConsole script_;
  MemoryPrinter printer_;
  std::string name_;
  Fileblock* fileblock_ = nullptr;
};

}  // namespace app::print_testing
