// The manual pages against the program: archery-tool(1) documents every command and
// every option of the command table (tool/command_table.cpp), each command with the
// options it takes, each option with the commands that take it, so that the page and
// --help cannot drift apart; archery(1) tells what the program's --help tells of F8.
// The pages are read as the build fills them in (build/man/).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "tool/command_line.h"
#include "tool/command_table.h"

namespace tool {
namespace {

std::string ManualPage(const std::string& name) {
  const char* dir = std::getenv("ARCHERY_BUILD_DIR");
  std::ifstream in(std::string(dir ? dir : ".") + "/man/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A line of the page as it reads: the font macros and escapes taken out, "\-" a "-".
std::string Plain(std::string line) {
  if (line.starts_with('.')) {
    const auto blank = line.find(' ');
    line = blank == std::string::npos ? "" : line.substr(blank + 1);
  }
  for (const std::string_view escape : {"\\fB", "\\fI", "\\fP", "\\fR", "\\&", "\\%"}) {
    for (std::size_t at; (at = line.find(escape)) != std::string::npos;) line.erase(at, escape.size());
  }
  for (std::size_t at; (at = line.find("\\-")) != std::string::npos;) line.replace(at, 2, "-");
  std::erase(line, '"');
  return line;
}

// The items (.TP) of one section: the tag line and the text after it, as plain text.
struct Item {
  std::string tag, text;
};
std::vector<Item> Items(const std::string& page, const std::string& section) {
  std::istringstream in(page);
  std::vector<Item> items;
  bool inside = false, tag_next = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(".SH")) {
      inside = line == ".SH " + section;
      continue;
    }
    if (!inside || line.starts_with(".\\\"")) continue;
    if (line == ".TP") {
      items.emplace_back();
      tag_next = true;
    } else if (tag_next) {
      items.back().tag = Plain(line);
      tag_next = false;
    } else if (!items.empty()) {
      items.back().text += Plain(line) + " ";
    }
  }
  return items;
}

// The options a text names: "--order", and "-o" where an option has that short name.
std::set<std::string> OptionsNamed(const std::string& text) {
  std::set<std::string> named;
  static const std::regex long_name("--([a-z0-9][a-z0-9-]*)"), short_name("(^|[\\s(\\[|,])-([A-Za-z])\\b");
  for (std::sregex_iterator m(text.begin(), text.end(), long_name), end; m != end; ++m) named.insert((*m)[1]);
  for (std::sregex_iterator m(text.begin(), text.end(), short_name), end; m != end; ++m) {
    for (const OptionRow& option : Options()) {
      if (option.short_name == (*m)[2].str()[0]) named.insert(std::string(option.name));
    }
  }
  return named;
}

std::string Listed(const std::set<std::string>& names) {
  std::string text;
  for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
  return "{" + text + "}";
}

TEST(ManualPage, DocumentsEveryCommandWithTheOptionsItTakesAndNoOther) {
  const std::string page = ManualPage("archery-tool.1");
  ASSERT_FALSE(page.empty()) << "no build/man/archery-tool.1";
  std::map<std::string, std::string> documented;  // command: its item's text
  for (const Item& item : Items(page, "COMMANDS")) {
    const std::string name = item.tag.substr(0, item.tag.find(' '));
    EXPECT_TRUE(documented.emplace(name, item.tag + " " + item.text).second) << name << " twice";
  }
  for (const CommandRow& command : Commands()) {
    const auto it = documented.find(std::string(command.name));
    if (it == documented.end()) {
      ADD_FAILURE() << "archery-tool(1) has no item for the command " << command.name;
      continue;
    }
    std::set<std::string> takes(command.options.begin(), command.options.end());
    std::set<std::string> named;
    for (const auto& option : OptionsNamed(it->second)) {
      if (!FindOption(option) || !FindOption(option)->global) named.insert(option);
    }
    EXPECT_EQ(named, takes) << "archery-tool(1), " << command.name << " names " << Listed(named) << " where it takes "
                            << Listed(takes);
    documented.erase(it);
  }
  for (const auto& [name, text] : documented) ADD_FAILURE() << "archery-tool(1) documents no command " << name;
}

TEST(ManualPage, DocumentsEveryOptionWithItsShortNameAndTheCommandsThatTakeIt) {
  const std::string page = ManualPage("archery-tool.1");
  std::set<std::string> documented;
  for (const Item& item : Items(page, "OPTIONS")) {
    const std::set<std::string> names = OptionsNamed(item.tag);
    if (names.empty()) continue;  // "--", the end of the options
    ASSERT_EQ(names.size(), 1u) << "one option an item: " << item.tag;
    const std::string name = *names.begin();
    const OptionRow* option = FindOption(name);
    if (option == nullptr) {
      ADD_FAILURE() << "archery-tool(1) documents an option the tool lacks: --" << name;
      continue;
    }
    documented.insert(name);
    if (option->short_name) {
      EXPECT_NE(item.tag.find(std::string("-") + option->short_name), std::string::npos) << item.tag;
    }
    // "(import, remove) ...": the commands that take it, none for the options of every command.
    std::set<std::string> said, want;
    if (item.text.starts_with('(')) {
      std::istringstream list(item.text.substr(1, item.text.find(')') - 1));
      for (std::string command; std::getline(list >> std::ws, command, ',');) said.insert(command);
    }
    for (const CommandRow& command : Commands()) {
      for (const auto taken : command.options) {
        if (taken == name && !option->global) want.insert(std::string(command.name));
      }
    }
    EXPECT_EQ(said, want) << "archery-tool(1), --" << name << ": " << item.text.substr(0, 60);
  }
  for (const OptionRow& option : Options()) {
    EXPECT_TRUE(documented.contains(std::string(option.name))) << "archery-tool(1) has no item for --" << option.name;
  }
}

TEST(ManualPage, AFileOfADashAndTheProgramsResultsPageAreDocumented) {
  const std::string tool = ManualPage("archery-tool.1");
  for (const char* text : {"is the standard input (import, remove) or the standard output (export), and so is",
                           "(results, print)"}) {
    EXPECT_NE(tool.find(text), std::string::npos) << text;
  }
  EXPECT_NE(HelpText(nullptr).find("and so is -o - (results, print)"), std::string::npos);
  const std::string program = ManualPage("archery.1");
  ASSERT_FALSE(program.empty());
  EXPECT_NE(program.find("results.html"), std::string::npos) << "archery(1) tells of F8's results page";
}

}  // namespace
}  // namespace tool
