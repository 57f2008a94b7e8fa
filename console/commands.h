// Key-to-command translation: packed tables that bind sequences of one or two
// keys to command numbers, and the reader that turns keys into commands.
//
// A CommandTable is a byte array of fixed size (layout in commands.cpp). A key
// word becomes one key byte, its character, or two, 0 and its scan code, when the
// character is 0. No entry's key bytes begin another entry's, so a sequence is
// recognised as soon as it is complete.
//
// ReadCommand calls the key reader once per key; the reader may block and may
// call any console function. Nothing is kept between two ReadCommand calls.
//
// BrowserCommands() and EntryCommands() are the two tables of the program, with
// their built-in contents at start; the program changes BrowserCommands() with
// BindBrowserKeys. Tests that change them restore them from BuiltIn*Commands().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <vector>

#include "console/keys.h"

namespace console {

class CommandTable {
 public:
  // `size` bytes, all zero: an empty table.
  explicit CommandTable(std::size_t size) : bytes_(size, 0) {}
  // The entries (each ending in its command byte), then zeros up to `size`.
  CommandTable(std::size_t size, std::initializer_list<std::uint8_t> entries);

  std::span<std::uint8_t> bytes() { return bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  // The bytes of the entries up to and including the ending 0.
  std::size_t UsedSize() const;
  bool operator==(const CommandTable&) const = default;

 private:
  std::vector<std::uint8_t> bytes_;
};

// Returns a key word; may block. Fired once for every key ReadCommand needs.
using KeyReader = std::function<KeyWord()>;

// Reads keys until they form a bound sequence or cannot become one. Returns the
// bound command; 1 for a single plain character (0x20..0xFF, not 0x7F) that no
// entry binds; 0 for any other unbound key or sequence (its keys are used up).
// last_key: the last key word read.
std::uint8_t ReadCommand(const CommandTable& table, const KeyReader& read_key, KeyWord& last_key);

// Binds the sequence (key1) or (key1, key2) to command; command 0 disables the
// sequence. A character as the second key is stored the way ReadCommand reads
// it (with ControlLetters on: ^K X is stored as ^K ^X). table_size limits the room the entries may take (at most the table's
// size less one, which keeps an ending 0). False, with the table unchanged, for
// a key count other than 1 or 2, for a sequence that begins a bound one or that a
// bound one begins, and when the room is too small.
bool BindCommand(CommandTable& table, std::size_t table_size, std::uint8_t command, int key_count,
                 KeyWord key1, KeyWord key2 = 0);

// BindCommand on BrowserCommands() with table size 200.
bool BindBrowserKeys(std::uint8_t command, int key_count, KeyWord key1, KeyWord key2 = 0);

// Setting, on at start: a character key that is not the first of a sequence is
// upper-cased and, from 'A' to '_', taken as its control character, so that
// ^Q C, ^Q c and ^Q ^C are one sequence.
bool ControlLetters();
void SetControlLetters(bool on);

inline constexpr std::size_t kBrowserCommandsSize = 201;  // 200 of entries, one 0
inline constexpr std::size_t kBrowserBindSize = 200;
inline constexpr std::size_t kEntryCommandsSize = 242;

CommandTable& BrowserCommands();
CommandTable& EntryCommands();
CommandTable BuiltInBrowserCommands();
CommandTable BuiltInEntryCommands();

// The key bytes of a key word (1 or 2 bytes).
std::vector<std::uint8_t> KeyBytes(KeyWord key);

}  // namespace console
