// The built program as a user runs it: help, version, "--", exit codes, and the streams
// its output goes to.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <archery_version.h>

#include <cstdlib>

#include "tool/tool_test_support.h"

namespace tool {
namespace {

// Runs the built program through the shell and checks its exit code, standard output and error
// output. RunProgram prepares the input file, runs one command line in the test's directory and
// returns what it left behind as a Ran. Runs that share a directory build on each other, so create
// comes before the commands that need a fileblock, and imports before the exports that show their
// rows.
struct Ran {
  int code = -1;
  std::string out, err;
};

// Runs `archery-tool ARGUMENTS` through the shell in dir, with input on the standard input
// and the standard output into `out` (read back when it is stdout.txt).
Ran RunProgram(const testing::ToolDirectory& dir, const std::string& arguments, const std::string& input = "",
               const std::string& out = "stdout.txt") {
  dir.Write("stdin.txt", input);
  // Emptied first, so that a run whose output goes elsewhere does not read back the text of the
  // run before.
  dir.Write("stdout.txt", "");
  // The arguments are spliced in unquoted: the shell splits them into words, and a test must quote
  // what the shell would interpret, such as ';'.
  const std::string command = "cd '" + dir.path() + "' && " + testing::ToolBinary() + " " + arguments +
                              " <stdin.txt >" + out + " 2>stderr.txt";
  const int status = std::system(command.c_str());
  Ran ran;
  // WEXITSTATUS yields 0 to 255, so -1 cannot be mistaken for an exit code of the program.
  ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  ran.out = dir.Read("stdout.txt");
  ran.err = dir.Read("stderr.txt");
  return ran;
}

TEST(ToolProgram, AnswersHelpVersionAndUsageErrorsOnTheirStreamsWithTheirExitCodes) {
  testing::ToolDirectory dir;
  const std::string version = std::string("archery-tool ") + kArcheryVersion + "\n";
  struct Case {
    std::string arguments;
    int code;
    std::string out_starts, err;  // err exactly
  };
  const Case cases[] = {
      {"--help", 0, "usage: archery-tool [-C DIR] [-q] COMMAND [options] [FILE]\n", ""},
      {"-h", 0, "usage: archery-tool [-C DIR] [-q] COMMAND", ""},
      {"import --help", 0, "usage: archery-tool [-C DIR] [-q] import FILE.csv [--save-mode]", ""},
      {"--version", 0, version, ""},
      {"-V", 0, version, ""},
      {"frobnicate", 2, "", "archery-tool: unknown command \"frobnicate\"; see archery-tool --help\n"},
      {"import", 2, "",
       "archery-tool: import needs the CSV file to read (\"-\" for the standard input); see archery-tool import "
       "--help\n"},
      {"check --force", 2, "", "archery-tool: unknown option --force for check; see archery-tool check --help\n"},
  };
  for (const auto& c : cases) {
    const Ran ran = RunProgram(dir, c.arguments);
    EXPECT_EQ(ran.code, c.code) << c.arguments;
    EXPECT_TRUE(ran.out.starts_with(c.out_starts)) << c.arguments << ": " << ran.out;
    // An empty out_starts matches whatever was written, so the usage errors need this exact
    // comparison.
    if (c.code == 2) {
      EXPECT_EQ(ran.out, "") << c.arguments << ": usage errors write nothing to the standard output";
    }
    // A successful case must leave the error stream empty; a failing case is compared only when
    // its row gives a text.
    if (!c.err.empty() || c.code == 0) {
      EXPECT_EQ(ran.err, c.err) << c.arguments;
    }
  }
}

TEST(ToolProgram, ReadsTheStandardInputWritesTheStandardOutputAndTakesFilesAfterTheDoubleDash) {
  testing::ToolDirectory dir;
  ASSERT_EQ(RunProgram(dir, "create").code, 0);
  const Ran piped = RunProgram(dir, "import -", "last_name;first_name;score1\nDoe;Jane;250\n");
  EXPECT_EQ(piped.code, 0) << piped.err;
  EXPECT_EQ(piped.out, "import -: 1 added, 0 refused\n");
  EXPECT_EQ(piped.err, "");
  dir.Write("-odd.csv", "Last Name,First Name,Score 1\nRoe,Rick,100\nRoe,Rick,100\n");
  const Ran odd = RunProgram(dir, "import -- -odd.csv");
  EXPECT_EQ(odd.code, 1) << "one row refused";
  EXPECT_EQ(odd.out, "import -odd.csv: 1 added, 1 refused\n");
  EXPECT_NE(odd.err.find("line 3, columns last_name and first_name: ROE, RICK is in the fileblock already"),
            std::string::npos) << odd.err;
  // Both imports gave only names and one score: names come back in upper case, category and class
  // are filled with CADET and BAREBOW, and the other scores are 0.
  const std::string csv =
      "last_name,first_name,address,city,province,postal_code,telephone,home_club,category,class,"
      "sponsored,company,score1,score2,score3,score4,total\r\n"
      "DOE,JANE,,,,,,,CADET,BAREBOW,N,,250,0,0,0,250\r\n"
      "ROE,RICK,,,,,,,CADET,BAREBOW,N,,100,0,0,0,100\r\n";
  const Ran exported = RunProgram(dir, "export");
  EXPECT_EQ(exported.code, 0);
  EXPECT_EQ(exported.out, csv);
  // With the rows on the standard output, the summary goes to the error stream; -q silences it.
  EXPECT_EQ(exported.err, "export: 2 participants written\n");
  const Ran dashed = RunProgram(dir, "export - -q");
  EXPECT_EQ(dashed.out, csv);
  EXPECT_EQ(dashed.err, "");
  const Ran to_file = RunProgram(dir, "-q export out.csv --delimiter ';' --bom");
  EXPECT_EQ(to_file.code, 0);
  EXPECT_EQ(to_file.out + to_file.err, "");
  EXPECT_TRUE(dir.Read("out.csv").starts_with("\xEF\xBB\xBFlast_name;first_name;"));
  const Ran bad = RunProgram(dir, "import folder-that-is-not-there.csv");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.err, "archery-tool: cannot read folder-that-is-not-there.csv: No such file or directory\n");
}

// Every command's output is its result: one that cannot be written (a full disk) fails
// the command with 2 and the reason, whatever the command did besides.
TEST(ToolProgram, EveryCommandFailsWhenItsStandardOutputCannotBeWritten) {
  testing::ToolDirectory dir;
  ASSERT_EQ(RunProgram(dir, "create").code, 0);
  dir.Write("in.csv", SampleParticipantFile(0, 300));
  ASSERT_EQ(RunProgram(dir, "import in.csv").code, 0);
  ASSERT_EQ(RunProgram(dir, "club-name Riverside").code, 0);
  const std::string full = dir.FullDevice();
  // "export out.csv" belongs here too: its rows go to a file, but its summary still goes to the
  // standard output.
  for (const char* arguments : {"--help", "--version", "dump --help", "dump", "dump --index 2", "stats", "check",
                                "club-name", "export", "results", "results --format csv", "print C",
                                "export out.csv", "import more.csv"}) {
    SCOPED_TRACE(arguments);
    dir.Write("more.csv", SampleParticipantFile(1000, 2));
    // Succeeding first shows that the failure below comes from the full device and not from the
    // arguments or the data.
    ASSERT_EQ(RunProgram(dir, arguments).code, 0) << "it succeeds where its output can be written";
    // Other rows than in the first run, since repeated participants would be refused for a reason
    // of their own.
    dir.Write("more.csv", SampleParticipantFile(2000, 2));
    const Ran ran = RunProgram(dir, arguments, "", full);
    EXPECT_EQ(ran.code, 2);
    EXPECT_NE(ran.err.find("archery-tool: writing the standard output failed: No space left on device\n"),
              std::string::npos) << ran.err;
  }
}

}  // namespace
}  // namespace tool
