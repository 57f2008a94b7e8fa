/*
 * Checks that a line of arguments becomes the right ToolArguments or the right refusal, and that
 * the help texts agree with the command and option tables. A parse case is one line, split at
 * blanks, parsed, and compared with a default ToolArguments that the case itself edits. A refusal
 * is matched by a part of its message. The help tests walk Commands() and look options up with
 * FindOption(), so a new table row is checked without a new case here. No command function is run.
 */
#include "tool/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <sstream>

#include "tool/command_table.h"

namespace tool {
namespace {

// Splits at runs of blanks and knows no quoting, so a case cannot hold an empty word or a word
// with a blank in it. An empty line gives no words at all, which is how the "no command given"
// case is made.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// A help text with its line breaks and indents as single blanks, to find phrases in.
std::string Flat(const std::string& text) {
  std::string out;
  // The blank goes before every word but the first: "a\n  b" becomes "a b". A phrase is then found
  // wherever the help text happens to break its lines.
  for (const std::string& word : Words(text)) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(ParseArguments, ReadsCommandsOptionsAndOperandsInAnyOrder) {
  // command is "" where the line names none, as command_name() gives it. edit is a plain function
  // pointer, so the lambdas in the table must not capture anything.
  struct Case {
    std::string line;
    std::string command;
    void (*edit)(ToolArguments&);
  };
  // An edit sets just what the line should change. The fields left alone are compared as well, so
  // an option that also disturbs another compared field fails its case.
  const std::vector<Case> cases = {
      {"create", "create", [](ToolArguments&) {}},
      {"create --force", "create", [](ToolArguments& a) { a.force = true; }},
      {"-C club import in.csv", "import", [](ToolArguments& a) { a.directory = "club", a.file = "in.csv"; }},
      {"import in.csv --save-mode -C x", "import",
       [](ToolArguments& a) { a.file = "in.csv", a.save_mode = true, a.directory = "x"; }},
      {"-Cx -q import --skip-existing in.csv", "import",
       [](ToolArguments& a) { a.directory = "x", a.quiet = true, a.skip_existing = true, a.file = "in.csv"; }},
      {"import in.csv --delimiter=; --encoding cp1252", "import",
       [](ToolArguments& a) { a.file = "in.csv", a.delimiter = ';', a.encoding = TextEncoding::kCp1252; }},
      {"import in.csv --delimiter tab --encoding=Windows-1252", "import",
       [](ToolArguments& a) { a.file = "in.csv", a.delimiter = '\t', a.encoding = TextEncoding::kCp1252; }},
      {"import --sk --enc latin1 in.csv", "import",  // unambiguous abbreviations
       [](ToolArguments& a) { a.skip_existing = true, a.encoding = TextEncoding::kLatin1, a.file = "in.csv"; }},
      {"remove - --save-mode", "remove", [](ToolArguments& a) { a.file = "-", a.save_mode = true; }},
      {"import -- -odd.csv", "import", [](ToolArguments& a) { a.file = "-odd.csv"; }},
      {"-- export -q.csv", "export", [](ToolArguments& a) { a.file = "-q.csv"; }},
      {"export", "export", [](ToolArguments&) {}},
      {"export out.csv --order total --bom", "export",
       [](ToolArguments& a) { a.file = "out.csv", a.order = 2, a.bom = true; }},
      {"export --order=club --encoding cp437 --delimiter ,", "export",
       [](ToolArguments& a) { a.order = 5, a.encoding = TextEncoding::kCp437, a.delimiter = ','; }},
      {"dump --index 3", "dump", [](ToolArguments& a) { a.index = 3; }},
      {"dump --index=5", "dump", [](ToolArguments& a) { a.index = 5; }},
      {"check -q", "check", [](ToolArguments& a) { a.quiet = true; }},
      {"stats", "stats", [](ToolArguments&) {}},
      {"rebuild", "rebuild", [](ToolArguments&) {}},
      {"club-name", "club-name", [](ToolArguments&) {}},
      {"club-name QUINTE", "club-name", [](ToolArguments& a) { a.file = "QUINTE", a.file_given = true; }},
      {"-C x club-name --clear", "club-name", [](ToolArguments& a) { a.clear = true, a.directory = "x"; }},
      {"--help", "", [](ToolArguments& a) { a.help = true; }},
      {"-h import", "import", [](ToolArguments& a) { a.help = true; }},
      {"import --help", "import", [](ToolArguments& a) { a.help = true; }},
      {"--version", "", [](ToolArguments& a) { a.version = true; }},
      {"-V", "", [](ToolArguments& a) { a.version = true; }},
  };
  // The reading does not depend on the user's environment.
  setenv("POSIXLY_CORRECT", "1", 1);
  // With POSIXLY_CORRECT set, getopt_long left to itself stops at the first operand: in "import
  // in.csv --save-mode" the option would be left over as an operand. The cases pass only if the
  // parser sees to the free order itself.
  for (const auto& c : cases) {
    std::string error;
    const auto words = Words(c.line);
    const auto got = ParseArguments(words, error);
    // ASSERT and not EXPECT: got is dereferenced in the comparisons below, which must not run on
    // an empty optional.
    ASSERT_TRUE(got.has_value()) << c.line << ": " << error;
    ToolArguments want;
    c.edit(want);
    EXPECT_EQ(got->command_name(), c.command) << c.line;
    EXPECT_EQ(got->directory, want.directory) << c.line;
    EXPECT_EQ(got->file, want.file) << c.line;
    EXPECT_EQ(got->help, want.help) << c.line;
    EXPECT_EQ(got->version, want.version) << c.line;
    EXPECT_EQ(got->quiet, want.quiet) << c.line;
    EXPECT_EQ(got->force, want.force) << c.line;
    EXPECT_EQ(got->save_mode, want.save_mode) << c.line;
    EXPECT_EQ(got->skip_existing, want.skip_existing) << c.line;
    EXPECT_EQ(got->bom, want.bom) << c.line;
    EXPECT_EQ(got->order, want.order) << c.line;
    EXPECT_EQ(got->index, want.index) << c.line;
    EXPECT_EQ(got->delimiter, want.delimiter) << c.line;
    EXPECT_EQ(got->encoding, want.encoding) << c.line;
    // Most cases set only file, so file_given is derived from it: "import in.csv" expects true,
    // plain "export" expects false.
    EXPECT_EQ(got->file_given, want.file_given || !want.file.empty()) << c.line;
    EXPECT_EQ(got->clear, want.clear) << c.line;
  }
  // Takes the variable out again, so that the tests after this one in the same process run without
  // it.
  unsetenv("POSIXLY_CORRECT");
}

// Each message need only be contained in the error, so some cases give the whole text with its
// pointer to the help and others just the start. "--forc=yes" must be reported under the full name
// --force, not as it was typed.
TEST(ParseArguments, UsageErrorsNameTheWordAndWhereHelpIs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no command given; see archery-tool --help"},
      {"frobnicate", "unknown command \"frobnicate\"; see archery-tool --help"},
      {"import", "import needs the CSV file to read (\"-\" for the standard input); see archery-tool import --help"},
      {"import a.csv b.csv", "unexpected argument \"b.csv\"; see archery-tool import --help"},
      {"check extra", "unexpected argument \"extra\""},
      {"create --save-mode", "unknown option --save-mode for create; see archery-tool create --help"},
      {"export --skip-existing", "unknown option --skip-existing for export"},
      {"export --order size", "--order takes name, total, city, class, club or none, not \"size\""},
      {"dump --index 6", "--index takes a number from 1 to 5"},
      {"dump --index", "--index needs a value"},
      {"check -C", "-C needs a value"},
      {"create --force=yes", "--force takes no value"},
      {"create --forc=yes", "--force takes no value"},
      {"import x.csv --s", "option --s is ambiguous (--save-mode, --skip-existing, --spreadsheet-safe)"},
      {"--verbose", "unknown option --verbose; see archery-tool --help"},
      {"-x check", "unknown option -x"},
      {"import x.csv --delimiter |", "--delimiter takes \",\" (comma), \";\" (semicolon) or tab, not \"|\""},
      {"import x.csv --encoding ebcdic", "--encoding takes utf-8, cp1252, latin1 or cp437, not \"ebcdic\""},
      {"club-name A B", "unexpected argument \"B\"; see archery-tool club-name --help"},
      {"club-name --clear=yes", "--clear takes no value"},
      {"export --clear", "unknown option --clear for export"},
  };
  for (const auto& [line, message] : cases) {
    std::string error;
    const auto words = Words(line);
    EXPECT_FALSE(ParseArguments(words, error).has_value()) << line;
    EXPECT_NE(error.find(message), std::string::npos) << line << ": " << error;
  }
}

// The texts are compared with the tables, so a row whose synopsis does not begin with its name, or
// whose help lacks an "Exit status: 0 " passage, fails here.
TEST(HelpText, EveryCommandHasItsUsageOptionsAndExitStatusAndTheProgramListsThemAll) {
  const std::string program = HelpText(nullptr);
  EXPECT_TRUE(program.starts_with("usage: archery-tool [-C DIR] [-q] COMMAND [options] [FILE]\n")) << program;
  for (const char* global : {"-C, --directory DIR", "-q, --quiet", "-h, --help", "-V, --version", "  --  "}) {
    EXPECT_NE(program.find(global), std::string::npos) << global;
  }
  for (const CommandRow& c : Commands()) {
    const std::string text = HelpText(&c);
    EXPECT_TRUE(text.starts_with("usage: archery-tool [-C DIR] [-q] " + std::string(c.name))) << text;
    EXPECT_NE(text.find("Exit status: 0 "), std::string::npos) << c.name;
    EXPECT_NE(text.find("A usage error exits with 2."), std::string::npos) << c.name;
    EXPECT_NE(program.find("  " + std::string(c.name)), std::string::npos) << c.name;
    for (const auto option : c.options) {
      const OptionRow* row = FindOption(option);
      // ASSERT, because row is dereferenced next. It also catches a misspelt option name in a
      // command's list, which the compiler cannot see.
      ASSERT_NE(row, nullptr) << c.name << " names an option the table lacks: " << option;
      // Its line in the option list: "  --order KEY ..." or "  -o, --output FILE ...".
      const std::string title = "\n  " + (row->short_name ? std::string("-") + row->short_name + ", " : "") + "--" +
                                std::string(option);
      // The line break at the front of title ties the match to the start of a line, so an option
      // merely mentioned in the prose or the synopsis does not count as listed.
      EXPECT_NE(text.find(title), std::string::npos) << c.name << " --" << option;
    }
  }
  // Flattened first, because the phrases looked for may run over a line break in the wrapped text.
  const std::string import = Flat(HelpText(FindCommand("import")));
  EXPECT_NE(import.find("score1 ... score4 (Score 1 ... Score 4)"), std::string::npos) << import;
  EXPECT_NE(import.find("\"-\": the standard input"), std::string::npos);
  // What a crash in Save mode loses, and what a stop signal keeps.
  EXPECT_NE(import.find("a crash or a kill part-way loses the batch in flight (at most the 500 rows after the last "
                        "batch written), never a row before it"),
            std::string::npos) << import;
  EXPECT_NE(import.find("in Save mode the batch in hand is written as it stands"), std::string::npos) << import;
  EXPECT_NE(Flat(HelpText(FindCommand("remove"))).find("a crash part-way loses the deletes of the batch in flight"),
            std::string::npos);
  EXPECT_NE(Flat(HelpText(FindCommand("export"))).find("standard output when FILE is \"-\""), std::string::npos);
}

TEST(HelpText, NoLineIsWiderThanATerminalNorBreaksAnOptionOrAListItemOutOfLine) {
  std::vector<std::string> texts = {HelpText(nullptr)};
  for (const CommandRow& c : Commands()) texts.push_back(HelpText(&c));
  for (const auto& text : texts) {
    std::istringstream in(text);
    // Stays true up to the first empty line, that is, for the usage lines only; the prose below
    // may open a bracket on one line and close it on another.
    bool usage = true;
    for (std::string line; std::getline(in, line);) {
      // size() counts bytes, so a character outside ASCII in a help text takes up more than one of
      // the 80.
      EXPECT_LE(line.size(), 80u) << line;
      if (line.empty()) usage = false;
      // The synopsis breaks between options, never inside "[--encoding ENC]".
      if (usage) {
        // Equal counts mean that no bracket is left open at a line end. Nested ones such as
        // "[--format html|csv|text [--all-columns]]" have to stay on one line as a whole.
        EXPECT_EQ(std::count(line.begin(), line.end(), '['), std::count(line.begin(), line.end(), ']')) << line;
      }
    }
  }
  // An item of a list keeps its text in the column of the items beside it.
  const std::string results = HelpText(FindCommand("results"));
  for (const char* item : {"\n  html  one standalone web page", "\n  csv   one row per participant",
                           "\n        export (--bom", "\n  text  the tables"}) {
    EXPECT_NE(results.find(item), std::string::npos) << item << "\n" << results;
  }
  const std::string import = HelpText(FindCommand("import"));
  // Searched in the text as laid out, so the two options must also stand side by side on one line.
  EXPECT_NE(import.find("[--delimiter SEP] [--encoding ENC]"), std::string::npos) << import;
}

}  // namespace
}  // namespace tool
