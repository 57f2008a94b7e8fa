// Test helpers of the program's own tests, each in one place: reading the scripted
// screen, answering questions the way an operator does, and the fixtures of the command
// tests (a participant fileblock in memory with the form defined), of the whole program
// (a fresh club folder) and of the printed lists (a club of 28 and a memory printer).
//
// Contract: for *_test.cpp files only. A question throws away the keys typed before it,
// so an answer is given kAnswerDelayMs after the question (AnswerLater); a notice waits
// for one key; a timed message is only on screen during its pause.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/colours.h"
#include "app/participant_form.h"
#include "app/printing.h"
#include "app/screen_layout.h"
#include "app/startup.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/keys.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "entry/entry_keys_test_util.h"
#include "participant/club_test_support.h"
#include "participant/participant.h"
#include "participant/participant_store.h"
#include "store/isam.h"
#include "testing/fault_files.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"
#include "text/text_fit.h"

namespace app::testing {

using participant::testing::Entrant;
using participant::testing::MakeRecord;
using participant::testing::Participant;
using enum participant::testing::Category;
using enum participant::testing::Bow;

using Lines = std::vector<std::string>;

// ---- The scripted screen ----

// The text made exactly `width` characters long, as a screen row holds it.
inline std::string Padded(std::string_view text, std::size_t width = 80) {
  std::string line(text);
  line.resize(width, ' ');
  return line;
}

// `count` characters of a screen row from `column` on (both 1-based).
inline std::string Cells(const console::ScriptedConsole& script, int row, int column, int count) {
  return script.RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
}

// The message line (row 25) as the screen holds it, and without its trailing blanks.
inline std::string MessageRow(const console::ScriptedConsole& script) { return script.RowText(kMessageRow); }
inline std::string MessageText(const console::ScriptedConsole& script) {
  return text::TrimRight(script.RowText(kMessageRow));
}

// The operator's answer to a question: the question throws away what was typed before
// it, so the answer arrives a moment after it appears.
inline constexpr int kAnswerDelayMs = 20;
inline void AnswerLater(console::ScriptedConsole& script, std::initializer_list<console::KeyWord> keys) {
  script.Wait(kAnswerDelayMs);
  script.Keys(keys);
}

// ---- The commands on a participant fileblock in memory ----
//
// The participant form defined on a scripted console, the application state reset, and
// the fileblock Arch in memory (club_test_support.h), whose reads and writes can be made
// to fail. The script answers questions and notices; what the message line showed at
// each is kept in lines_, in order.
class CommandsTest : public participant::testing::ParticipantFileblockTest {
 protected:
  CommandsTest() {
    SetColours(kColourTextSet);
    ResetState();
    entry::ResetEntryDefaults();
    console::EntryCommands() = console::BuiltInEntryCommands();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    browser::InitBrowser();
    DefineParticipantForm();
  }
  ~CommandsTest() override {
    browser::InitBrowser();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    entry::ResetEntryDefaults();
    ResetState();
  }

  // Opened as the program opens it, Save mode chosen or not.
  void Open(bool save_mode = false) {
    ParticipantFileblockTest::Open(save_mode);
    State().save_mode_flag = save_mode;
  }
  void Reopen(bool save_mode = false) {
    ParticipantFileblockTest::Reopen(save_mode);
    State().save_mode_flag = save_mode;
  }

  // The record as the Browser leaves it when it returns a command on its row.
  void MakeCurrent(RecordRef ref) {
    State().current_ref = ref;
    State().current_record = Read(ref);
    State().current_key = participant::StoredParticipantKey(State().current_record, State().key_number);
  }

  console::ScriptedConsole& script() { return *script_; }
  // A fresh script in place of the current one (whose steps must all have been taken).
  void NewScript() {
    script_.reset();
    script_ = std::make_unique<console::ScriptedConsole>();
  }

