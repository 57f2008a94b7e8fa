#include "tool/command_line.h"

#include <array>
#include <cctype>
#include <utility>

#include "participant/printed_lists.h"

namespace tool {
namespace {

struct CommandInfo {
  Command command;
  std::string_view name;
  std::string_view usage;
  std::string_view text;
};

constexpr std::string_view kColumns =
    "Columns (a header row names them, in any order, in any case):\n"
    "  last_name first_name address city province postal_code telephone home_club\n"
    "  category class sponsored company score1 score2 score3 score4  (and total on export)\n";

const std::array<CommandInfo, 11> kCommands = {{
    {Command::kCreate, "create", "create [--force]",
     "Creates an empty participant fileblock Arch (Arch.DAT and Arch.IX).\n"
     "An existing fileblock is kept unless --force is given; --force erases it.\n"},
    {Command::kImport, "import", "import FILE.csv [--save-mode]",
     "Adds one participant per row of FILE.csv, each as the participant form would store\n"
     "the same entries: names, city, province, club and company in capitals, letters only;\n"
     "postal code as A9A-9A9, telephone as 999-999-9999 (all ten digits, or the seven of\n"
     "the number); category CADET, JUNIOR, LADIES or MEN; class BAREBOW, LIMITED,\n"
     "BOWHUNTER or UNLIMITED; sponsored Y or N; scores 0 to 500. A missing column or an\n"
     "empty cell leaves the field as a new participant has it; first_name is required.\n"
     "A row with a bad entry, or with a name already in the fileblock, is reported with\n"
     "its line and column and not added; the other rows go on.\n"
     "--save-mode journals every change (Arch.DIA), so that a stop part-way leaves every\n"
     "store operation whole.\n"
     "Exit status: 0 every row added, 1 some rows refused, 2 the import could not run.\n"},
    {Command::kRemove, "remove", "remove FILE.csv [--save-mode]",
     "Deletes the participants whose last_name and first_name match a row of FILE.csv\n"
     "(the other columns are not looked at). A row naming nobody is reported.\n"
     "Exit status: 0 every row matched, 1 some did not, 2 the removal could not run.\n"},
    {Command::kExport, "export", "export [FILE.csv] [--order name|total|city|class|club]",
     "Writes every participant as CSV (UTF-8, CRLF line ends) to FILE.csv or to the\n"
     "standard output, in the order of the chosen index (default name). The file holds\n"
     "every column above and total; importing it again gives the same records.\n"},
    {Command::kCheck, "check", "check",
     "Verifies the fileblock: the store's own checks of its files and B-trees, and that\n"
     "every participant has exactly its five index entries and every entry points at a\n"
     "live participant. Exit status: 0 clean, 1 findings (listed), 2 cannot be opened.\n"},
    {Command::kDump, "dump", "dump [--index N]",
     "Lists the entries of index N (1 Last Name, 2 Total Score, 3 City, 4 Class,\n"
     "5 Home Club; default 1) in their order, with the record each points at.\n"},
    {Command::kStats, "stats", "stats",
     "Shows the number of participants and deleted slots, for each index its entries,\n"
     "depth and pages in use and free, and the sizes of the files.\n"},
    {Command::kRebuild, "rebuild", "rebuild",
     "Rebuilds the fileblock from its data records, as the club program's F10 does: a\n"
     "fresh data file without deleted slots and all five indexes built anew. A record\n"
     "whose name repeats another's is dropped and written to Arch.MSG. Works also when\n"
     "the fileblock cannot be opened, and from Arch.SAV after an interrupted rebuild.\n"},
    {Command::kResults, "results", "results [-o FILE] [--format html|csv|text] [--title TEXT] [--date DATE]",
     "Writes the results for publication to FILE or to the standard output: every\n"
     "category and class with a participant whose total is above 0, in the order Cadet,\n"
     "Junior, Ladies, Men and within each Barebow, Limited, Bowhunter, Unlimited, one\n"
     "ranked table each (place, name, club, the four scores, total; highest total\n"
     "first, equal totals share a place and stand in name order).\n"
     "  html  one standalone web page (default): the club's name (from club.conf\n"
     "        beside the club's files, where it is set), title and date at the top,\n"
     "        links to every table, a chart of each table's totals; fit for phones\n"
     "        and for printing, every table on a page of its own\n"
     "  csv   one row per participant: category, class, place and the columns of export\n"
     "  text  the tables as plain text, for e-mail\n"
     "--title sets the title (default Results), --date the date shown (default today).\n"
     "Exit status: 0 written, 1 written but some participants left out (each named on\n"
     "the error output), 2 could not run (nothing written).\n"},
    {Command::kPrint, "print", "print LETTERS... [-o FILE] [--utf8]",
     "Prints the club program's F8 lists, byte for byte as the program prints them to\n"
     "PRN (code page 437, CR LF line ends), to FILE or to the standard output, e.g.\n"
     "'archery-tool print ML | lp'. LETTERS are the keys of the print menu:\n"
     "  C cadets; LL LU ladies limited, unlimited; JL JU JB juniors limited,\n"
     "  unlimited, barebow; ML MU MB MH men limited, unlimited, barebow, bowhunter;\n"
     "  AA labels of non-members; AC labels of members; AS score sheet.\n"
     "Several lists follow one another, as successive prints do in PRN.\n"
     "--utf8 writes UTF-8 with LF line ends instead.\n"
     "Exit status: 0 printed, 1 no participants (nothing printed) or entries left out,\n"
     "2 could not run.\n"},
    {Command::kClubName, "club-name", "club-name [NAME | --clear]",
     "Sets the club's name, which the club program shows on its header line and its\n"
     "title instead of \"Your club name goes here\": at most 33 characters, each one\n"
     "the screen can show (letters with accents too). It is kept in club.conf\n"
     "beside the club's files, one line \"name = NAME\" in UTF-8. Without NAME it\n"
     "shows the name set; --clear removes it. Takes effect at the program's next start.\n"},
}};

const CommandInfo* Find(std::string_view name) {
  for (const auto& info : kCommands) {
    if (info.name == name) return &info;
  }
  return nullptr;
}

const CommandInfo* Find(Command command) {
  for (const auto& info : kCommands) {
    if (info.command == command) return &info;
  }
  return nullptr;
}

std::optional<int> OrderIndex(std::string_view word) {
  constexpr std::array<std::pair<std::string_view, int>, 5> kOrders = {
      {{"name", 1}, {"total", 2}, {"city", 3}, {"class", 4}, {"club", 5}}};
  for (const auto& [name, index] : kOrders) {
    if (word == name) return index;
  }
  return std::nullopt;
}

bool Takes(Command command, std::string_view option) {
  switch (command) {
    case Command::kCreate: return option == "--force";
    case Command::kImport:
    case Command::kRemove: return option == "--save-mode";
    case Command::kExport: return option == "--order";
    case Command::kDump: return option == "--index";
    case Command::kResults: return option == "-o" || option == "--format" || option == "--title" || option == "--date";
    case Command::kPrint: return option == "-o" || option == "--utf8";
    case Command::kClubName: return option == "--clear";
    default: return false;
  }
}

}  // namespace

std::string_view CommandName(Command command) {
  const CommandInfo* info = Find(command);
  return info ? info->name : "archery-tool";
}

std::string HelpText(Command command) {
  if (const CommandInfo* info = Find(command)) {
    std::string text = "usage: archery-tool [-C DIR] " + std::string(info->usage) + "\n\n" +
                       std::string(info->text);
    if (command == Command::kImport || command == Command::kExport) text += "\n" + std::string(kColumns);
    return text;
  }
  std::string text =
      "usage: archery-tool [-C DIR] COMMAND [options]\n\n"
      "Works on the participant fileblock Arch in the current directory, or in DIR\n"
      "(-C DIR: as if started in DIR; file names are taken from there too).\n\n"
      "Commands:\n";
  for (const auto& info : kCommands) text += "  " + std::string(info.usage) + "\n";
  text +=
      "\n'archery-tool COMMAND --help' tells more about each command.\n"
      "While it works on the fileblock the tool holds a lock on Arch.DAT; it refuses to\n"
      "start while another program (the club program or another archery-tool) holds it.\n";
  return text;
}

std::optional<ToolArguments> ParseArguments(std::span<const std::string> args, std::string& error) {
  ToolArguments parsed;
  bool have_file = false;
  const auto usage_hint = [&parsed] {
    return parsed.command == Command::kNone
               ? std::string("; see archery-tool --help")
               : "; see archery-tool " + std::string(CommandName(parsed.command)) + " --help";
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string word = args[i];
    std::string value;
    bool has_value = false;
    if (word.starts_with("--") && word.find('=') != std::string::npos) {
      value = word.substr(word.find('=') + 1);
      word = word.substr(0, word.find('='));
      has_value = true;
    }
    const auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        error = word + " needs a value" + usage_hint();
        return false;
      }
      value = args[++i];
      return true;
    };
    if (word == "--help" || word == "-h") {
      parsed.help = true;
    } else if (word == "-C") {
      if (!take_value()) return std::nullopt;
      if (value.empty()) {
        error = "-C needs a directory" + usage_hint();
        return std::nullopt;
      }
      parsed.directory = value;
    } else if (word.starts_with("-") && word != "-") {
      if (parsed.command == Command::kNone || !Takes(parsed.command, word)) {
        error = "unknown option " + word +
                (parsed.command == Command::kNone ? std::string()
                                                  : " for " + std::string(CommandName(parsed.command))) +
                usage_hint();
        return std::nullopt;
      }
      if (word == "--force") {
        parsed.force = true;
      } else if (word == "--clear") {
        parsed.clear = true;
      } else if (word == "--save-mode") {
        parsed.save_mode = true;
      } else if (word == "--order") {
        if (!take_value()) return std::nullopt;
        const auto order = OrderIndex(value);
        if (!order) {
          error = "--order takes name, total, city, class or club, not \"" + value + "\"";
          return std::nullopt;
        }
        parsed.order = *order;
      } else if (word == "--index") {
        if (!take_value()) return std::nullopt;
        if (value.size() != 1 || value[0] < '1' || value[0] > '5') {
          error = "--index takes a number from 1 to 5, not \"" + value + "\"";
          return std::nullopt;
        }
        parsed.index = value[0] - '0';
      } else if (word == "-o") {
        if (!take_value()) return std::nullopt;
        if (value.empty()) {
          error = "-o needs a file name" + usage_hint();
          return std::nullopt;
        }
        parsed.output = value;
      } else if (word == "--format") {
        if (!take_value()) return std::nullopt;
        if (value != "html" && value != "csv" && value != "text") {
          error = "--format takes html, csv or text, not \"" + value + "\"";
          return std::nullopt;
        }
        parsed.format = value;
      } else if (word == "--title" || word == "--date") {
        if (!take_value()) return std::nullopt;
        (word == "--title" ? parsed.title : parsed.date) = value;
      } else if (word == "--utf8") {
        parsed.utf8 = true;
      }
      if (has_value && (word == "--force" || word == "--save-mode" || word == "--utf8" || word == "--clear")) {
        error = word + " takes no value" + usage_hint();
        return std::nullopt;
      }
    } else if (parsed.command == Command::kNone) {
      const CommandInfo* info = Find(word);
      if (info == nullptr) {
        error = "unknown command \"" + word + "\"" + usage_hint();
        return std::nullopt;
      }
      parsed.command = info->command;
    } else if (parsed.command == Command::kClubName && !parsed.has_club_name) {
      parsed.club_name = word;
      parsed.has_club_name = true;
    } else if (parsed.command == Command::kPrint) {
      std::string letters = word;
      for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (!participant::ListForLetters(letters)) {
        error = "\"" + word + "\" names no list; the lists are C, LL, LU, JL, JU, JB, ML, MU, MB, MH, AA, AC, AS" +
                usage_hint();
        return std::nullopt;
      }
      parsed.lists.push_back(letters);
    } else if (!have_file && (parsed.command == Command::kImport ||
                              parsed.command == Command::kRemove ||
                              parsed.command == Command::kExport)) {
      parsed.file = word;
      have_file = true;
    } else {
      error = "unexpected argument \"" + word + "\"" + usage_hint();
      return std::nullopt;
    }
  }
  if (parsed.help) return parsed;
  if (parsed.command == Command::kNone) {
    error = "no command given" + usage_hint();
    return std::nullopt;
  }
  if (parsed.clear && parsed.has_club_name) {
    error = "club-name takes a NAME or --clear, not both" + usage_hint();
    return std::nullopt;
  }
  if (!have_file && (parsed.command == Command::kImport || parsed.command == Command::kRemove)) {
    error = std::string(CommandName(parsed.command)) + " needs the CSV file to read" + usage_hint();
    return std::nullopt;
  }
  if (parsed.command == Command::kPrint && parsed.lists.empty()) {
    error = "print needs the letters of a list (C, LL, ..., AS)" + usage_hint();
    return std::nullopt;
  }
  return parsed;
}

}  // namespace tool
