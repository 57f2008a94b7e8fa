// Test fixture for the Browser: a fileblock of 300 sample records with three indexes,
// a scripted console, the Browser's settings and key table at their start values, and
// the caller's side of Browse (variables, a row builder and a painter).
//
// Sample record n (RecordRef n), 40 bytes:
//
//   OFFSET  SIZE  FIELD
//   0       4     DeletedLink (0)
//   4       11    name "N001".."N300", string[10]    index 1, no duplicates
//   15      3     group "G0".."G6" (n mod 7)         index 2, duplicates
//   18      16    city, one of five (n mod 5)        index 3, duplicates
//   34      2     34: the data bytes of the record read as one section
//   36      4     0: no further section
//
// The builder makes a row's text "NAME|KEY|REF" from the record read and the entry;
// the painter puts the text from the horizontal offset, 40 columns wide, at column 2
// of the row's screen row, in 0x70 when highlighted and 0x07 otherwise.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "browser/browse.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/scripted_console.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace browser::testing {

inline constexpr int kRecords = 300;
inline constexpr int32_t kSampleLength = 40;
inline constexpr std::array<const char*, 5> kCities = {"OTTAWA", "PERTH", "PERTH ANDOVER",
                                                       "PERTHSHIRE", "PERU"};
inline constexpr std::uint8_t kPlain = 0x07;
inline constexpr std::uint8_t kHighlight = 0x70;

inline std::string NameKey(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "N%03d", n % 1000);
  return text;
}
inline std::string GroupKey(int n) { return "G" + std::to_string(n % 7); }
inline std::string CityKey(int n) { return kCities[static_cast<std::size_t>(n % 5)]; }

inline void PutField(std::vector<std::uint8_t>& r, std::size_t at, const std::string& s) {
  r[at] = static_cast<std::uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) r[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
}

inline std::vector<std::uint8_t> SampleRecord(int n) {
  std::vector<std::uint8_t> r(kSampleLength, 0);
  PutField(r, 4, NameKey(n));
  PutField(r, 15, GroupKey(n));
  PutField(r, 18, CityKey(n));
  r[34] = 34;
  return r;
}

inline std::string NameOf(std::span<const std::uint8_t> record) {
  if (record.size() < 15 || record[4] > 10) return "?";
  return std::string(reinterpret_cast<const char*>(record.data()) + 5, record[4]);
}

// The names N<from>.. for count rows, then empty strings up to rows.
inline std::vector<std::string> Names(int from, int count, int rows = kMaxRows) {
  std::vector<std::string> names;
  for (int i = 0; i < rows; ++i) names.push_back(i < count ? NameKey(from + i) : "");
  return names;
}

class BrowserTest : public ::testing::Test {
 protected:
  // in_memory: the files live in a fault-injecting file system instead of a temp dir.
  explicit BrowserTest(bool in_memory = false) : in_memory_(in_memory) {}

  void SetUp() override {
    InitBrowser();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
    if (in_memory_) files_.emplace();
    name_ = in_memory_ ? std::string("Arch") : dir_.File("Arch");
    const std::vector<KeyDefinition> keys = {{10, false}, {2, true}, {15, true}};
    FileblockCreate(name_, kSampleLength, 3, keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open();
    for (int n = 1; n <= kRecords; ++n) Add(n);
  }

  void TearDown() override {
    if (fb_ != nullptr) FileblockClose(fb_);
    InitBrowser();
    console::BrowserCommands() = console::BuiltInBrowserCommands();
  }

  void Open() {
    FileblockOpen(fb_, name_, false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  // Closing and opening again empties the page pool: the next steps read from the files.
  void Reopen() {
    FileblockClose(fb_);
    Open();
  }
  void Add(int n) {
    RecordRef ref = 0;
    RecordInsert(fb_, ref, SampleRecord(n));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    IndexInsert(fb_, 1, ref, NameKey(n));
    IndexInsert(fb_, 2, ref, GroupKey(n));
    IndexInsert(fb_, 3, ref, CityKey(n));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  // What another station would do: the record and its keys go.
  void Delete(int n) {
    RecordRemove(fb_, n);
    IndexRemove(fb_, 1, n, NameKey(n));
    IndexRemove(fb_, 2, n, GroupKey(n));
    IndexRemove(fb_, 3, n, CityKey(n));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }

  std::int16_t Run() {
    return Browse(fb_, sectioned_, key_number_, low_, high_, first_row_, rows_, current_row_,
                  offset_, record_, record_length_, ref_, key_, command_, user_, Builder(),
                  Painter());
  }

  RowBuildProc Builder() {
    return [this](BrowserRow& row, int, std::span<std::uint8_t> record, std::uint16_t length) {
      ++builds_;
      built_length_ = length;
      if (row.ref == LockedRef) {
        row.text = "** locked **";
        return;
      }
      std::string key = row.key;
      while (!key.empty() && key.back() == ' ') key.pop_back();
      row.text = NameOf(record) + "|" + key + "|" + std::to_string(row.ref);
    };
  }
  RowPaintProc Painter() {
    return [this](BrowserRow& row, int, int n, int first, bool highlighted, std::uint16_t& offset) {
      ++paints_;
      if (offset_limit_ && offset > *offset_limit_) offset = *offset_limit_;
      std::string text = row.text.size() > offset ? row.text.substr(offset) : "";
      text.resize(40, ' ');
      console::PutText(text, first + n - 1, 2, highlighted ? kHighlight : kPlain);
    };
  }

  // Row i of the window as shown: its text, and the name before the first '|'.
  std::string Shown(int i) const {
    std::string text = script_.RowText(first_row_ + i - 1).substr(1, 40);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }
  std::string ShownName(int i) const { return Shown(i).substr(0, Shown(i).find('|')); }
  std::vector<std::string> ShownNames() const {
    std::vector<std::string> names;
    for (int i = 1; i <= kMaxRows; ++i) names.push_back(ShownName(i));
    return names;
  }
  // The highlighted row of the window, 0 when none is.
  int Highlighted() const {
    for (int i = 1; i <= kMaxRows; ++i) {
      if (static_cast<std::uint8_t>(script_.RowAttrs(first_row_ + i - 1)[1]) == kHighlight)
        return i;
    }
    return 0;
  }

  bool in_memory_;
  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
  std::optional<store::ScopedFaultFiles> files_;
  console::ScriptedConsole script_;
  std::string name_;
  Fileblock* fb_ = nullptr;

  // Browse's arguments and the caller's variables.
  bool sectioned_ = false;
  int key_number_ = 1;
  std::string low_;
  std::string high_ = "\xFF";
  int first_row_ = 3;
  int rows_ = 20;
  std::int16_t current_row_ = 0;
  std::uint16_t offset_ = 0;
  std::vector<std::uint8_t> record_ = std::vector<std::uint8_t>(kSampleLength, 0);
  std::uint16_t record_length_ = 0;
  RecordRef ref_ = 0;
  std::string key_;
  std::uint8_t command_ = 0;
  UserCommandProc user_;

  std::optional<std::uint16_t> offset_limit_;  // a painter that limits the offset
  int builds_ = 0;
  int paints_ = 0;
  std::uint16_t built_length_ = 0;
};

// The same with the files in memory, for injected faults.
class InMemoryBrowserTest : public BrowserTest {
 protected:
  InMemoryBrowserTest() : BrowserTest(true) {}
  store::FaultFiles& files() { return **files_; }
};

}  // namespace browser::testing
