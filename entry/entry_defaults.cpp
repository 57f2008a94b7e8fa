/*
 * Keeps the one set of defaults that drawing, beeping and key reading consult at the moment of
 * use. Colours are mapped as they are set, so a later change of the console's mapping does not
 * alter the stored values.
 */
#include "entry/entry_defaults.h"

#include "console/console.h"
#include "entry/entry_field.h"

namespace entry {

EntryDefaults& GlobalEntryDefaults() {
  // Built on the first call, so it is ready even for code that runs during static initialisation.
  static EntryDefaults defaults;
  return defaults;
}

void ResetEntryDefaults() { GlobalEntryDefaults() = EntryDefaults{}; }

void EntryPromptColours(std::uint8_t attr) {
  EntryDefaults& d = GlobalEntryDefaults();
  d.prompt_attr = d.protected_prompt_attr = console::MapColour(attr);
}

void EntryFieldColours(std::uint8_t attr) {
  EntryDefaults& d = GlobalEntryDefaults();
  d.field_attr = d.protected_attr = console::MapColour(attr);
}

void EntryActiveColour(std::uint8_t attr) { GlobalEntryDefaults().active_attr = console::MapColour(attr); }

void EntryControlColour(std::uint8_t attr) {
  GlobalEntryDefaults().control_char_attr = console::MapColour(attr);
}

namespace {
void SetDefaultOption(std::uint16_t bit, bool on) {
  std::uint16_t& options = GlobalEntryDefaults().options;
  // Touches only the given bit: 0x0268 with 0x0004 set becomes 0x026C, and clearing it gives
  // 0x0268 again.
  options = static_cast<std::uint16_t>(on ? options | bit : options & ~bit);
}
}  // namespace

void EntryClearOnFirstKey(bool on) { SetDefaultOption(kClearOnFirstChar, on); }

void EntryProtectFields(bool on) { SetDefaultOption(kProtected, on); }

void EnableEntryMouse() {
  EntryDefaults& d = GlobalEntryDefaults();
  // Once mouse_on is set, a repeated call leaves the current key reader in place.
  if (!console::MousePresent() || d.mouse_on) return;
  d.key_reader = [] { return console::ReadKeyOrClick(); };
  console::SetMouseEvents(true);
  d.mouse_on = true;
}

std::uint16_t ReadEntryKey() {
  const EntryDefaults& d = GlobalEntryDefaults();
  return d.key_reader ? d.key_reader() : console::ReadKeyCode();
}

void EntryBeep() {
  const EntryDefaults& d = GlobalEntryDefaults();
  console::Tone(d.beep_hz);
  console::Pause(d.beep_ms);
  console::ToneOff();
}

}  // namespace entry
