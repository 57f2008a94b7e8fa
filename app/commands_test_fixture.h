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

#include "app/dialogue.h"
#include "app/participant_form.h"
#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "club/club_test_support.h"
#include "club/participant.h"
#include "club/participant_fields.h"
#include "club/participant_store.h"
#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "entry/entry_keys_test_util.h"
#include "store/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace app {

using club::testing::Participant;

inline std::string Line(std::string text) {
  text.resize(80, ' ');
  return text;
}

class CommandsTest : public club::testing::ParticipantFileblockTest {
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
    State().current_key = club::StoredParticipantKey(State().current_record, State().key_number);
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
    club::ParticipantRecord buffer;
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

  std::unique_ptr<console::ScriptedConsole> script_ = std::make_unique<console::ScriptedConsole>();
  std::vector<std::string> lines_;
};

}  // namespace app
