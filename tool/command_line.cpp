#include "tool/command_line.h"

#include <getopt.h>

#include <archery_version.h>

#include <algorithm>
#include <cctype>

#include "participant/printed_lists.h"
#include "tool/command_table.h"

namespace tool {
namespace {

// getopt_long's code for a non-option argument when the option string starts with "-".
constexpr int kOperand = 1;
// Long options are told apart by their place in the table, after every character code.
constexpr int kFirstLongCode = 0x100;

std::string UsageHint(const ToolArguments& parsed) {
  return parsed.command == nullptr ? "; see archery-tool --help"
                                   : "; see archery-tool " + std::string(parsed.command->name) + " --help";
}

// What getopt_long refused, in words: the option as written is argv[optind - 1].
std::string Refusal(const std::string& word, int code, int option_char) {
  if (!word.starts_with("--")) {
    const char c = static_cast<char>(option_char);
    const std::string shown = option_char > 0 ? std::string("-") + c : word;
    return code == ':' ? shown + " needs a value" : "unknown option " + shown;
  }
  // An attached value is left off: in "--order=x" the "=" is at 7, so 5 characters from place 2
  // give "order".
  const std::string name = word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
  // getopt_long accepts shortened long names, so its search is repeated to learn why it refused:
  // an exact name wins alone, otherwise the options beginning with the text are gathered.
  std::vector<const OptionRow*> matches;
  for (const auto& option : Options()) {
    if (option.name == name) {
      matches = {&option};
      break;
    }
    if (option.name.starts_with(name)) matches.push_back(&option);
  }
  if (matches.size() > 1) {
    std::string names;
    for (const auto* m : matches) names += (names.empty() ? "--" : ", --") + std::string(m->name);
    return "option --" + name + " is ambiguous (" + names + ")";
  }
  // The option is known here, so the refusal concerns its value: ':' means none was given, '?'
  // that one was attached to an option without values.
  if (matches.size() == 1) {
    const std::string full = "--" + std::string(matches[0]->name);
    return code == ':' ? full + " needs a value" : full + " takes no value";
  }
  return "unknown option --" + name;
}

// The name of an option as the help lists it: "-C, --directory DIR" or "--order KEY".
std::string OptionTitle(const OptionRow& option) {
  std::string title = option.short_name ? std::string("-") + option.short_name + ", " : "";
  title += "--" + std::string(option.name);
  if (!option.value_name.empty()) title += " " + std::string(option.value_name);
  return title;
}

// One option of an option list: its title, then its help wrapped to 80 columns.
std::string OptionLine(const OptionRow& option) {
  constexpr std::size_t kTextColumn = 24, kWidth = 80;
  std::string line = "  " + OptionTitle(option);
  // A title of up to 20 characters leaves at least two blanks before column 24: "-C, --directory
  // DIR" makes a line of 21 and gets 3 blanks. After a longer title the help starts on the next
  // line.
  line += line.size() + 2 <= kTextColumn ? std::string(kTextColumn - line.size(), ' ')
                                         : "\n" + std::string(kTextColumn, ' ');
  std::size_t column = kTextColumn;
  std::string_view rest = option.help;
  while (!rest.empty()) {
    const auto blank = rest.find(' ');
    const std::string_view word = rest.substr(0, blank);
    // The first word of a line is never moved down, so a word too long for the line stands uncut
    // without an empty line before it.
    if (column > kTextColumn && column + 1 + word.size() > kWidth) {
      line += "\n" + std::string(kTextColumn, ' ');
      column = kTextColumn;
    } else if (column > kTextColumn) {
      line += ' ';
      ++column;
    }
    line += word;
    column += word.size();
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }
  return line + "\n";
}

// Words of text laid into lines of at most kWidth columns, the first beginning at
// `first`, the others with `indent` blanks before them.
constexpr std::size_t kWidth = 80;
// The first word stays on the line the caller began, even when it passes the width, and no newline
// ends the result. Empty words are skipped, so a run of blanks becomes one.
std::string WrapWords(std::string_view text, std::size_t first, std::size_t indent) {
  std::string out;
  std::size_t column = first;
  bool line_empty = true;
  while (!text.empty()) {
    const auto blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
    if (word.empty()) continue;
    if (!line_empty && column + 1 + word.size() > kWidth) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
      line_empty = true;
    }
    if (!line_empty) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    line_empty = false;
  }
  return out;
}

// An indented line too long for the terminal: an item of a list ("  csv   one row per
// ..."), its text wrapped under its own first word after the term when two or more
// blanks stand between them, else four columns in.
std::string WrapItem(std::string_view line) {
  const std::size_t lead = line.find_first_not_of(' ');
  const std::size_t term_end = line.find(' ', lead);
  const std::size_t text = term_end == std::string_view::npos ? std::string_view::npos
                                                               : line.find_first_not_of(' ', term_end);
  if (text != std::string_view::npos && text - term_end >= 2 && text < kWidth / 2) {
    return std::string(line.substr(0, text)) + WrapWords(line.substr(text), text, text);
  }
  return std::string(lead, ' ') + WrapWords(line.substr(lead), lead, lead + 4);
}

// A synopsis laid into lines as WrapWords does, an option in brackets ("[--encoding ENC]")
// kept whole on one line.
std::string WrapSynopsis(std::string_view synopsis, std::size_t first, std::size_t indent) {
  std::vector<std::string> groups;
  int depth = 0;
  for (const char c : synopsis) {
    if (c == ' ' && depth == 0) {
      groups.emplace_back();
      continue;
    }
    if (groups.empty()) groups.emplace_back();
    if (c == '[') ++depth;
    if (c == ']' && depth > 0) --depth;
    groups.back() += c == ' ' ? '\x1F' : c;  // a blank inside brackets holds its group together
  }
  std::string joined;
  for (const auto& g : groups) joined += (joined.empty() ? "" : " ") + g;
  std::string out = WrapWords(joined, first, indent);
  std::replace(out.begin(), out.end(), '\x1F', ' ');
  return out;
}

// A help text made to fit the terminal: the lines of a paragraph (lines that do not
// begin with a blank) are joined and wrapped again; an indented line (an item of a list)
// stays a line of its own and wraps under itself.
std::string Reflow(std::string_view text) {
  std::string out, paragraph;
  const auto flush = [&] {
    if (paragraph.empty()) return;
    out += WrapWords(paragraph, 0, 0) + "\n";
    paragraph.clear();
  };
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) {
      flush();
      out += "\n";
    } else if (line.front() == ' ') {
      flush();
      out += line.size() <= kWidth ? std::string(line) + "\n" : WrapItem(line) + "\n";
    } else {
      paragraph += (paragraph.empty() ? "" : " ") + std::string(line);
    }
  }
  flush();
  return out;
}

