// Test fixture for the main-menu commands: the participant form defined on a scripted
// console, the application state reset, and a participant fileblock Arch in memory
// (store/fault_files.h, so that reads and writes can be made to fail).
//
// Contract: for *_test.cpp files only. The script answers questions and notices; what
// the message line showed at each is kept in lines_, in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "app/colours.h"
#include "app/participant.h"
#include "app/participant_form.h"
#include "app/participant_form_rules.h"
#include "app/participant_store.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "entry/entry_keys_test_util.h"
#include "store/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace app {

inline ParticipantRecord Participant(std::string_view last, std::string_view first, std::string_view city = "",
                                     int bow_class = 0, std::string_view club = "", int total = 0,
                                     int category = 0) {
  ParticipantRecord r;
  r.SetLastName(last);
  r.SetFirstName(first);
  r.SetCity(city);
  r.SetClass(static_cast<std::uint8_t>(bow_class));
  r.SetCategory(static_cast<std::uint8_t>(category));
  r.SetHomeClub(club);
  r.SetScore(1, static_cast<std::int16_t>(total));
  r.SetTotalScore(static_cast<std::int16_t>(total));
  r.SetTotalText(TotalText(total));
  return r;
}

inline std::string Line(std::string text) {
  text.resize(80, ' ');
  return text;
}

class CommandsTest : public ::testing::Test {
 protected:
  CommandsTest() {
    SetColours(kColourTextSet);
    ResetState();
    entry::ResetEntryDefaults();
    console::EntryCommands() = console::BuiltInEntryCommands();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    browser::InitBrowser();
    DefineParticipantForm();
    EXPECT_TRUE(CreateParticipantFileblock());
    Open();
  }
  ~CommandsTest() override {
    if (fb_ != nullptr) FileblockClose(fb_);
    browser::InitBrowser();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    entry::ResetEntryDefaults();
    ResetState();
  }

  void Open(bool save_mode = false) {
    FileblockOpen(fb_, kParticipantFileblock, false, false, save_mode, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    State().save_mode_flag = save_mode;
  }
  // Closed and opened again: nothing of the fileblock is left in memory.
  void Reopen(bool save_mode = false) {
    FileblockClose(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open(save_mode);
  }

  RecordRef Seed(const ParticipantRecord& record) {
    const ParticipantProgress p = InsertParticipant(fb_, record, KeysOf(record), PlainStep);
    EXPECT_TRUE(p.complete) << p.error;
    return p.ref;
  }
  // The record as the Browser leaves it when it returns a command on its row.
  void MakeCurrent(RecordRef ref) {
    State().current_ref = ref;
    State().current_record = Read(ref);
    State().current_key = StoredParticipantKey(State().current_record, State().key_number);
  }
  ParticipantRecord Read(RecordRef ref) {
    ParticipantRecord r;
    RecordRead(fb_, ref, r.Bytes());
    EXPECT_TRUE(IsamSuccess) << "record " << ref << ": " << IsamError;
    return r;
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
    script_->Then([this] { lines_.push_back(script_->RowText(25)); });
  }
  // A question: noted, then answered after it has thrown away what was typed ahead.
  void Answer(console::KeyWord key) {
    Note();
    script_->Wait(20).Key(key);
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
    ParticipantRecord buffer;
    std::vector<RecordRef> rows(20, 0);
    RecordRef ref = State().current_ref;
    std::string key = State().current_key;
    shown.result = browser::Browse(
        fb_, false, State().key_number, "", "\xFF", 4, 20, current_row, offset, buffer.Bytes(), length, ref,
        key, command, nullptr, [](browser::BrowserRow& row, int, std::span<std::uint8_t>, std::uint16_t) { row.text = "x"; },
        [&rows](browser::BrowserRow& row, int, int row_number, int, bool, std::uint16_t&) {
          rows.at(static_cast<std::size_t>(row_number - 1)) = row.ref;
        });
    for (RecordRef r : rows) {
      if (r != 0) shown.rows.push_back(r);
    }
    shown.ref = ref;
    return shown;
  }

  // Which of the five indexes hold the participant's entry (key, ref): bit n-1 for index n.
  int EntriesOf(const ParticipantRecord& record, RecordRef ref) {
    int found = 0;
    for (int n = 1; n <= kParticipantKeyCount; ++n) {
      const std::string key = StoredParticipantKey(record, n);
      bool present = false;
      if (n == kKeyLastName) {  // no duplicates: the ref is not compared, so look it up
        RecordRef at = 0;
        IndexFind(fb_, n, at, key);
        present = IsamSuccess && at == ref;
      } else {
        present = IndexHasEntry(fb_, n, ref, key);
      }
      if (present) found |= 1 << (n - 1);
    }
    return found;
  }
  static constexpr int kAllEntries = 0x1F;

  // Every index lists exactly the live records, each under its own key.
  std::vector<std::string> Inconsistencies() {
    std::vector<std::string> found;
    std::set<std::pair<RecordRef, std::string>> expected[kParticipantKeyCount + 1];
    const RecordRef slots = RecordCount(fb_) + DeletedRecordCount(fb_);
    for (RecordRef ref = 1; ref <= slots + 1; ++ref) {
      ParticipantRecord r;
      RecordRead(fb_, ref, r.Bytes());
      if (!IsamSuccess || r.Status() != 0) continue;
      for (int n = 1; n <= kParticipantKeyCount; ++n) expected[n].insert({ref, StoredParticipantKey(r, n)});
    }
    for (int n = 1; n <= kParticipantKeyCount; ++n) {
      std::set<std::pair<RecordRef, std::string>> listed;
      IndexResetPosition(fb_, n);
      RecordRef ref = 0;
      std::string key;
      for (IndexNext(fb_, n, ref, key); IsamSuccess; IndexNext(fb_, n, ref, key)) listed.insert({ref, key});
      if (listed != expected[n]) found.push_back("index " + std::to_string(n) + " differs from the records");
    }
    return found;
  }

  testing_support::StoreSession session_;
  store::ScopedFaultFiles files_;
  std::unique_ptr<console::ScriptedConsole> script_ = std::make_unique<console::ScriptedConsole>();
  Fileblock* fb_ = nullptr;
  std::vector<std::string> lines_;
};

}  // namespace app
