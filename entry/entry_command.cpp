/*
 * Turns key words from the entry key reader into one command number, holding wait-for-release on
 * only while the read lasts.
 */
#include "entry/entry_command.h"

#include "console/commands.h"
#include "console/console.h"
#include "entry/entry_defaults.h"

namespace entry {

std::uint8_t ReadEntryCommand(console::KeyWord& key) {
  const bool saved = console::WaitForRelease();
  console::SetWaitForRelease(true);
  const std::uint8_t command =
      console::ReadCommand(console::EntryCommands(), [] { return ReadEntryKey(); }, key);
  console::SetWaitForRelease(saved);
  return command;
}

}  // namespace entry