bool Takes(const CommandRow& command, const OptionRow& option) {
  if (option.global) return true;
  for (const auto name : command.options) {
    if (name == option.name) return true;
  }
  return false;
}

}  // namespace

std::string_view ToolArguments::command_name() const { return command ? command->name : std::string_view(); }

// Command names must match whole and in case, unlike long options, which getopt_long lets be
// shortened. The pointer leads into the command table and is kept in ToolArguments.
const CommandRow* FindCommand(std::string_view name) {
  for (const auto& command : Commands()) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

std::optional<ToolArguments> ParseArguments(std::span<const std::string> args, std::string& error) {
  // getopt_long wants a writable argv of its own, the program name first.
  std::vector<std::string> words = {"archery-tool"};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  // ":" first: a missing value gives ':' rather than '?'; "-": operands come back in
  // their place (code 1), so POSIXLY_CORRECT cannot change how a line is read.
  std::string short_options = "-:";
  std::vector<option> long_options;
  const auto options = Options();
  for (std::size_t i = 0; i < options.size(); ++i) {
    const bool value = !options[i].value_name.empty();
    long_options.push_back({options[i].name.data(), value ? required_argument : no_argument, nullptr,
                            kFirstLongCode + static_cast<int>(i)});
    if (options[i].short_name) {
      short_options += options[i].short_name;
      if (value) short_options += ':';
    }
  }
  long_options.push_back({nullptr, 0, nullptr, 0});

  ToolArguments parsed;
  std::vector<std::string> operands;
  std::vector<const OptionRow*> given;
  opterr = 0;  // the messages are ours
  optind = 0;  // 0: glibc starts afresh, as every parse must
  const int argc = static_cast<int>(words.size());
  for (int code; (code = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(), nullptr)) != -1;) {
    if (code == kOperand) {
      operands.emplace_back(optarg);
      if (parsed.command == nullptr && operands.size() == 1) {
        parsed.command = FindCommand(operands[0]);
        if (parsed.command == nullptr) {
          error = "unknown command \"" + operands[0] + "\"" + UsageHint(parsed);
          return std::nullopt;
        }
      }
      continue;
    }
    if (code == '?' || code == ':') {
      error = Refusal(words[static_cast<std::size_t>(optind - 1)], code, optopt >= kFirstLongCode ? 0 : optopt) +
              UsageHint(parsed);
      return std::nullopt;
    }
    const OptionRow* option = nullptr;
    if (code >= kFirstLongCode) {
      option = &options[static_cast<std::size_t>(code - kFirstLongCode)];
    } else {
      for (const auto& o : options) {
        if (o.short_name == code) option = &o;
      }
    }
    if (option == nullptr) continue;
    if (!option->apply(parsed, optarg ? std::string_view(optarg) : std::string_view(), error)) {
      error += UsageHint(parsed);
      return std::nullopt;
    }
    given.push_back(option);
  }
  // What follows "--" is operands, whatever it looks like.
  for (int i = optind; i < argc; ++i) {
    operands.push_back(words[static_cast<std::size_t>(i)]);
    if (parsed.command == nullptr && operands.size() == 1) {
      parsed.command = FindCommand(operands[0]);
      if (parsed.command == nullptr) {
        error = "unknown command \"" + operands[0] + "\"" + UsageHint(parsed);
        return std::nullopt;
      }
    }
  }

  if (parsed.help || parsed.version) return parsed;
  if (parsed.command == nullptr) {
    error = "no command given" + UsageHint(parsed);
    return std::nullopt;
  }
  for (const OptionRow* option : given) {
    if (!Takes(*parsed.command, *option)) {
      error = "unknown option --" + std::string(option->name) + " for " + std::string(parsed.command->name) +
              UsageHint(parsed);
      return std::nullopt;
    }
  }
  if (parsed.command->file == FileOperand::kListLetters) {
    for (std::size_t i = 1; i < operands.size(); ++i) {
      std::string letters = operands[i];
      for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!participant::ListForLetters(letters)) {
        error = "\"" + operands[i] + "\" names no list; the lists are C, LL, LU, JL, JU, JB, ML, MU, MB, MH, AA, AC, AS" +
                UsageHint(parsed);
        return std::nullopt;
      }
      parsed.lists.push_back(letters);
    }
    if (parsed.lists.empty()) {
      error = std::string(parsed.command->name) + " needs the letters of a list (C, LL, ..., AS)" + UsageHint(parsed);
      return std::nullopt;
    }
    return parsed;
  }
  if (parsed.command->file == FileOperand::kFolders) {
    parsed.folders.assign(operands.begin() + 1, operands.end());
    if (parsed.folders.empty()) {
      error = std::string(parsed.command->name) + " needs the folders of the weeks, week 1 first" + UsageHint(parsed);
      return std::nullopt;
    }
    return parsed;
  }
  const std::size_t files = operands.size() - 1;
  if (files > (parsed.command->file == FileOperand::kNone ? 0u : 1u)) {
    error = "unexpected argument \"" + operands[parsed.command->file == FileOperand::kNone ? 1 : 2] + "\"" +
            UsageHint(parsed);
    return std::nullopt;
  }
  if (files == 0 && parsed.command->file == FileOperand::kRequired) {
    error = std::string(parsed.command->name) + " needs the CSV file to read (\"-\" for the standard input)" +
            UsageHint(parsed);
    return std::nullopt;
  }
  if (files == 1) {
    parsed.file = operands[1];
    parsed.file_given = true;
  }
  return parsed;
}

