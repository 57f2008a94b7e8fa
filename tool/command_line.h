// The command line of archery-tool: which command, on which directory, with which
// options, and the help texts.
//
//   archery-tool [-C DIR] [-q] COMMAND [options] [FILE]
//   archery-tool --help | -h | --version | -V
//
// Read with the C library's getopt_long, so the tool follows the usual conventions
// without a parser of its own: options and operands in any order, -CDIR or -C DIR,
// --name=value or --name value, unambiguous abbreviations of long names, "--" ends the
// options (a file named "-x.csv" comes after it), and "-" is an operand (standard input
// or output). getopt_long rather than an argument library: it is in every Linux system,
// its rules are the ones users know from other tools, and the help texts stay ours.
//
// Registering a command (one place): add a row to kCommands in tool/command_table.cpp
// with its name, synopsis, help text (ending with its exit status), the long names of
// the options it takes, whether it takes a FILE and the function that runs it (declared
// in tool/commands.h). An option new to the tool is one row of kOptions in the same file,
// with the field of ToolArguments it sets. Parsing, the checks that an option belongs
// to the command, and every help text follow from the tables.
//
// Contract: parsing only; nothing is opened or changed here. A usage error gives a
// message that names the offending word and how to get help (exit status 2).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/text_encoding.h"

namespace tool {

struct Streams;
struct ToolArguments;

// The operands a command takes after its name: none, one FILE (optional or required),
// one or more LETTERS of the print menu (print), or one or more FOLDERS (season).
enum class FileOperand { kNone, kOptional, kRequired, kListLetters, kFolders };

struct CommandRow {
  std::string_view name;      // "import"
  std::string_view synopsis;  // "import FILE.csv [--save-mode] ..."
  std::string_view help;      // what it does; ends with its exit status
  std::vector<std::string_view> options;  // long names of the options it takes
  FileOperand file = FileOperand::kNone;
  int (*run)(const ToolArguments& args, Streams io) = nullptr;
  bool lists_columns = false;  // its help lists the CSV columns
};

struct ToolArguments {
  const CommandRow* command = nullptr;  // null: none given (--help, --version)
  std::string directory;   // -C DIR; empty: the current directory
  std::string file;        // the CSV file of import, remove and export ("" or "-": the standard
                           // stream); club-name's NAME
  bool help = false;       // --help: show the help of the command (or of the program)
  bool version = false;    // --version
  bool quiet = false;      // -q: no summary line, no progress line
  bool force = false;      // create --force
  bool save_mode = false;  // import/remove --save-mode
  bool skip_existing = false;  // import --skip-existing
  bool cut_long = false;   // import --cut-long
  bool bom = false;        // export and results --bom
  bool spreadsheet_safe = false;  // export and results --spreadsheet-safe
  int order = 1;           // export --order: the index whose order the rows follow; 0: the data file's slots
  int index = 1;           // dump --index
  char delimiter = 0;      // --delimiter; 0: import finds it in the header, export writes ","
  TextEncoding encoding = TextEncoding::kUtf8;  // --encoding
  std::string output;      // results/print -o FILE ("" or "-" = standard output)
  std::string format = "html";  // results --format html|csv|text
  std::string title = "Results";  // results/season/serve --title
  bool title_given = false;  // --title was given (season has a title of its own)
  std::string date;        // results/serve/shoot --date
  bool date_given = false; // --date was given
  std::string listen;      // serve --listen ADDRESS:PORT; empty: 127.0.0.1:8080
  bool all_columns = false;  // results --all-columns: the CSV with every column of export
  bool utf8 = false;       // print --utf8
  std::vector<std::string> lists;  // print LETTERS...: the menu letters of each list, upper case
  bool file_given = false; // a FILE operand was given, even an empty one
  bool clear = false;      // club-name --clear, shoot --clear
  std::string rules;       // season --rules FILE
  std::vector<std::string> folders;  // season WEEK_DIR...: the weeks' folders, week 1 first

  // The command's name, "" when none.
  std::string_view command_name() const;
};

// The commands in the order the program's help lists them.
std::span<const CommandRow> Commands();
const CommandRow* FindCommand(std::string_view name);

// Parses the arguments after the program name.
std::optional<ToolArguments> ParseArguments(std::span<const std::string> args, std::string& error);

// The help of the program (null) or of one command.
std::string HelpText(const CommandRow* command);
// "archery-tool 1.01".
std::string VersionText();

}  // namespace tool
