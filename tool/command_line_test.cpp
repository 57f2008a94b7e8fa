#include "tool/command_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tool {
namespace {

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(ParseArguments, ReadsCommandsOptionsAndDirectoryInAnyPlace) {
  struct Case {
    std::string line;
    ToolArguments want;
  };
  auto make = [](Command c, auto&& edit) {
    ToolArguments a;
    a.command = c;
    edit(a);
    return a;
  };
  const auto none = [](ToolArguments&) {};
  const std::vector<Case> cases = {
      {"create", make(Command::kCreate, none)},
      {"create --force", make(Command::kCreate, [](auto& a) { a.force = true; })},
      {"-C club import in.csv", make(Command::kImport, [](auto& a) { a.directory = "club", a.file = "in.csv"; })},
      {"import in.csv --save-mode -C x", make(Command::kImport, [](auto& a) {
         a.file = "in.csv", a.save_mode = true, a.directory = "x";
       })},
      {"remove - --save-mode", make(Command::kRemove, [](auto& a) { a.file = "-", a.save_mode = true; })},
      {"export", make(Command::kExport, none)},
      {"export out.csv --order total", make(Command::kExport, [](auto& a) { a.file = "out.csv", a.order = 2; })},
      {"export --order=club", make(Command::kExport, [](auto& a) { a.order = 5; })},
      {"dump --index 3", make(Command::kDump, [](auto& a) { a.index = 3; })},
      {"dump --index=5", make(Command::kDump, [](auto& a) { a.index = 5; })},
      {"check", make(Command::kCheck, none)},
      {"stats", make(Command::kStats, none)},
      {"rebuild", make(Command::kRebuild, none)},
      {"club-name", make(Command::kClubName, none)},
      {"club-name QUINTE", make(Command::kClubName, [](auto& a) { a.club_name = "QUINTE", a.has_club_name = true; })},
      {"-C x club-name --clear", make(Command::kClubName, [](auto& a) { a.clear = true, a.directory = "x"; })},
      {"--help", make(Command::kNone, [](auto& a) { a.help = true; })},
      {"import --help", make(Command::kImport, [](auto& a) { a.help = true; })},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto words = Words(c.line);
    const auto got = ParseArguments(words, error);
    ASSERT_TRUE(got.has_value()) << c.line << ": " << error;
    EXPECT_EQ(got->command, c.want.command) << c.line;
    EXPECT_EQ(got->directory, c.want.directory) << c.line;
    EXPECT_EQ(got->file, c.want.file) << c.line;
    EXPECT_EQ(got->help, c.want.help) << c.line;
    EXPECT_EQ(got->force, c.want.force) << c.line;
    EXPECT_EQ(got->save_mode, c.want.save_mode) << c.line;
    EXPECT_EQ(got->order, c.want.order) << c.line;
    EXPECT_EQ(got->index, c.want.index) << c.line;
    EXPECT_EQ(got->club_name, c.want.club_name) << c.line;
    EXPECT_EQ(got->has_club_name, c.want.has_club_name) << c.line;
    EXPECT_EQ(got->clear, c.want.clear) << c.line;
  }
}

TEST(ParseArguments, UsageErrorsNameTheWordAndWhereHelpIs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no command given; see archery-tool --help"},
      {"frobnicate", "unknown command \"frobnicate\""},
      {"import", "import needs the CSV file to read; see archery-tool import --help"},
      {"import a.csv b.csv", "unexpected argument \"b.csv\""},
      {"create --save-mode", "unknown option --save-mode for create"},
      {"export --order size", "--order takes name, total, city, class or club, not \"size\""},
      {"dump --index 6", "--index takes a number from 1 to 5"},
      {"dump --index", "--index needs a value"},
      {"check -C", "-C needs a value"},
      {"create --force=yes", "--force takes no value"},
      {"--verbose", "unknown option --verbose; see archery-tool --help"},
      {"club-name A B", "unexpected argument \"B\"; see archery-tool club-name --help"},
      {"club-name A --clear", "club-name takes a NAME or --clear, not both"},
      {"club-name --clear=yes", "--clear takes no value"},
  };
  for (const auto& [line, message] : cases) {
    std::string error;
    const auto words = Words(line);
    EXPECT_FALSE(ParseArguments(words, error).has_value()) << line;
    EXPECT_NE(error.find(message), std::string::npos) << line << ": " << error;
  }
}

TEST(HelpText, EveryCommandHasItsUsageAndTheProgramListsThemAll) {
  const std::string program = HelpText(Command::kNone);
  for (Command c : {Command::kCreate, Command::kImport, Command::kRemove, Command::kExport,
                    Command::kCheck, Command::kDump, Command::kStats, Command::kRebuild,
                    Command::kClubName}) {
    const std::string text = HelpText(c);
    const std::string usage = "usage: archery-tool [-C DIR] " + std::string(CommandName(c));
    EXPECT_TRUE(text.starts_with(usage)) << text;
    EXPECT_NE(program.find("  " + std::string(CommandName(c))), std::string::npos) << CommandName(c);
  }
  EXPECT_NE(HelpText(Command::kImport).find("score1 score2 score3 score4"), std::string::npos);
}

}  // namespace
}  // namespace tool