  void Type(const entry::Keys& keys) {
    for (console::KeyWord k : keys.words) script_->Key(k);
  }
  // Notes the message line the next time the code waits for input.
  void Note() {
    script_->Then([this] { lines_.push_back(MessageRow(*script_)); });
  }
  // A question: noted, then answered.
  void Answer(console::KeyWord key) {
    Note();
    AnswerLater(*script_, {key});
  }
  // A notice that waits: noted, then acknowledged.
  void Acknowledge() {
    Note();
    script_->Key(' ');
  }
  // A timed message, noted while it is shown.
  void NoteTimed() {
    script_->Wait(100);
    Note();
  }

  // The main list as the command loop shows it from the state: Browse over the whole
  // index key_number around (current_ref, current_key), left with Enter at once.
  struct Shown {
    std::int16_t result = 0;
    RecordRef ref = 0;               // the entry under the cursor
    std::vector<RecordRef> rows;     // the entries of the rows painted, in order
  };
  Shown BrowseOnce() {
    Shown shown;
    script_->Key(console::kKeyEnter);
    std::int16_t current_row = 0;
    std::uint16_t offset = 0;
    std::uint16_t length = 0;
    std::uint8_t command = 0;
    participant::ParticipantRecord buffer;
    std::vector<RecordRef> rows(20, 0);
    RecordRef ref = State().current_ref;
    std::string key = State().current_key;
    shown.result = browser::Browse(
        fb_, false, State().key_number, "", "\xFF", 4, 20, current_row, offset, buffer.Bytes(), length, ref,
        key, command, nullptr,
        [](browser::BrowserRow& row, int, std::span<std::uint8_t>, std::uint16_t) { row.text = "x"; },
        [&rows](browser::BrowserRow& row, int, int row_number, int, bool, std::uint16_t&) {
          rows.at(static_cast<std::size_t>(row_number - 1)) = row.ref;
        });
    for (RecordRef r : rows) {
      if (r != 0) shown.rows.push_back(r);
    }
    shown.ref = ref;
    return shown;
  }

  std::unique_ptr<console::ScriptedConsole> script_ = std::make_unique<console::ScriptedConsole>();
  std::vector<std::string> lines_;
};

// ---- The whole program in a fresh club folder ----

// A fresh folder for the club's files, and what is in it.
class ClubFolderTest : public ::testing::Test {
 public:
  std::string File(const std::string& name) const { return dir_.File(name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir dir_;
};

// The program on a scripted console in a fresh folder, with commands that only note
// that they ran, and helpers that check each question or notice on the message line
// before answering it. A timed message is only on screen during its pause: SeeTimed
// checks it there (a check that is to follow it needs a Wait for the rest of the pause
// first).
inline constexpr const char* kSaveModeQuestion = "Should the files be handled using Save mode? [N]";

class ProgramTest : public ClubFolderTest {
 public:
  ProgramTest() {
    setup_.fileblock_name = dir_.File("Arch");
    MainMenuCommands& c = setup_.commands;
    c.modify = Note("modify");
    c.add = Note("add");
    c.remove = Note("delete");
    c.search = Note("search");
    c.next_key = Note("next key");
    c.filter = Note("filter");
    c.print = Note("print");
    c.status = Note("status");
  }
  ~ProgramTest() override {
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    browser::InitBrowser();
    entry::ResetEntryDefaults();
  }

  std::function<void()> Note(const std::string& name) {
    return [this, name] { calls_.push_back(name); };
  }
  void MakeClub(const std::vector<participant::testing::Entrant>& entrants,
                const std::vector<RecordRef>& deleted = {}) {
    participant::testing::MakeClub(File("Arch"), entrants, deleted);
  }

  std::string MessageLine() const { return MessageText(*script_); }
  std::string Cells(int row, int column, int count) const {
    return testing::Cells(*script_, row, column, count);
  }
  // The list row (window row 1..20) as shown: columns 2-79, trailing blanks trimmed.
  std::string ListRow(int row) const { return text::TrimRight(Cells(3 + row, 2, 78)); }

  void Check(std::function<void()> check) { script_->Then(std::move(check)); }
  void Answer(const std::string& question, console::KeyWord key) {
    Check([this, question] { EXPECT_EQ(MessageLine(), question); });
    AnswerLater(*script_, {key});
  }
  void Acknowledge(const std::string& notice, console::KeyWord key = 'x') {
    Check([this, notice] { EXPECT_EQ(MessageLine(), notice); });
    script_->Key(key);
  }
  void SeeTimed(const std::string& text) {
    script_->Wait(100);
    Check([this, text] { EXPECT_EQ(MessageLine(), text); });
  }
  // Save mode declined: the usual start.
  void StartNormally() { Answer(kSaveModeQuestion, 'n'); }
  // Esc and Yes to "Quit program?".
  void Quit() {
    script_->Key(console::kKeyEsc);
    Answer("Quit program? [N]", 'y');
  }

  // A fresh script for another run of the program in the same test.
  void NewScript() {
    script_.reset();
    script_ = std::make_unique<console::ScriptedConsole>();
  }
  int Run() {
    const int code = RunProgram(setup_);
    EXPECT_TRUE(script_->Exhausted()) << script_->Remaining() << " script steps left";
    return code;
  }

  // Made anew for each run of the program in a test.
  std::unique_ptr<console::ScriptedConsole> script_ = std::make_unique<console::ScriptedConsole>();
  ProgramSetup setup_;
  std::vector<std::string> calls_;
};

// ---- The printed lists ----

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
    name_ = in_memory ? std::string(participant::kParticipantFileblock) : dir_.File(participant::kParticipantFileblock);
  }
  ~ListsFixture() override {
    if (fileblock_ != nullptr) FileblockClose(fileblock_);
    ResetState();
  }

