// The two tables the command line is read by (tool/command_table.cpp): the options and
// the commands. command_line.h says how a command or an option registers.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tool/command_line.h"

namespace tool {

struct OptionRow {
  std::string_view name;        // the long name without "--": "save-mode"
  char short_name = 0;          // 'C' for -C; 0: none
  std::string_view value_name;  // "DIR" when it takes a value; empty: it takes none
  std::string_view help;        // one line for the option lists of the help texts
  bool global = false;          // taken with every command, and without one
  // Stores the option in the arguments; false with error set on a bad value.
  bool (*apply)(ToolArguments& args, std::string_view value, std::string& error) = nullptr;
};

std::span<const OptionRow> Options();
const OptionRow* FindOption(std::string_view long_name);

// What every command's help says after its own text: the exit status every command
// shares (a usage error, a stop by a signal).
extern const std::string_view kCommonExitStatus;
// The CSV columns, for the help of the commands that read or write them.
std::string_view ColumnsHelp();

}  // namespace tool
