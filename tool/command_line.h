// The command line of archery-tool: which command, on which directory, with which
// options, and the help texts.
//
//   archery-tool [-C DIR] COMMAND [options]      (-C may also follow the command)
//
// Contract: parsing only; nothing is opened or changed here. A usage error gives a
// message that names the offending word and how to get help.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

enum class Command { kNone, kCreate, kImport, kRemove, kExport, kCheck, kDump, kStats, kRebuild, kResults, kPrint,
                     kClubName };

struct ToolArguments {
  Command command = Command::kNone;
  std::string directory;   // -C DIR; empty: the current directory
  std::string file;        // the CSV file of import, remove and export ("" = standard output)
  bool help = false;       // --help: show the help of the command (or of the program)
  bool force = false;      // create --force
  bool save_mode = false;  // import/remove --save-mode
  int order = 1;           // export --order: the index whose order the rows follow
  int index = 1;           // dump --index
  std::string output;      // results/print -o FILE ("" or "-" = standard output)
  std::string format = "html";  // results --format html|csv|text
  std::string title = "Results";  // results --title
  std::string date;        // results --date; empty: today's
  bool utf8 = false;       // print --utf8
  std::vector<std::string> lists;  // print LETTERS...: the menu letters of each list, upper case
  std::string club_name;   // club-name NAME
  bool has_club_name = false;
  bool clear = false;      // club-name --clear
};

// Parses the arguments after the program name.
std::optional<ToolArguments> ParseArguments(std::span<const std::string> args, std::string& error);

std::string_view CommandName(Command command);
// The help of the program (kNone) or of one command.
std::string HelpText(Command command);

}  // namespace tool
