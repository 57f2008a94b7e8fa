// The built program itself: help, exit codes, and the streams its output goes to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>

#include "tool/tool_test_support.h"

namespace tool {
namespace {

struct Ran {
  int code;
  std::string out;  // standard output, with standard error after it when asked
};

Ran RunProgram(const std::string& arguments) {
  const std::string command = testing::ToolBinary() + " " + arguments;
  FILE* pipe = popen(command.c_str(), "r");
  Ran ran{-1, ""};
  if (pipe == nullptr) return ran;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, n);
  const int status = pclose(pipe);
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

TEST(ToolProgram, AnswersHelpAndUsageErrorsWithTheirExitCodes) {
  const Ran help = RunProgram("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: archery-tool [-C DIR] [-q] COMMAND [options] [FILE]\n")) << help.out;
  const Ran import_help = RunProgram("import --help");
  EXPECT_EQ(import_help.code, 0);
  EXPECT_NE(import_help.out.find("usage: archery-tool [-C DIR] [-q] import FILE.csv [--save-mode]"), std::string::npos);
  const Ran wrong = RunProgram("frobnicate 2>&1 >/dev/null");
  EXPECT_EQ(wrong.code, 2);
  EXPECT_EQ(wrong.out, "archery-tool: unknown command \"frobnicate\"; see archery-tool --help\n");
}

TEST(ToolProgram, ExportsToStandardOutputAndTellsTheCountOnStandardError) {
  testing::ToolDirectory dir;
  dir.Write("in.csv", "last_name,first_name,score1\nDoe,Jane,250\n");
  EXPECT_EQ(RunProgram("-C " + dir.path() + " create >/dev/null").code, 0);
  EXPECT_EQ(RunProgram("-C " + dir.path() + " import in.csv >/dev/null").code, 0);
  const Ran exported = RunProgram("-C " + dir.path() + " export 2>/dev/null");
  EXPECT_EQ(exported.code, 0);
  EXPECT_EQ(exported.out,
            "last_name,first_name,address,city,province,postal_code,telephone,home_club,category,class,"
            "sponsored,company,score1,score2,score3,score4,total\r\n"
            "DOE,JANE,,,,,,,CADET,BAREBOW,N,,250,0,0,0,250\r\n");
  const Ran told = RunProgram("-C " + dir.path() + " export 2>&1 >/dev/null");
  EXPECT_EQ(told.out, "export: 1 participant written\n");
}

}  // namespace
}  // namespace tool
