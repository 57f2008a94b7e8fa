// The options and commands of archery-tool: add a command or an option here (see
// tool/command_line.h).
#include "tool/command_table.h"

#include <array>
#include <utility>
#include <vector>

#include "http/listen_address.h"
#include "tool/commands.h"

namespace tool {
namespace {

// The setters from here down to SetFlag share one signature, so that the rows of kOptions can hold
// them side by side. One that refuses returns false, puts its message into error and leaves the
// arguments as they were; one that accepts stores the value and returns true. A second call for
// the same field simply replaces the first value.
bool SetDirectory(ToolArguments& a, std::string_view value, std::string& error) {
  // An empty directory field already stands for the current directory, so an empty value, as from
  // an unset shell variable in -C "$DIR", could not be told from no -C at all. It is refused
  // rather than letting the command work in the wrong place.
  if (value.empty()) {
    error = "-C needs a directory";
    return false;
  }
  // The assignment copies the characters out of the view, so the arguments do not depend on the
  // words of the command line staying alive. The file system is not asked: a directory that does
  // not exist passes here.
  a.directory = value;
  return true;
}

// Turns the name of an order into the number of the index to follow. The comparison is exact, so
// "Total" or "tot" is refused although the long option name itself may be shortened.
bool SetOrder(ToolArguments& a, std::string_view value, std::string& error) {
  // The numbers are those dump --index uses: 1 Last Name, 2 Total Score, 3 City, 4 Class, 5 Home
  // Club. "--order total" thus stores 2. "none" stores 0, which is no index but the order of the
  // data file's slots. A changed number here would give export another order without any error.
  constexpr std::array<std::pair<std::string_view, int>, 6> kOrders = {
      {{"name", 1}, {"total", 2}, {"city", 3}, {"class", 4}, {"club", 5}, {"none", 0}}};
  for (const auto& [name, index] : kOrders) {
    if (value == name) {
      a.order = index;
      return true;
    }
  }
  // Reached only when no name matched. The names are written out again in this text, so a new
  // order needs a change here as well as in the table above; the parser's test compares this
  // message word for word.
  error = "--order takes name, total, city, class, club or none, not \"" + std::string(value) + "\"";
  return false;
}

// Takes exactly one digit from 1 to 5. Unlike SetOrder it has no 0, since dump lists an index and
// the slot order is not one.
bool SetIndex(ToolArguments& a, std::string_view value, std::string& error) {
  // The size is tested first, so value[0] is not read when the value is empty. It also refuses
  // "05", "+3" and "3 ", which a number parser might let through.
  if (value.size() != 1 || value[0] < '1' || value[0] > '5') {
    error = "--index takes a number from 1 to 5, not \"" + std::string(value) + "\"";
    return false;
  }
  // The digits follow one another in the character set, so '3' - '0' is 3; the check above keeps
  // the result within 1 to 5.
  a.index = value[0] - '0';
  return true;
}

// Stores one separator character. A field still 0 afterwards means that the option was not given,
// and import then looks for the separator in the header row, so no entry of the table may map to
// 0.
bool SetDelimiter(ToolArguments& a, std::string_view value, std::string& error) {
  // Words are offered beside the characters because a shell treats ";" as the end of a command
  // unless it is quoted, and a tab is hard to type. The last three entries are the word tab, a
  // backslash followed by the letter t (two characters, as a shell hands on '\t'), and a real tab
  // character.
  constexpr std::array<std::pair<std::string_view, char>, 7> kDelimiters = {{
      {",", ','}, {"comma", ','}, {";", ';'}, {"semicolon", ';'}, {"tab", '\t'}, {"\\t", '\t'}, {"\t", '\t'},
  }};
  // The whole value is compared, not its first character, so ",," and ";x" are refused rather than
  // cut down to one separator.
  for (const auto& [name, delimiter] : kDelimiters) {
    if (value == name) {
      a.delimiter = delimiter;
      return true;
    }
  }
  error = "--delimiter takes \",\" (comma), \";\" (semicolon) or tab, not \"" + std::string(value) + "\"";
  return false;
}

// Stores the file name for the commands that take -o. "-" is let through as it stands, since the
// field uses it for the standard output.
bool SetOutput(ToolArguments& a, std::string_view value, std::string& error) {
  // In the output field an empty text means the standard output. An empty name is refused here, so
  // that a script whose variable is unset gets an error and not the results on its terminal.
  if (value.empty()) {
    error = "-o needs a file name";
    return false;
  }
  a.output = value;
  return true;
}

// Checks the word but keeps it as text, so code that chooses by format compares with the same
// three spellings. A fourth format has to be added to this test, to the message, to the option's
// help and to the synopses of results and season.
bool SetFormat(ToolArguments& a, std::string_view value, std::string& error) {
  if (value != "html" && value != "csv" && value != "text") {
    error = "--format takes html, csv or text, not \"" + std::string(value) + "\"";
    return false;
  }
  a.format = value;
  return true;
}

// Any text is accepted, an empty one too, so there is no message to give and the error parameter
// has no name. Limits on a title are left to the commands that use it.
bool SetTitle(ToolArguments& a, std::string_view value, std::string&) {
  a.title = value;
  // The title field starts as "Results", so its text alone cannot show whether the user chose it:
  // "--title Results" looks just like no option. This flag keeps the two apart, for the commands
  // whose default is another title.
  a.title_given = true;
  return true;
}

// Only the name is stored; the rules file is neither opened nor read here, so a wrong path is not
// noticed at this point.
bool SetRules(ToolArguments& a, std::string_view value, std::string& error) {
  // An empty rules field is also what a command line without --rules leaves, so an empty value is
  // refused while the two can still be told apart.
  if (value.empty()) {
    error = "--rules needs a file name";
    return false;
  }
  a.rules = value;
  return true;
}

// The date is free text, shown as it is given, such as "18 October 2026"; no calendar check is
// made. date_given is set with it because the date field is empty by default, and an empty --date
// would otherwise look like none.
bool SetDate(ToolArguments& a, std::string_view value, std::string&) {
  a.date = value;
  a.date_given = true;
  return true;
}

// Leaves the reading of the name to ParseTextEncoding, which also takes other spellings than those
// in the message: "Windows-1252" gives the same encoding as cp1252.
bool SetEncoding(ToolArguments& a, std::string_view value, std::string& error) {
  // encoding is tested as an optional, and dereferenced only where it holds a value. Without the
  // option the field keeps its default, UTF-8.
  if (const auto encoding = ParseTextEncoding(value)) {
    a.encoding = *encoding;
    return true;
  }
  error = "--encoding takes utf-8, cp1252, latin1 or cp437, not \"" + std::string(value) + "\"";
  return false;
}

// Lets a malformed address fail as a usage error, before serve starts. No socket is opened here,
// so an address that is well formed but already taken still passes.
bool SetListen(ToolArguments& a, std::string_view value, std::string& error) {
  // The parsed address serves only as a yes or no and is dropped. What is kept is the text, so the
  // code that listens has to parse it again, with the same function if the two are to agree.
  if (!http::ParseListenAddress(value, error)) {
    // ParseListenAddress has put its reason into error; the option's name goes in front of it. The
    // sum is a new string, finished before it is assigned, so error may stand on both sides.
    error = "--listen: " + error;
    return false;
  }
  a.listen = value;
  return true;
}

// Reads a decimal number of one or more digits and accepts 1 to 64. Signs, blanks and letters are
// refused; leading zeros are not, so "08" gives 8.
bool SetThreads(ToolArguments& a, std::string_view value, std::string& error) {
  // Starting from 0 covers the empty value without a test of its own: the loop does not run, and 0
  // fails the range check below.
  int threads = 0;
  for (const char c : value) {
    // The bound is tested before the next digit is added, so the number cannot grow past 1000 * 10
    // + 9 = 10009 and a long row of digits cannot overflow the int. "99999" goes 9, 99, 999, 9999,
    // and at the fifth digit it is over 1000 and falls to 0. A character that is no digit takes
    // the same way: "12x" does not count as 12.
    if (c < '0' || c > '9' || threads > 1000) {
      threads = 0;
      break;
    }
    threads = threads * 10 + (c - '0');
  }
  // One check refuses all the bad cases: nothing given, a stray character or far too many digits
  // (all 0 by now), and numbers read properly but too large, such as 65 or 1000. The limits 1 and
  // 64 also stand in the message and in the option's help text.
  if (threads < 1 || threads > 64) {
    error = "--threads takes a number from 1 to 64, not \"" + std::string(value) + "\"";
    return false;
  }
  a.threads = threads;
  return true;
}

// The field is a template argument, so each flag gets a function of its own with the setters'
// common signature, and kOptions can point to it like to any other. It fits bool fields only. A
// new yes-or-no option needs a field and a row with SetFlag<&ToolArguments::field>, but no setter.
template <bool ToolArguments::*flag>
bool SetFlag(ToolArguments& a, std::string_view, std::string&) {
  // The value is not looked at; the rows using SetFlag are those with an empty value name. The
  // field can only become true here, so a flag given twice is the same as once, and an option that
  // is to turn something off needs another setter.
  a.*flag = true;
  return true;
}

// In each row: long name, single letter (0 for none), the value's name in the help ("" for a
// flag), help text, a bool and the setter. The bool is true in just the four rows that no command
// lists among its options: directory, quiet, help and version. The others are taken only where a
// row of kCommands names them, so "export --skip-existing" is refused. One row serves several
// commands, and its text must hold for all of them: --title belongs to results, season, shoot and
// serve. Limits in the texts, such as 1 to 64 threads, are copies of the setters' checks.
const std::vector<OptionRow> kOptions = {
    {"directory", 'C', "DIR", "work in DIR, as if started there (FILE names are taken from there too)", true,
     SetDirectory},
    {"quiet", 'q', "", "no summary line and no progress line; refusals and failures are still told", true,
     SetFlag<&ToolArguments::quiet>},
    {"help", 'h', "", "show this help and exit", true, SetFlag<&ToolArguments::help>},
    {"version", 'V', "", "show the version and exit", true, SetFlag<&ToolArguments::version>},
    {"force", 0, "", "erase an existing fileblock and start empty", false, SetFlag<&ToolArguments::force>},
    {"save-mode", 0, "",
     "journal the changes in Arch.DIA and write the rows in batches of up to 500, each whole or not at all: "
     "a crash or kill part-way loses at most the batch in flight",
     false, SetFlag<&ToolArguments::save_mode>},
    {"skip-existing", 0, "",
     "pass quietly over rows whose name is in the fileblock already (counted in the summary), "
     "so an interrupted import can be run again",
     false, SetFlag<&ToolArguments::skip_existing>},
    {"cut-long", 0, "",
     "cut a text cell longer than its field to the field, as the form keeps what it holds, and list each "
     "cut (without it such a row is left out)",
     false, SetFlag<&ToolArguments::cut_long>},
    {"delimiter", 0, "SEP",
     "the field separator: \",\" (or comma), \";\" (or semicolon) or tab (import: found in the header row "
     "when not given; export and results: \",\" when not given)",
     false, SetDelimiter},
    {"encoding", 0, "ENC",
     "the file's character set: utf-8 (the default), cp1252 (or windows-1252), latin1 (or iso-8859-1) or "
     "cp437",
     false, SetEncoding},
    {"bom", 0, "", "begin the file with the UTF-8 byte order mark some spreadsheets look for", false,
     SetFlag<&ToolArguments::bom>},
    {"spreadsheet-safe", 0, "",
     "write a cell beginning with =, +, -, @, a tab or a CR with an apostrophe before it, so that a "
     "spreadsheet shows it as text rather than run it as a formula (the file then no longer reads back "
     "as the same records)",
     false, SetFlag<&ToolArguments::spreadsheet_safe>},
    {"order", 0, "KEY",
     "the order of the rows: name (the default), total, city, class or club; none: as the data file holds them, "
     "read without the indexes",
     false, SetOrder},
    {"index", 0, "N", "the index to list: 1 Last Name (the default), 2 Total Score, 3 City, 4 Class, 5 Home Club",
     false, SetIndex},
    {"output", 'o', "FILE",
     "write to FILE (put in place only when whole) rather than the standard output (\"-\": the standard output)",
     false, SetOutput},
    {"format", 0, "FORMAT", "html (the default), csv or text", false, SetFormat},
    {"title", 0, "TEXT",
     "the title of the results (default the shoot's, set with 'shoot', else Results; season: Season standings)",
     false, SetTitle},
    {"rules", 0, "FILE", "the season's rules: par, handicap, the weeks that count, the teams", false, SetRules},
    {"date", 0, "DATE", "the date the results show (default the shoot's, set with 'shoot', else today's)", false,
     SetDate},
    {"all-columns", 0, "",
     "(with --format csv) every column of export, addresses and telephone numbers too: for the club's own "
     "use, not for publishing",
     false, SetFlag<&ToolArguments::all_columns>},
    {"utf8", 0, "", "write UTF-8 with LF line ends instead of code page 437 with CR LF", false,
     SetFlag<&ToolArguments::utf8>},
    {"clear", 0, "", "take the name (shoot: the title and date) out: the programs show their own texts again", false,
     SetFlag<&ToolArguments::clear>},
    {"threads", 0, "N",
     "sort the indexes on up to N threads at once (1 to 64; default: the processor cores the tool may run "
     "on); the files come out the same whatever N",
     false, SetThreads},
    {"listen", 0, "ADDRESS:PORT",
     "where serve listens: 127.0.0.1:8080 (the default) this machine only; 0.0.0.0:8080 every machine of "
     "its networks; [::]:8080 IPv6 too; port 0 a free one",
     false, SetListen},
};

// Kept once for the three commands whose rows set lists_columns: import, remove and export. By the
// rule stated in it, "Last Name", "last_name" and "LAST-NAME" are one name. It is plain text, not
// made from the code that reads the header row, so a column added or renamed there has to be
// changed here by hand. The HelpText test looks for the score line word for word.
constexpr std::string_view kColumns =
    "Columns: a header row names them, in any order. Case, blanks, \"_\" and \"-\" do\n"
    "not matter in a name, and the form's own prompts are names too:\n"
    "  last_name (Last Name)      first_name (First Name)    address\n"
    "  city                       province (Prov.)           postal_code (PostalCode)\n"
    "  telephone                  home_club (Home Club)      category (Gender)\n"
    "  class                      sponsored                  company\n"
    "  score1 ... score4 (Score 1 ... Score 4)\n"
    "  total (Total Score: written by export, ignored by import)\n"
    "Other columns (E-mail, Notes, ...) are left out.\n";

// A row holds the name, the synopsis, the help, the options, the operand kind and the function to
// run; import, remove and export add true for the column list. For "dump --index 3" the row's
// "index" admits the option, SetIndex stores 3, and DumpCommand is the function that gets the
// arguments. Option names are spelt as in kOptions, without dashes. club-name and stations take
// their word through the FILE operand, so it arrives in the file field. The help is wrapped by
// hand, and the tests look for some of its phrases, so rewording one can fail them.
const std::vector<CommandRow> kCommands = {
    {"create", "create [--force]",
     "Creates an empty participant fileblock Arch (Arch.DAT and Arch.IX).\n"
     "An existing fileblock is kept unless --force is given; --force erases it, and the\n"
     "save file Arch.SAV a rebuild may have left beside it, which would be older than the\n"
     "new data.\n\n"
     "Exit status: 0 made; 2 not made (a fileblock is there, the lock is held, a file error).\n",
     {"force"}, FileOperand::kNone, CreateCommand},
    {"import",
     "import FILE.csv [--save-mode] [--skip-existing] [--cut-long] [--delimiter SEP] [--encoding ENC] [--threads N]",
     "Adds one participant per row of FILE.csv (\"-\": the standard input), each as the\n"
     "participant form would store the same entries: names, city, province, club and\n"
     "company in capitals, letters only; postal code as A9A-9A9, telephone as 999-999-9999\n"
     "(all ten digits, or the seven of the number); category CADET, JUNIOR, LADIES or MEN;\n"
     "class BAREBOW, LIMITED, BOWHUNTER or UNLIMITED; sponsored Y or N; scores 0 to 500.\n"
     "Letters become capitals, and an accented letter without a capital in the club\n"
     "program's code page loses its accent (\"e\" with a circumflex becomes \"E\"). A no-break\n"
     "space is a blank. The total is not read: the import adds up the four scores.\n"
     "A missing column or an empty cell leaves the field as a new participant has it;\n"
     "first_name is required. A row with a bad entry, with a character the form cannot\n"
     "type (a line feed or another control character), with a text longer than its field\n"
     "(unless --cut-long), or with a name already in the fileblock, is reported with its\n"
     "line and column and not added; the other rows go on. A column no field takes\n"
     "(E-mail, Notes) is left out, and the import says so once; a field named twice, or a\n"
     "name close to a field's (\"Frist Name\", \"Phone\") stops the import before any row.\n\n"
     "The file is read as spreadsheets save it: fields separated by commas, semicolons or\n"
     "tabs (the header row tells which), CRLF or LF line ends, quoted fields, UTF-8 with or\n"
     "without a byte order mark, or Windows-1252, Latin-1 or code page 437 with --encoding.\n"
     "A file read as UTF-8 that holds bytes UTF-8 has no character for is of another\n"
     "encoding: the import names the first such line and stops before it changes anything\n"
     "(on the standard input, which is read once, the rows before that line are in).\n"
     "A row longer than 64 KiB is refused and the import goes on at the next line end.\n"
     "On a terminal a progress line shows the rows read, how far into the file it is and\n"
     "the rows per second.\n\n"
     "--save-mode journals the changes (Arch.DIA) and writes the rows in batches of up to\n"
     "500, each whole or not at all: a crash or a kill part-way loses the batch in flight\n"
     "(at most the 500 rows after the last batch written), never a row before it, and\n"
     "leaves no participant half added. Importing the same file again with --skip-existing\n"
     "adds the rows lost and passes over those already in. A batch whose writes fail is\n"
     "undone whole, its rows counted as refused, and the import stops there.\n\n"
     "Ctrl-C, SIGTERM or SIGHUP stop the import after the row in hand: the rows before it\n"
     "are in (in Save mode the batch in hand is written as it stands), the fileblock is\n"
     "closed as after any row, and the summary is shown. Running the import again with\n"
     "--skip-existing goes on where it stopped.\n\n"
     "Without --save-mode the rows go in as one load, far faster: the records as they come,\n"
     "the indexes at the end, sorted side by side on --threads N threads (default: the\n"
     "processor cores the tool may run on). A row whose name an earlier row of the file\n"
     "took is then found at the end and reported after the others, in line order.\n"
     "Killed or cut off part-way, such an import leaves the\n"
     "fileblock for 'archery-tool rebuild', which keeps every row stored; stopped by a\n"
     "full disk or another write error, it counts as added only the rows that reached\n"
     "the data file (those the rebuild finds) and names the line of the first that\n"
     "did not.\n\n"
     "Exit status: 0 every row added (or passed over by --skip-existing); 1 some rows\n"
     "refused; 2 the import could not run or stopped part-way (no usable header row, a\n"
     "file not UTF-8 without --encoding, a read error, a store failure); 128 + N stopped by\n"
     "signal N (130 Ctrl-C, 143 SIGTERM).\n",
     {"save-mode", "skip-existing", "cut-long", "delimiter", "encoding", "threads"}, FileOperand::kRequired, ImportCommand,
     true},
    {"remove", "remove FILE.csv [--save-mode] [--delimiter SEP] [--encoding ENC]",
     "Deletes the participants whose last_name and first_name match a row of FILE.csv\n"
     "(\"-\": the standard input; the other columns are not looked at). A row naming nobody\n"
     "is reported. Read as import reads; stopped by a signal as import is.\n"
     "--save-mode journals the changes and deletes in batches of up to 500 rows, each\n"
     "whole or not at all: a crash part-way loses the deletes of the batch in flight,\n"
     "never one before it, and leaves no participant half deleted.\n\n"
     "Exit status: 0 every row matched; 1 some did not; 2 the removal could not run or\n"
     "stopped part-way; 128 + N stopped by signal N.\n",
     {"save-mode", "delimiter", "encoding"}, FileOperand::kRequired, RemoveCommand, true},
    {"export", "export [FILE.csv] [--order KEY] [--bom] [--delimiter SEP] [--encoding ENC] [--spreadsheet-safe]",
     "Writes every participant as CSV (RFC 4180, CRLF line ends; UTF-8 unless --encoding\n"
     "says otherwise) to FILE.csv, or to the standard output when FILE is \"-\" or not given,\n"
     "in the order of the chosen index. The file holds every column above and total;\n"
     "importing it again gives the same records. A file is written under a temporary name\n"
     "of its own beside it (FILE.csv. and six letters) and renamed when complete, so a\n"
     "failed export leaves FILE.csv as it was; it keeps the permissions of the file it\n"
     "replaces. A symbolic link is written through (the link stays), a device, FIFO or\n"
     "socket straight into. In an encoding other than UTF-8 every participant it cannot\n"
     "hold is named (the first 20, then a count) and nothing is written. --order none\n"
     "writes the participants as the data file holds them, slot by slot, without the\n"
     "indexes: a backup that a damaged index cannot cut short.\n\n"
     "A cell beginning with =, +, -, @, a tab or a CR is written as it is, so that the file\n"
     "imports again to the same records; a spreadsheet that runs formulas in CSV would run\n"
     "such a cell. --spreadsheet-safe puts an apostrophe before each, which spreadsheets\n"
     "take for \"text\": for a file that goes only to a spreadsheet.\n\n"
     "Exit status: 0 written; 1 written, but not whole: an index named records that are\n"
     "not participants, or led to another number of participants than the data file\n"
     "holds (a damaged index: both numbers are told; see check); 2 not written; 128 + N\n"
     "stopped by signal N (nothing written to FILE.csv).\n",
     {"order", "bom", "delimiter", "encoding", "spreadsheet-safe"}, FileOperand::kOptional, ExportCommand, true},
    {"check", "check",
     "Verifies the fileblock: the store's own checks of its files and B-trees, and that\n"
     "every participant has exactly its five index entries, every entry points at a\n"
     "live participant, and every participant holds only values the form could store\n"
     "(category and class codes of their tables, texts as their pictures take them, scores\n"
     "0 to 500 adding up to the total). An Arch.SAV beside a fileblock that opens is a\n"
     "finding too: it is older than the data, and rebuild refuses while it is there. So\n"
     "are working files a stopped rebuild or import left (Arch~ + six letters + .IX or\n"
     ".SAV, and Arch~.SRT), each with its size: the next rebuild removes them.\n"
     "Like stats, dump, export, results and print it opens the files read-only and\n"
     "changes nothing: files that may be read but not written serve as well.\n\n"
     "Exit status: 0 clean; 1 findings (listed); 2 cannot be opened.\n",
     {}, FileOperand::kNone, CheckCommand},
    {"dump", "dump [--index N]",
     "Lists the entries of index N (1 Last Name, 2 Total Score, 3 City, 4 Class,\n"
     "5 Home Club; default 1) in their order, with the record each points at.\n\n"
     "Exit status: 0 listed; 2 the fileblock cannot be opened or read.\n",
     {"index"}, FileOperand::kNone, DumpCommand},
    {"stats", "stats",
     "Shows the number of participants and deleted slots, for each index its entries,\n"
     "depth and pages in use and free, and the sizes of the files, working files a\n"
     "stopped rebuild or import left among them.\n\n"
     "Exit status: 0 shown; 2 the fileblock cannot be opened.\n",
     {}, FileOperand::kNone, StatsCommand},
    {"rebuild", "rebuild [--threads N]",
     "Rebuilds the fileblock from its data records, as the club program's F10 does: a\n"
     "fresh data file without deleted slots and all five indexes built anew. A record\n"
     "whose name repeats another's is dropped and written to Arch.MSG. Works also when\n"
     "the fileblock cannot be opened, and from Arch.SAV after an interrupted rebuild.\n"
     "A signal stops it at the next record; Arch.SAV keeps every record and the next\n"
     "rebuild starts again from it, removing the working files the stopped one left (their\n"
     "room counts as free). It refuses to start, changing nothing, when the disk\n"
     "lacks room for the new files (it tells the space needed and free), when an Arch.SAV\n"
     "lies beside a fileblock that was closed properly (older than the data), or when\n"
     "Arch.MSG is a symbolic link. The new files keep the permissions (as root also the\n"
     "owner) of the files they replace; linked Arch.DAT and Arch.IX are written through.\n"
     "The keys of indexes built together are sorted side by side on --threads N threads\n"
     "(default: the processor cores the tool may run on).\n\n"
     "Exit status: 0 rebuilt; 2 refused, failed or stopped (Arch.SAV keeps the records).\n",
     {"threads"}, FileOperand::kNone, RebuildCommand},
    {"results",
     "results [-o FILE] [--format html|csv|text [--all-columns]] [--title TEXT] [--date DATE] [--bom] "
     "[--delimiter SEP] [--encoding ENC] [--spreadsheet-safe]",
     "Writes the results for publication to FILE or to the standard output: every\n"
     "category and class with a participant whose total is above 0, in the order Cadet,\n"
     "Junior, Ladies, Men and within each Barebow, Limited, Bowhunter, Unlimited, one\n"
     "ranked table each (place, name, club, the four scores, total; highest total\n"
     "first, equal totals share a place and stand in name order).\n"
     "  html  one standalone web page (default): the club's name (from club.conf\n"
     "        beside the club's files, where it is set), title and date at the top,\n"
     "        links to every table, a chart of each table's totals; fit for phones\n"
     "        and for printing, every table on a page of its own\n"
     "  csv   one row per participant: category, class, place, last_name, first_name,\n"
     "        home_club, score1 to score4, total, written as\n"
     "        export (--bom, --delimiter, --encoding, --spreadsheet-safe as there)\n"
     "  text  the tables as plain text, for e-mail\n"
     "--title sets the title and --date the date shown; without them the shoot's title\n"
     "and date in club.conf count (archery-tool shoot sets them), else \"Results\" and\n"
     "today's date.\n"
     "Every form carries only what a published result needs: no addresses, no\n"
     "telephone numbers. --all-columns (with --format csv) gives every column of export\n"
     "instead, addresses and telephone numbers too: for the club's own use, not to be\n"
     "published.\n\n"
     "Exit status: 0 written, 1 written but something left out: participants (each\n"
     "named on the error output), or a club name club.conf cannot give (one club-name\n"
     "would refuse; the results then have no club line); 2 could not run (nothing\n"
     "written).\n",
     {"output", "format", "title", "date", "bom", "delimiter", "encoding", "spreadsheet-safe", "all-columns"},
     FileOperand::kNone, ResultsCommand},
    {"season", "season --rules FILE [--format html|csv|text] [-o FILE] [--title TEXT] WEEK_DIR...",
     "Writes the standings of a league season to FILE or to the standard output: each\n"
     "WEEK_DIR is the club folder of one weekly shoot, week 1 first. The weeks' files are\n"
     "read as they stand and nothing in them changes.\n\n"
     "The rules file (UTF-8) holds lines KEY = VALUE; \"#\" starts a comment line:\n"
     "  par = 300           the score the handicap is measured against (0 to 2000)\n"
     "  handicap = 80       percent of (par - average) given as handicap; 0 none\n"
     "  average_of = 3      the average is of the archer's last N weeks shot\n"
     "  handicap_from = 2   the first week with a handicap (earlier weeks: 0)\n"
     "  count_best = 0      the best N net scores of the season count; 0 all\n"
     "  team_counts = 2     a team's week adds its best N members' net scores\n"
     "  team Red Hawks = SMITH, JOHN; JONES, ANN   a team, members LAST, FIRST\n"
     "The values shown are the defaults. A wrong key or value is refused with its line.\n\n"
     "The rules, exactly:\n"
     "  - An archer is the same archer in every week whose participant has the same\n"
     "    name key (the first 20 characters of the last name and the first 10 of the\n"
     "    first name). An archer shot a week when that week has their participant\n"
     "    with a total above 0; the gross score is that total.\n"
     "  - Handicap for week w: 0 before handicap_from; otherwise\n"
     "    floor((par - A) x handicap / 100), not below 0, where A is the mean of the\n"
     "    archer's gross scores in their last average_of weeks shot before w (fewer\n"
     "    when fewer exist; none: handicap 0).\n"
     "  - Net = gross + handicap. The season total is the sum of the archer's best\n"
     "    count_best net scores (all when 0); weeks not shot count nothing.\n"
     "  - Standings per category and class (the archer's latest week shot decides),\n"
     "    highest season total first, equal totals sharing a place (1, 2, 2, 4) in\n"
     "    name order; beside each archer each week's gross, handicap and net, the\n"
     "    season total and the weeks shot.\n"
     "  - A team's week score is the sum of its best team_counts members' net scores\n"
     "    that week (fewer when fewer shot); its season total the sum over the weeks;\n"
     "    teams ranked the same way. A member who never shot is listed with the\n"
     "    team; a member whose name is in no week is a warning.\n\n"
     "  html  one standalone web page (default), of the results page's kind: the\n"
     "        club's name (from club.conf in the last week's folder), title, a\n"
     "        contents line; fit for phones and for printing (landscape, every\n"
     "        table on a page of its own)\n"
     "  csv   one row per archer (category, class, place, name, club, team, total,\n"
     "        weeks_shot, each week's gross, handicap and net), then one per team\n"
     "  text  the tables as plain text, for e-mail\n"
     "The page, the CSV and the text carry names, clubs and scores, nothing else of a\n"
     "participant (no addresses, no telephone numbers).\n\n"
     "A week folder that cannot be read, a fileblock that does not open as it stands\n"
     "(none there, not closed properly, Save-mode changes not finished), or one in use\n"
     "by the club program or another archery-tool is named in the refusal; so is a\n"
     "folder given twice (also through another path or a link). -C DIR: the folders\n"
     "and the files are taken from DIR.\n\n"
     "Exit status: 0 written; 1 written, with warnings (a team member in no week,\n"
     "participants left out; each told on the error output); 2 refused or could not\n"
     "run (nothing written).\n",
     {"rules", "output", "format", "title"}, FileOperand::kFolders, SeasonCommand},
    {"print", "print LETTERS... [-o FILE] [--utf8]",
     "Prints the club program's F8 lists, byte for byte as the program prints them to\n"
     "PRN (code page 437, CR LF line ends), to FILE or to the standard output, e.g.\n"
     "'archery-tool print ML | lp'. LETTERS are the keys of the print menu:\n"
     "  C cadets; LL LU ladies limited, unlimited; JL JU JB juniors limited,\n"
     "  unlimited, barebow; ML MU MB MH men limited, unlimited, barebow, bowhunter;\n"
     "  AA labels of non-members; AC labels of members; AS score sheet.\n"
     "Several lists follow one another, as successive prints do in PRN.\n"
     "--utf8 writes UTF-8 with LF line ends instead.\n\n"
     "Exit status: 0 printed, 1 no participants (nothing printed) or entries left out,\n"
     "2 could not run.\n",
     {"output", "utf8"}, FileOperand::kListLetters, PrintCommand},
    {"club-name", "club-name [NAME | --clear]",
     "Sets the club's name, which the club program shows on its header line (in place\n"
     "of \"Your club name goes here\") and its title (in place of \"Your Club Name\"), and\n"
     "the results page at its top: at most 33 characters, each one the screen can show (letters with accents too). It\n"
     "is kept in club.conf beside the club's files, in its line \"name = NAME\" (UTF-8);\n"
     "the file's other lines are kept. Without NAME it shows the name set; --clear\n"
     "takes it out. The program takes it at its next start. Every program reads the name\n"
     "as this command does; a club.conf that is not a regular file (a FIFO, a device,\n"
     "a folder) is refused at once.\n\n"
     "Exit status: 0 set, shown or taken out; 2 refused (a name the screen cannot show,\n"
     "a club.conf that cannot be read or written; the file is then as it was).\n",
     {"clear"}, FileOperand::kOptional, ClubNameCommand},
    {"stations", "stations [shared | single]",
     "Sets how the club's stations work on its files: 'shared' lets several stations\n"
     "(the club program in several terminals, or on several PCs over a shared folder,\n"
     "and archery-tool beside them) work at once, each change under a lock of the whole\n"
     "fileblock; 'single' (the default) lets one program at a time have the files. Kept in\n"
     "club.conf beside the club's files (line \"stations = shared\"), so that every station\n"
     "agrees; without an operand it shows the setting. Switching is refused while any\n"
     "program has the files open.\n\n"
     "Exit status: 0 set or shown; 2 refused (programs running, a club.conf that cannot\n"
     "be read or written, an operand other than shared or single).\n",
     {}, FileOperand::kOptional, StationsCommand},
    {"shoot", "shoot [--title TEXT] [--date DATE] | shoot --clear",
     "Sets the shoot's title and date, which the results show at their top, whether\n"
     "written by the club program's F8 R, by 'results' or by 'serve': e.g.\n"
     "'archery-tool shoot --title \"Autumn Shoot\" --date \"18 October 2026\"'. Each is\n"
     "UTF-8 text of at most 80 characters, kept in club.conf beside the club's files\n"
     "(lines \"title = ...\" and \"date = ...\", next to the club's name); the file's other\n"
     "lines are kept. Without options it shows them; --clear takes both out, and the\n"
     "results say \"Results\" and the day's date again.\n\n"
     "Exit status: 0 set, shown or taken out; 2 refused (an empty text, a control\n"
     "character, too long, a club.conf that cannot be read or written; the file is then\n"
     "as it was).\n",
     {"title", "date", "clear"}, FileOperand::kNone, ShootCommand},
    {"serve", "serve [--listen ADDRESS:PORT] [--title TEXT] [--date DATE]",
     "Shows the results live over HTTP while the shoot goes on, to browsers on this\n"
     "machine, a TV in the club house or phones on the club's network:\n"
     "  /             the results page, which takes in each change within seconds\n"
     "                without a reload, keeping the reader's place\n"
     "  /board        a scoreboard for a big screen: a table at a time in large type,\n"
     "                the leaders first, the next every few seconds\n"
     "  /results.txt  as 'results --format text' writes it\n"
     "  /results.csv  category, class, place, names, club, the scores and the total\n"
     "It listens on 127.0.0.1:8080, this machine only, unless --listen says otherwise;\n"
     "with --listen 0.0.0.0:8080 every machine of the club's network may connect, and\n"
     "anyone there can read the results (what the results show: names, clubs,\n"
     "categories, classes, scores and places; nothing else of the records). It tells\n"
     "the addresses to open and a line for each change of the results (-q: not those),\n"
     "and ends with Ctrl-C or SIGTERM.\n\n"
     "It reads the club's files when they have changed, holding the club lock while it\n"
     "reads and never between. It refuses to start while the club program or another\n"
     "archery-tool has them; while the program runs it keeps the results it has until\n"
     "the program ends (to show them live while scores are entered, the club must use\n"
     "shared stations). It answers GET and HEAD of the four paths alone, to at most 512\n"
     "connections at a time, each request within 10 seconds and 32 KiB.\n\n"
     "Exit status: 0 never: it runs until a signal ends it, with 128 + N for signal N\n"
     "(130 Ctrl-C, 143 SIGTERM); 2 could not start (the files in use or not readable, the\n"
     "address taken or not one of this machine's).\n",
     {"listen", "title", "date"}, FileOperand::kNone, ServeCommand},
};

}  // namespace

// The part of the exit status that is the same for every command, kept out of the rows, which tell
// only their own codes. The HelpText test expects its first sentence in each command's help. A
// const at namespace scope is local to its file unless an extern declaration comes before it, so
// other files can use this one only through such a declaration.
const std::string_view kCommonExitStatus =
    "A usage error exits with 2. So does any command whose standard output cannot be\n"
    "written. Errors and refusals go to the standard error, the summary line to the\n"
    "standard output (to the standard error when the standard output carries the CSV of\n"
    "export).\n";

// The span points into kOptions, which is const and does not change after it is built, so the view
// and pointers to its rows hold for the rest of the run. The vector is filled during static
// initialization: code that runs before main in another source file may find it still empty.
std::span<const OptionRow> Options() { return kOptions; }

// Looks up a long name without its dashes, exactly as written in kOptions. Abbreviations are not
// resolved: "order" finds its row, while "ord" and "--order" give null.
const OptionRow* FindOption(std::string_view long_name) {
  // The reference matters: the address of option is returned, and with a copy it would point to a
  // local variable that is gone after the return. The search goes row by row, so if a name stood
  // twice the first row would win.
  for (const auto& option : kOptions) {
    if (option.name == long_name) return &option;
  }
  // Null is the answer for an unknown name, an empty one included, since no row has an empty name.
  // Callers must test for it before they use the row.
  return nullptr;
}

// Gives the rows in table order, so moving a row in kCommands moves the command in whatever is
// listed from here. As with Options(), pointers to the rows stay good while the program runs,
// which lets ToolArguments keep one as its command, and the span should not be asked for before
// main.
std::span<const CommandRow> Commands() { return kCommands; }

// Hands out a view of a string literal, which lives as long as the program, so the caller has
// nothing to copy or free. It is a function because kColumns itself, inside the unnamed namespace,
// cannot be reached from other source files.
std::string_view ColumnsHelp() { return kColumns; }

}  // namespace tool