std::string VersionText() { return std::string("archery-tool ") + kArcheryVersion; }

std::string HelpText(const CommandRow* command) {
  if (command != nullptr) {
    const std::string usage = "usage: archery-tool [-C DIR] [-q] ";
    std::string text = usage + WrapSynopsis(command->synopsis, usage.size(), usage.size()) + "\n\n" +
                       Reflow(command->help);
    std::string lines;
    for (const auto name : command->options) {
      if (const OptionRow* option = FindOption(name)) lines += OptionLine(*option);
    }
    if (!lines.empty()) text += "\nOptions:\n" + lines;
    text += "  -C DIR, -q, -h, -V    as for every command (archery-tool --help)\n";
    if (command->lists_columns) text += "\n" + std::string(ColumnsHelp());
    text += "\n" + Reflow(kCommonExitStatus);
    return text;
  }
  std::string text =
      "usage: archery-tool [-C DIR] [-q] COMMAND [options] [FILE]\n"
      "       archery-tool --help | --version\n\n" +
      Reflow("Works on the club's participant fileblock Arch (Arch.DAT, Arch.IX, and Arch.DIA in "
             "Save mode) in the current directory, or in DIR with -C DIR; file names are then taken "
             "from DIR too. A FILE of \"-\" is the standard input (import, remove) or the standard "
             "output (export), and so is -o - (results, print).\n") +
      "\nCommands:\n";
  for (const auto& c : Commands()) text += "  " + WrapSynopsis(c.synopsis, 2, 6) + "\n";
  text += "\nOptions of every command:\n";
  for (const auto& option : Options()) {
    if (option.global) text += OptionLine(option);
  }
  text += "  --                    ends the options: what follows is a command or a FILE\n\n";
  text += Reflow(
      "'archery-tool COMMAND --help' tells more about each command and its exit status. "
      "While it works on the fileblock the tool holds a lock on Arch.DAT; it refuses to "
      "start while another program (the club program or another archery-tool) holds it.\n\n"
      "Exit status: 0 done; 1 done with findings (rows refused, problems found by check); "
      "2 could not run (a usage error, a file, the lock, a store failure); 128 + N stopped "
      "by signal N after closing the fileblock properly (130 Ctrl-C, 143 SIGTERM).\n");
  return text;
}

}  // namespace tool
