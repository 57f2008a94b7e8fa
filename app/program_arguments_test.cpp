/*
 * Checks the command line at two levels. The first tests call AnswerProgramArguments and
 * ProgramUsageText in this process, with string streams standing in for the two outputs, and
 * compare exit code, text and current directory. The later ones run the built binary through a
 * shell pipe, so that real exit codes, redirections and a failing output device are covered too.
 * Those need the binary in ARCHERY_BUILD_DIR, or in the current directory when that is unset.
 */
#include "app/program_arguments.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <archery_version.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace app {
namespace {

TEST(ProgramArguments, HelpAndVersionAnswerAndAnythingElseIsAUsageError) {
  // A code of nullopt means the program would start. out_starts is compared as a prefix and
  // err_has as a substring, so the usage rows pin down only the first line of a longer text.
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string out_starts, err_has;
  };
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--"}, std::nullopt, "", ""},
      {{"--help"}, 0, "usage: archery [[-C] FOLDER]\n", ""},
      {{"-h"}, 0, "usage: archery [[-C] FOLDER]\n", ""},
      {{"--version"}, 0, std::string("archery ") + kArcheryVersion + "\n", ""},
      {{"-V"}, 0, std::string("archery ") + kArcheryVersion + "\n", ""},
      // Long options shortened, as archery-tool takes them.
      {{"--he"}, 0, "usage: archery [[-C] FOLDER]\n", ""},
      {{"--vers"}, 0, std::string("archery ") + kArcheryVersion + "\n", ""},
      {{"--helper"}, 2, "", "archery: unknown option \"--helper\""},
      {{"/no/such/club"}, 2, "", "archery: cannot work in the folder \"/no/such/club\": No such file or directory"},
      {{"-C"}, 2, "", "archery: -C needs a folder"},
      {{".", "."}, 2, "", "archery: unexpected argument \".\"; it works in one folder"},
      {{"--colour"}, 2, "", "archery: unknown option \"--colour\""},
  };
  // --help tells of every key of the menu line, F8's results page too.
  for (const char* text : {"F2 add", "F8 print", "R for the results page written\nas results.html", "F10 rebuild"}) {
    EXPECT_NE(ProgramUsageText().find(text), std::string::npos) << text;
  }
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(AnswerProgramArguments(c.args, out, err), c.code);
    EXPECT_TRUE(out.str().starts_with(c.out_starts)) << out.str();
    EXPECT_NE(err.str().find(c.err_has), std::string::npos) << err.str();
  }
}

// A folder named on the command line (archery DIR, -C DIR, -CDIR, after --) is where the
// program then works: the current directory when the program starts.
TEST(ProgramArguments, AFolderNamedIsEnteredBeforeTheProgramStarts) {
  // Entering a folder changes the current directory of the whole test process, so the starting one
  // is kept and restored after each round.
  const std::filesystem::path home = std::filesystem::current_path();
  // The process id keeps test runs going on at the same time out of each other's folders.
  const std::filesystem::path club = std::filesystem::temp_directory_path() / ("archery-folder-" + std::to_string(getpid()));
  // Makes the club folder as well as the one inside it, whose leading dash lets the "--" row show
  // that a later argument is no longer read as an option.
  std::filesystem::create_directories(club / "-odd");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {club.string()}, {"-C", club.string()}, {"-C" + club.string()}, {"--", (club / "-odd").string()}}) {
    std::ostringstream out, err;
    EXPECT_EQ(AnswerProgramArguments(args, out, err), std::nullopt) << err.str();
    const std::filesystem::path expected = args.front() == "--" ? club / "-odd" : club;
    // canonical resolves symbolic links, as the system does when it reports the current directory;
    // a temporary folder reached through a link would otherwise compare unequal.
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(expected)) << args.front();
    std::filesystem::current_path(home);
  }
  std::filesystem::remove_all(club);
}

TEST(ProgramArguments, TheUsageTellsTheFolderTheFilesTheFormsKeysAndSaveMode) {
  const std::string usage = ProgramUsageText();
  for (const char* part : {"folder it is started in", "Arch.DAT", "Arch.IX", "Arch.DIA", "Ctrl+Enter", "Ctrl-J",
                           "Save mode", "archery-tool"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part;
  }
  std::istringstream lines(usage);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
}

// The built program answers without a terminal and without touching one: nothing but
// the text, no escape sequence of a full-screen start.
TEST(ProgramArguments, TheBuiltProgramPrintsAndExitsWithoutStartingTheScreen) {
  const char* dir = std::getenv("ARCHERY_BUILD_DIR");
  const std::string binary = std::string(dir ? dir : ".") + "/archery";
  // popen hands over the standard output only, so the row expecting an error message carries its
  // own 2>&1 to bring that text into the pipe.
  for (const auto& [arguments, code, starts] :
       {std::tuple<std::string, int, std::string>{"--help", 0, "usage: archery [[-C] FOLDER]\n"},
        {"--version", 0, std::string("archery ") + kArcheryVersion + "\n"},
        {"/no/such/club 2>&1", 2, "archery: cannot work in the folder"}}) {
    FILE* pipe = popen((binary + " " + arguments + " </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code. A program ended by a signal counts as -1,
    // which matches no expected code.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, code) << arguments;
    EXPECT_TRUE(out.starts_with(starts)) << out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << arguments;
  }
}

// An answer that cannot be written is no answer: exit 2 and the reason.
TEST(ProgramArguments, TheBuiltProgramFailsWhenItsAnswerCannotBeWritten) {
  const char* dir = std::getenv("ARCHERY_BUILD_DIR");
  const std::string binary = std::string(dir ? dir : ".") + "/archery";
  for (const char* arguments : {"--help", "--version"}) {
    // The order of the redirections matters: 2>&1 first ties the errors to the pipe, then the
    // output alone goes to /dev/full, where writes fail for lack of space. Reversed, the message
    // would be lost there too.
    FILE* pipe = popen((binary + " " + arguments + " </dev/null 2>&1 >/dev/full").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) err.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << arguments;
    EXPECT_EQ(err, "archery: writing the standard output failed: No space left on device\n") << arguments;
  }
}

}  // namespace
}  // namespace app