  // Creates and opens the fileblock with these participants.
  void Build(const std::vector<Entrant>& entrants) {
    ASSERT_TRUE(participant::CreateParticipantFileblock(name_)) << IsamError;
    FileblockOpen(fileblock_, name_, false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const Entrant& e : entrants) Add(MakeRecord(e));
  }
  RecordRef Add(const participant::ParticipantRecord& record) {
    return participant::testing::StoreParticipant(fileblock_, record);
  }

  // The operator's answer: it arrives once a question has thrown away what was typed
  // ahead. When `seen` is given it receives the message line while the question waits.
  void Answer(console::KeyWord key, std::string* seen = nullptr) {
    script_.Wait(kAnswerDelayMs);
    if (seen != nullptr) script_.Then([this, seen] { *seen = MessageRow(script_); });
    script_.Key(key);
  }
  // Answers a question or acknowledges a notice only once the message line shows
  // `text`: keys queued at once would count as pressed during printing. Looks every
  // millisecond of the console's time, a limited number of times.
  void WhenLineShows(std::string text, console::KeyWord key, std::string* seen = nullptr,
                     int looks = 100000) {
    script_.Wait(1).Then([this, text, key, seen, looks] {
      const std::string line = MessageRow(script_);
      if (line.find(text) == std::string::npos) {
        if (looks > 0) WhenLineShows(text, key, seen, looks - 1);
        else ADD_FAILURE() << "the message line never showed \"" << text << '"';
        return;
      }
      if (seen != nullptr) *seen = line;
      AnswerLater(script_, {key});
    });
  }
  void AcknowledgeNotice(std::string* seen = nullptr) {
    WhenLineShows("Press any key...", console::kKeyEnter, seen);
  }

  std::string MessageLine() const { return MessageText(script_); }
  store::FaultFiles& faults() { return **faults_; }

  testing_support::TempDir dir_;
  testing_support::StoreSession session_;
  std::unique_ptr<store::ScopedFaultFiles> faults_;
  console::ScriptedConsole script_;
  MemoryPrinter printer_;
  std::string name_;
  Fileblock* fileblock_ = nullptr;
};

}  // namespace app::testing
