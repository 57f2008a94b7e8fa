// Test fixture for entry screens: a scripted console, fresh defaults and built-in
// entry keys, one initialised screen, and a record of the errors it reports.
//
// Contract: for *_test.cpp files only. Each test starts from the start values of the
// entry defaults and of the EntryCommands table, and puts them back at the end.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/commands.h"
#include "console/keys.h"
#include "console/scripted_console.h"
#include "entry/entry_defaults.h"
#include "entry/entry_screen.h"

namespace entry {

class EntryTest : public ::testing::Test {
 protected:
  EntryTest() {
    ResetEntryDefaults();
    console::EntryCommands() = console::BuiltInEntryCommands();
    EntryScreenInit(screen_);
  }
  ~EntryTest() override { ResetEntryDefaults(); }

  // Errors go into errors_ instead of beeping.
  void RecordErrors() {
    screen_.error_proc = [this](EntryScreen&, std::uint8_t code, std::string_view message) {
      errors_.emplace_back(code, std::string(message));
    };
  }
  // Beeps heard so far (the engine's beep is a 700 Hz tone).
  int Beeps() const {
    int n = 0;
    for (int hz : script_.Tones()) n += hz == 700 ? 1 : 0;
    return n;
  }
  // Columns [column, column + count) of a console row, as code page 437 bytes.
  std::string Cells(int row, int column, int count) const {
    return script_.RowText(row).substr(column - 1, count);
  }
  std::string Attrs(int row, int column, int count) const {
    return script_.RowAttrs(row).substr(column - 1, count);
  }

  console::ScriptedConsole script_;
  EntryScreen screen_;
  std::vector<std::pair<int, std::string>> errors_;
};

}  // namespace entry
