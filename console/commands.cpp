// Command tables.
//
// A table is a byte array of fixed size holding entries one after another from
// its first byte:
//
//   OFFSET  SIZE    CONTENT
//   0       1       L: the number of bytes that follow in this entry (key bytes + 1);
//                   0 ends the table
//   1       L - 1   the key bytes of the sequence (1 to 4)
//   L       1       the command number
//
// The bytes after the ending 0 are 0 (free room). An entry whose command is 0 and
// whose key bytes are all 0xFF is a disabled binding: matching passes over it, and
// a new binding of the same length takes its room.
//
// Invariant (1): no entry's key bytes are the beginning of another live entry's.
// The built-in tables hold it and BindCommand keeps it, so a sequence is known as
// soon as it is complete.
#include "console/commands.h"

#include <algorithm>

namespace console {
namespace {

bool control_letters = true;

enum class Match { kNone, kPartial, kFull };

struct Found {
  Match match = Match::kNone;
  std::size_t offset = 0;  // of the entry's length byte
};

bool IsDisabled(std::span<const std::uint8_t> t, std::size_t at) {
  const std::size_t len = t[at];
  if (t[at + len] != 0) return false;
  return std::all_of(t.begin() + static_cast<std::ptrdiff_t>(at + 1),
                     t.begin() + static_cast<std::ptrdiff_t>(at + len),
                     [](std::uint8_t b) { return b == 0xFF; });
}

// Calls visit(offset) for every well-formed entry; stops at the ending 0, at an
// entry that would run past the array, or when visit returns true. Returns the
// offset where it stopped.
template <typename Visit>
std::size_t Walk(std::span<const std::uint8_t> t, Visit visit) {
  std::size_t at = 0;
  while (at < t.size() && t[at] != 0) {
    const std::size_t len = t[at];
    if (len < 2 || at + len >= t.size()) break;  // damaged: treat as the end
    if (visit(at)) return at;
    at += len + 1;
  }
  return at;
}

Found MatchKeys(std::span<const std::uint8_t> t, std::span<const std::uint8_t> keys) {
  Found found;
  Walk(t, [&](std::size_t at) {
    if (IsDisabled(t, at)) return false;
    const std::size_t key_len = t[at] - 1u;
    const std::size_t n = std::min(keys.size(), key_len);
    if (!std::equal(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(n),
                    t.begin() + static_cast<std::ptrdiff_t>(at + 1))) {
      return false;
    }
    found = {key_len == keys.size() ? Match::kFull : Match::kPartial, at};
    return true;
  });
  return found;
}

// A character key after the first of a sequence, with ControlLetters on: a-z
// upper-cased, then 'A'..'_' read as the control character 0x40 below.
std::uint8_t LaterKeyChar(std::uint8_t c) {
  if (!control_letters) return c;
  if (c >= 'a' && c <= 'z') c = static_cast<std::uint8_t>(c - 'a' + 'A');
  if (c >= 0x41 && c <= 0x5F) c = static_cast<std::uint8_t>(c - 0x40);
  return c;
}

}  // namespace

CommandTable::CommandTable(std::size_t size, std::initializer_list<std::uint8_t> entries)
    : bytes_(std::max(size, entries.size()), 0) {
  std::copy(entries.begin(), entries.end(), bytes_.begin());
}

std::size_t CommandTable::UsedSize() const {
  return std::min(Walk(bytes_, [](std::size_t) { return false; }) + 1, bytes_.size());
}

std::vector<std::uint8_t> KeyBytes(KeyWord key) {
  if (KeyChar(key) != 0) return {KeyChar(key)};
  return {0, KeyScan(key)};
}

std::uint8_t ReadCommand(const CommandTable& table, const KeyReader& read_key, KeyWord& last_key) {
  std::vector<std::uint8_t> typed;
  for (int keys = 1;; ++keys) {
    const KeyWord key = read_key();
    last_key = key;
    std::uint8_t c = KeyChar(key);
    if (c == 0) {
      typed.push_back(0);
      c = KeyScan(key);
    } else if (!typed.empty()) {
      c = LaterKeyChar(c);
    }
    typed.push_back(c);
    const Found found = MatchKeys(table.bytes(), typed);
    if (found.match == Match::kFull) return table.bytes()[found.offset + table.bytes()[found.offset]];
    if (found.match == Match::kNone) {
      return typed.size() == 1 && typed[0] >= 0x20 && typed[0] != 0x7F ? 1 : 0;
    }
    // A sequence has at most two keys. Only a damaged table (an entry whose key bytes
    // end in a lone 0) can still answer "partial" here; without this stop it would
    // swallow every later key.
    if (keys == 2) return 0;
  }
}

bool BindCommand(CommandTable& table, std::size_t table_size, std::uint8_t command, int key_count,
                 KeyWord key1, KeyWord key2) {
  if (key_count != 1 && key_count != 2) return false;
  std::vector<std::uint8_t> keys = KeyBytes(key1);
  if (key_count == 2) {
    // The second key is stored as ReadCommand will see it, so that ^K X binds
    // what the operator types as ^K X, ^K x or ^K ^X.
    std::vector<std::uint8_t> second = KeyBytes(key2);
    if (second.size() == 1) second[0] = LaterKeyChar(second[0]);
    keys.insert(keys.end(), second.begin(), second.end());
  }
  std::span<std::uint8_t> t = table.bytes();
  const Found found = MatchKeys(t, keys);
  if (found.match == Match::kFull) {
    if (command == 0) std::fill_n(t.begin() + static_cast<std::ptrdiff_t>(found.offset + 1), keys.size(), 0xFF);
    t[found.offset + keys.size() + 1] = command;
    return true;
  }
  if (found.match == Match::kPartial) return false;
  // A new entry takes the room of a disabled one of the same length, else goes
  // at the end. Only disabled entries are reused: an entry bound to 0 on purpose
  // (a character that must not be typed) stays.
  const std::size_t n = keys.size();
  bool reuse = false;
  const std::size_t place = Walk(t, [&](std::size_t at) {
    reuse = t[at] == n + 1 && IsDisabled(t, at);
    return reuse;
  });
  if (!reuse) {
    // An appended entry must leave room for the ending 0 inside the array.
    const std::size_t limit = std::min(table_size, t.size() - 1);
    if (place > limit || limit - place < n + 2) return false;
  }
  t[place] = static_cast<std::uint8_t>(n + 1);
  std::copy(keys.begin(), keys.end(), t.begin() + static_cast<std::ptrdiff_t>(place + 1));
  t[place + n + 1] = command;
  if (!reuse) t[place + n + 2] = 0;
  return true;
}

bool ControlLetters() { return control_letters; }
void SetControlLetters(bool on) { control_letters = on; }

CommandTable BuiltInBrowserCommands() {
  return CommandTable(kBrowserCommandsSize, {
      0x03, 0x00, 0x00, 0x03,  // Ctrl-Break  quit
      0x03, 0x00, 0x3B, 0x0D,  // F1          help
      0x03, 0x00, 0x47, 0x04,  // Home        first
      0x03, 0x00, 0x48, 0x08,  // Up          line up
      0x03, 0x00, 0x49, 0x0A,  // PgUp        page up
      0x03, 0x00, 0x4B, 0x06,  // Left        left
      0x03, 0x00, 0x4D, 0x07,  // Right       right
      0x03, 0x00, 0x4F, 0x05,  // End         last
      0x03, 0x00, 0x50, 0x09,  // Down        line down
      0x03, 0x00, 0x51, 0x0B,  // PgDn        page down
      0x03, 0x00, 0x76, 0x05,  // Ctrl-PgDn   last
      0x03, 0x00, 0x84, 0x04,  // Ctrl-PgUp   first
      0x02, 0x03, 0x0B,        // ^C          page down
      0x02, 0x04, 0x07,        // ^D          right
      0x02, 0x05, 0x08,        // ^E          line up
      0x02, 0x0D, 0x02,        // Enter       select
      0x02, 0x12, 0x0A,        // ^R          page up
      0x02, 0x13, 0x06,        // ^S          left
      0x02, 0x17, 0x08,        // ^W          line up
      0x02, 0x18, 0x09,        // ^X          line down
      0x02, 0x1A, 0x09,        // ^Z          line down
      0x02, 0x1B, 0x03,        // Esc         quit
      0x02, 0x2B, 0x0C,        // +           re-read here
      0x03, 0x11, 0x03, 0x05,  // ^Q ^C       last
      0x03, 0x11, 0x12, 0x04,  // ^Q ^R       first
      0x03, 0x00, 0xEF, 0x0F,  // left button click
      0x03, 0x00, 0xEE, 0x03,  // right button quit
      0x03, 0x00, 0xED, 0x0D,  // both buttons help
  });
}

CommandTable BuiltInEntryCommands() {
  return CommandTable(kEntryCommandsSize, {
      0x03, 0x00, 0x00, 44,  // Ctrl-Break  Abort
      0x03, 0x00, 0x0F, 19,  // Shift-Tab   PreviousSegment
      0x03, 0x00, 0x3B, 17,  // F1          FieldHelp
      0x03, 0x00, 0x47, 4,   // Home        FieldStart
      0x03, 0x00, 0x48, 25,  // Up          FieldAbove
      0x03, 0x00, 0x49, 27,  // PgUp        LeaveBackward
      0x03, 0x00, 0x4B, 6,   // Left        CharLeft
      0x03, 0x00, 0x4D, 7,   // Right       CharRight
      0x03, 0x00, 0x4F, 5,   // End         FieldEnd
      0x03, 0x00, 0x50, 24,  // Down        FieldBelow
      0x03, 0x00, 0x51, 26,  // PgDn        LeaveForward
      0x03, 0x00, 0x52, 16,  // Ins         ToggleInsert
      0x03, 0x00, 0x53, 11,  // Del         DeleteChar
      0x03, 0x00, 0x73, 8,   // Ctrl-Left   WordLeft
      0x03, 0x00, 0x74, 9,   // Ctrl-Right  WordRight
      0x03, 0x00, 0x75, 13,  // Ctrl-End    DeleteToSegmentEnd
      0x03, 0x00, 0x76, 29,  // Ctrl-PgDn   ToLastField
      0x03, 0x00, 0x77, 14,  // Ctrl-Home   DeleteToSegmentStart
      0x03, 0x00, 0x84, 28,  // Ctrl-PgUp   ToFirstField
      0x02, 0x01, 8,         // ^A          WordLeft
      0x02, 0x04, 7,         // ^D          CharRight
      0x02, 0x05, 25,        // ^E          FieldAbove
      0x02, 0x06, 9,         // ^F          WordRight
      0x02, 0x07, 11,        // ^G          DeleteChar
      0x02, 0x08, 10,        // ^H          DeleteLeft
      0x02, 0x09, 18,        // Tab         NextSegment
      0x02, 0x0A, 43,        // ^J          Done (Ctrl-Enter)
      0x02, 0x0D, 22,        // Enter       NextField
      0x02, 0x10, 2,         // ^P          LiteralChar
      0x02, 0x12, 3,         // ^R          RestoreField
      0x02, 0x13, 6,         // ^S          CharLeft
      0x02, 0x14, 15,        // ^T          DeleteWord
      0x02, 0x18, 24,        // ^X          FieldBelow
      0x02, 0x19, 12,        // ^Y          ClearField
      0x02, 0x1B, 44,        // Esc         Abort
      0x02, 0x7F, 10,        // 127         DeleteLeft (Ctrl-Backspace)
      0x03, 0x0B, 0x04, 43,  // ^K D        Done
      0x03, 0x0B, 0x11, 43,  // ^K Q        Done
      0x03, 0x11, 0x03, 29,  // ^Q C        ToLastField
      0x03, 0x11, 0x04, 5,   // ^Q D        FieldEnd
      0x03, 0x11, 0x0C, 3,   // ^Q L        RestoreField
      0x03, 0x11, 0x12, 28,  // ^Q R        ToFirstField
      0x03, 0x11, 0x13, 4,   // ^Q S        FieldStart
      0x03, 0x11, 0x19, 13,  // ^Q Y        DeleteToSegmentEnd
      0x03, 0x00, 0xEC, 22,  // centre button  NextField
      0x03, 0x00, 0xED, 17,  // both buttons   FieldHelp
      0x03, 0x00, 0xEE, 44,  // right button   Abort
      0x03, 0x00, 0xEF, 46,  // left button    MouseSelect
      0x02, '-', 21,         // -           PreviousChoice
      0x02, '+', 20,         // +           NextChoice
      0x02, ' ', 20,         // blank       NextChoice
  });
}

CommandTable& BrowserCommands() {
  static CommandTable table = BuiltInBrowserCommands();
  return table;
}

CommandTable& EntryCommands() {
  static CommandTable table = BuiltInEntryCommands();
  return table;
}

bool BindBrowserKeys(std::uint8_t command, int key_count, KeyWord key1, KeyWord key2) {
  return BindCommand(BrowserCommands(), kBrowserBindSize, command, key_count, key1, key2);
}

}  // namespace console
