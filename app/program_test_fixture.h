// Test fixture for the whole program on a scripted console: a fresh folder for the
// club's files, commands that only note that they ran, and helpers that check each
// question or notice on the message line before answering it.
//
// Questions throw away the keys typed before them, so Answer lets the answer arrive
// a moment after the question; a notice waits for one key, which Acknowledge gives.
// A timed message is only on screen during its pause: SeeTimed checks it there (a check
// that is to follow it needs a Wait for the rest of the pause first).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/dialogue.h"
#include "app/startup.h"
#include "browser/browser_settings.h"
#include "club/club_test_support.h"
#include "console/commands.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"
#include "text/text_fit.h"

namespace app::testing {

inline constexpr const char* kSaveModeQuestion = "Should the files be handled using Save mode? [N]";

class ProgramTest : public ::testing::Test {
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
  void MakeClub(const std::vector<club::testing::Entrant>& entrants, const std::vector<RecordRef>& deleted = {}) {
    club::testing::MakeClub(File("Arch"), entrants, deleted);
  }

  // The message line without its trailing blanks.
  std::string Line() const { return text::TrimRight(script_->RowText(25)); }
  // Characters of a screen row (columns 1-based).
  std::string Cells(int row, int column, int count) const {
    return script_->RowText(row).substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
  }
  // The list row (window row 1..20) as shown: columns 2-79, trailing blanks trimmed.
  std::string ListRow(int row) const { return text::TrimRight(Cells(3 + row, 2, 78)); }

  void Check(std::function<void()> check) { script_->Then(std::move(check)); }
  void Answer(const std::string& question, console::KeyWord key) {
    Check([this, question] { EXPECT_EQ(Line(), question); });
    script_->Wait(20).Key(key);
  }
  void Acknowledge(const std::string& notice, console::KeyWord key = 'x') {
    Check([this, notice] { EXPECT_EQ(Line(), notice); });
    script_->Key(key);
  }
  void SeeTimed(const std::string& text) {
    script_->Wait(100);
    Check([this, text] { EXPECT_EQ(Line(), text); });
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

  testing_support::TempDir dir_;
  // Made anew for each run of the program in a test.
  std::unique_ptr<console::ScriptedConsole> script_ = std::make_unique<console::ScriptedConsole>();
  ProgramSetup setup_;
  std::vector<std::string> calls_;
};

}  // namespace app::testing
