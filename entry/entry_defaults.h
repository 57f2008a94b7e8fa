// The global defaults of entry screens, one set per program.
//
// Contract: each add operation copies the current colours, pad character, options and
// state into the new field, so a change acts on the fields added after it. The insert
// mode is shared by every field and screen and kept between them. Set-up calls are
// meant for start-up; ResetEntryDefaults puts every item back to its start value.
//
// Callbacks:
//   HelpHook   fires on the help command in a field, with kind 4, no data and the
//              field's help index. It may draw on the console but must not run a screen.
//   KeyReader  reads one key word; the editors call it for every key they wait for.
//              Empty means the console's ReadKeyCode.
#pragma once

#include <cstdint>
#include <functional>

namespace entry {

using HelpHook = std::function<void(std::uint8_t kind, const void* data, std::uint16_t help_index)>;
using KeyReader = std::function<std::uint16_t()>;

struct EntryDefaults {
  std::uint16_t options = 0x0268;  // TrimBlanks, AdvanceAtEnd, RetreatAtStart, InsertPushesOut
  std::uint16_t state = 0;
  std::uint8_t prompt_attr = 0x07;
  std::uint8_t protected_prompt_attr = 0x07;
  std::uint8_t field_attr = 0x07;
  std::uint8_t protected_attr = 0x07;
  std::uint8_t active_attr = 0x07;
  std::uint8_t control_char_attr = 0x07;
  std::uint8_t pad_char = ' ';
  std::uint8_t hidden_char = 0x07;  // shown for each character of a HiddenText field
  bool insert_mode = true;
  bool show_control_chars = true;  // a control character shows as the letter 64 higher
  bool mouse_on = false;
  std::uint16_t beep_hz = 700;
  std::uint16_t beep_ms = 100;
  HelpHook help_hook;
  KeyReader key_reader;
};

// The program's one set of defaults.
EntryDefaults& GlobalEntryDefaults();

// Every default back to its start value (mouse off, insert on, no help hook).
void ResetEntryDefaults();

// Default colours for fields added later, each passed first through the console's
// colour mapping for monochrome displays.
void EntryPromptColours(std::uint8_t attr);  // prompt and protected prompt
void EntryFieldColours(std::uint8_t attr);   // field and protected field
void EntryActiveColour(std::uint8_t attr);
void EntryControlColour(std::uint8_t attr);

// Set or clear ClearOnFirstChar / Protected in the default options.
void EntryClearOnFirstKey(bool on);
void EntryProtectFields(bool on);

// With a mouse present and the entry mouse still off: keys are read with the console's
// ReadKeyOrClick, the console's mouse events are switched on, and clicks then reach the
// editors as the mouse key words.
void EnableEntryMouse();

// The key word from the entry key reader.
std::uint16_t ReadEntryKey();

// The engine's beep: a tone of the default frequency for the default time.
void EntryBeep();

}  // namespace entry
