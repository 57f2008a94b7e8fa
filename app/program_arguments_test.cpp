#include "app/program_arguments.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <archery_version.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace app {
namespace {

TEST(ProgramArguments, HelpAndVersionAnswerAndAnythingElseIsAUsageError) {
  struct Case {
    std::vector<std::string> args;
    std::optional<int> code;
    std::string out_starts, err_has;
  };
  const Case cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--"}, std::nullopt, "", ""},
      {{"--help"}, 0, "usage: archery\n", ""},
      {{"-h"}, 0, "usage: archery\n", ""},
      {{"--version"}, 0, std::string("archery ") + kArcheryVersion + "\n", ""},
      {{"-V"}, 0, std::string("archery ") + kArcheryVersion + "\n", ""},
      {{"club"}, 2, "", "archery: unexpected argument \"club\"; it takes no arguments and works in the folder"},
      {{"--colour"}, 2, "", "archery: unknown option \"--colour\""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(AnswerProgramArguments(c.args, out, err), c.code);
    EXPECT_TRUE(out.str().starts_with(c.out_starts)) << out.str();
    EXPECT_NE(err.str().find(c.err_has), std::string::npos) << err.str();
  }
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
  for (const auto& [arguments, code, starts] :
       {std::tuple<std::string, int, std::string>{"--help", 0, "usage: archery\n"},
        {"--version", 0, std::string("archery ") + kArcheryVersion + "\n"},
        {"somewhere 2>&1", 2, "archery: unexpected argument"}}) {
    FILE* pipe = popen((binary + " " + arguments + " </dev/null").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, code) << arguments;
    EXPECT_TRUE(out.starts_with(starts)) << out;
    EXPECT_EQ(out.find('\x1B'), std::string::npos) << arguments;
  }
}

}  // namespace
}  // namespace app
