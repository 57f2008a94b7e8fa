// Tests of archery-tool club-name and shoot: setting, showing and clearing the club's
// name and the shoot's title and date, and the results taking them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <string>
#include <vector>

#include "participant/club_name.h"
#include "tool/commands.h"
#include "testing/fifo_release.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;
using testing::ToolRun;

// A name travels from the argument into club.conf and back: each step is checked in the command's
// output, in the file's bytes, or by a fresh run that has nothing but the file to go by.
TEST(ClubNameCommand, SetsShowsAndClearsTheNameBesideTheClubsFiles) {
  ToolDirectory dir;
  EXPECT_EQ(dir.Run({"club-name"}).out, "club-name: none set\n");

  // The blanks at both ends are dropped before the name is stored. The command prints what it
  // reads back from club.conf, not its argument, so this output already shows the trimmed name.
  const ToolRun set = dir.Run({"club-name", "  Archers de Lévis "});
  EXPECT_EQ(set.code, kExitOk) << set.err;
  EXPECT_EQ(set.out, "club-name: Archers de Lévis\n");
  EXPECT_EQ(dir.Read("club.conf"), "name = Archers de Lévis\n");
  EXPECT_EQ(dir.Run({"club-name"}).out, "club-name: Archers de Lévis\n");

  const ToolRun cleared = dir.Run({"club-name", "--clear"});
  EXPECT_EQ(cleared.code, kExitOk) << cleared.err;
  // Asks the reader itself, so that kNone is told apart from kBad.
  EXPECT_EQ(participant::ReadClubName(dir.path()).outcome, participant::ClubName::Outcome::kNone);
  EXPECT_EQ(dir.Run({"club-name"}).out, "club-name: none set\n");

  // The clash is refused before anything is written or removed, so X never reaches club.conf.
  const ToolRun both = dir.Run({"club-name", "X", "--clear"});
  EXPECT_EQ(both.code, kExitFailed);
  EXPECT_EQ(both.err, "archery-tool: club-name takes a NAME or --clear, not both; see archery-tool club-name --help\n");
  // Without "--" the word -X- would be parsed as short options; after it, the parser takes every
  // word as an operand.
  EXPECT_EQ(dir.Run({"club-name", "--", "-X-"}).out, "club-name: -X-\n") << "a name beginning with -";
}

// A refusal's last words depend on what club.conf still holds: a name, no name, or a name that
// cannot serve. This test goes through all three.
TEST(ClubNameCommand, ANameTheProgramCannotShowIsRefusedAndTheOldOneKept) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"club-name", "QUINTE ARCHERS"}).code, kExitOk);
  // 34 is the first length over the limit of 33, and three blanks trim down to nothing. Each error
  // is the whole message, the kept name included.
  struct Case {
    std::string name;
    const char* error;
  } cases[] = {
      {std::string(34, 'X'), "archery-tool: the new name is refused: the name is longer than 33 characters; the "
                             "club's name stays \"QUINTE ARCHERS\"\n"},
      {"   ", "archery-tool: the new name is refused: the name is empty; the club's name stays \"QUINTE ARCHERS\"\n"},
      {"Łódź", "archery-tool: the new name is refused: \"Ł\" (U+0141) has no code page 437 form; the club's name "
               "stays \"QUINTE ARCHERS\"\n"},
      {"A\tB", "archery-tool: the new name is refused: the name holds a control character; the club's name stays "
              "\"QUINTE ARCHERS\"\n"},
  };
  // The cases share one directory and the name is not set again between them, so each relies on
  // the refusal before it having left the file alone.
  for (const Case& c : cases) {
    const ToolRun run = dir.Run({"club-name", c.name});
    EXPECT_EQ(run.code, kExitFailed) << c.name;
    EXPECT_EQ(run.err, c.error) << c.name;
    EXPECT_EQ(dir.Read("club.conf"), "name = QUINTE ARCHERS\n") << c.name;
  }
  // Without a name before, none after.
  ToolDirectory fresh;
  const ToolRun refused = fresh.Run({"club-name", "Łódź"});
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_EQ(refused.err, "archery-tool: the new name is refused: \"Ł\" (U+0141) has no code page 437 form; no name "
                         "is set, as before\n");
  EXPECT_EQ(fresh.Run({"club-name"}).out, "club-name: none set\n");
  // A file written by hand whose name cannot serve is told, not changed.
  dir.Write("club.conf", "name = " + std::string(40, 'X') + "\n");
  // Forty characters are over the 33 allowed, so the read gives kBad: the message goes to the
  // error stream with the file and line, and the exit code is a failure, unlike "none set", which
  // is a success.
  const ToolRun shown = dir.Run({"club-name"});
  EXPECT_EQ(shown.code, kExitFailed);
  EXPECT_EQ(shown.err, "archery-tool: club.conf, line 1: the name is longer than 33 characters\n");
  EXPECT_EQ(dir.Read("club.conf"), "name = " + std::string(40, 'X') + "\n");
  // The kept name cannot be shown here, so the message speaks of the file instead of quoting a
  // name.
  EXPECT_EQ(dir.Run({"club-name", "   "}).err,
            "archery-tool: the new name is refused: the name is empty; club.conf is left as it was\n");
  EXPECT_EQ(dir.Read("club.conf"), "name = " + std::string(40, 'X') + "\n");
}

TEST(ShootCommand, SetsShowsAndClearsTheTitleAndDateThatTheResultsShow) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"club-name", "QUINTE ARCHERS"}).code, kExitOk);
  dir.Write("in.csv", "last_name,first_name,category,class,score1\nSmith,John,MEN,LIMITED,300\n");
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  // With no option given, nothing is checked or written, and shoot only reports the two settings.
  EXPECT_EQ(dir.Run({"shoot"}).out,
            "shoot: title not set (the results say \"Results\")\nshoot: date not set (the results show the day's "
            "date)\n");

  // Title and date are added below the name already in the file, which must survive both writes.
  const ToolRun set = dir.Run({"shoot", "--title", "Autumn Shoot", "--date", "18 October 2026"});
  EXPECT_EQ(set.code, kExitOk) << set.err;
  EXPECT_EQ(set.out, "shoot: title Autumn Shoot\nshoot: date 18 October 2026\n");
  EXPECT_EQ(dir.Read("club.conf"), "name = QUINTE ARCHERS\ntitle = Autumn Shoot\ndate = 18 October 2026\n");
  const std::string text = dir.Run({"results", "--format", "text"}).out;
  EXPECT_TRUE(text.starts_with("QUINTE ARCHERS\nAutumn Shoot\n18 October 2026\n")) << text;
  const std::string page = dir.Run({"results"}).out;
  EXPECT_NE(page.find("<h1>Autumn Shoot</h1>"), std::string::npos);
  EXPECT_NE(page.find("<p class=\"date\">18 October 2026</p>"), std::string::npos);
  // The options hold for this run alone: the comparisons of club.conf below still expect Autumn
  // Shoot.
  EXPECT_TRUE(dir.Run({"results", "--format", "text", "--title", "Cup", "--date", "Sunday"})
                  .out.starts_with("QUINTE ARCHERS\nCup\nSunday\n"))
      << "the options come before the file";

  // Both are checked before either is written: a refusal leaves the file as it was.
  for (const auto& args : std::vector<std::vector<std::string>>{{"shoot", "--title", "New", "--date", ""},
                                                                {"shoot", "--title", std::string(81, 'x')},
                                                                {"shoot", "--date", "1\x1B[2J"}}) {
    // The first case is the telling one: its title is good and its date empty, so writing the
    // title before checking the date would leave "title = New" behind.
    const ToolRun refused = dir.Run(args);
    EXPECT_EQ(refused.code, kExitFailed) << args.back();
    EXPECT_TRUE(refused.err.starts_with("archery-tool: the ")) << refused.err;
    EXPECT_EQ(dir.Read("club.conf"), "name = QUINTE ARCHERS\ntitle = Autumn Shoot\ndate = 18 October 2026\n");
  }
  // Refused before any key is removed.
  EXPECT_EQ(dir.Run({"shoot", "--clear", "--title", "X"}).code, kExitFailed);

  // Only the title and date keys go; the name in the same file stays.
  const ToolRun cleared = dir.Run({"shoot", "--clear"});
  EXPECT_EQ(cleared.code, kExitOk) << cleared.err;
  EXPECT_EQ(dir.Read("club.conf"), "name = QUINTE ARCHERS\n");
  // The date line is left out of the comparison because without a set date it is the day's own and
  // changes.
  EXPECT_TRUE(dir.Run({"results", "--format", "text"}).out.starts_with("QUINTE ARCHERS\nResults\n"));
}

// One reader for every command: the name club-name shows is the one the results carry,
// and one it refuses they do not carry either (they are written without it, and say so);
// a club.conf that is not a file is refused at once, never waited on.
TEST(ClubNameCommand, TheResultsTakeTheNameClubNameShowsAndNoOther) {
  ToolDirectory dir;
  dir.Write("in.csv", SampleParticipantFile(0, 5));
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  ASSERT_EQ(dir.Run({"import", "in.csv"}).code, kExitOk);
  struct Case {
    const char* what;
    std::function<void()> make;  // club.conf
    const char* name;            // the name both show; null: refused with `error`
    const char* error;
  };
  // The cases share one directory, each replacing the club.conf of the one before. The FIFO comes
  // last, since a case after it would find a FIFO under that name rather than a file.
  const Case cases[] = {
      {"a name", [&] { dir.Write("club.conf", "name = RIDEAU ARCHERS\n"); }, "RIDEAU ARCHERS", ""},
      {"too long for the screen", [&] { dir.Write("club.conf", "name = " + std::string(40, 'X') + "\n"); }, nullptr,
       "club.conf, line 1: the name is longer than 33 characters"},
      {"a control character", [&] { dir.Write("club.conf", "name = A\x1B[2JB\n"); }, nullptr,
       "club.conf, line 1: the name holds a control character"},
      {"a FIFO",
       [&] {
         // mkfifo fails when the name is already taken, so the last case's file must go first.
         std::filesystem::remove(dir.File("club.conf"));
         // A failed ASSERT leaves only this lambda, not the test; it also needs a function
         // returning void, as make is.
         ASSERT_EQ(mkfifo(dir.File("club.conf").c_str(), 0644), 0);
       },
       nullptr, "club.conf is a FIFO, not a settings file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    // Each command alone, so that one that waits on club.conf fails the test, not hangs it.
    const auto run = [&](std::vector<std::string> args) {
      // Made before the command starts and asked after it ends, one for each run, so a release
      // during one command cannot be counted against the next.
      const testing_support::FifoRelease release(dir.File("club.conf"));
      ToolRun ran = dir.Run(std::move(args));
      EXPECT_FALSE(release.released()) << "a command waited on club.conf";
      return ran;
    };
    const ToolRun shown = run({"club-name"});
    // The title is given so that the line after the club's name is known.
    const ToolRun results = run({"results", "--format", "text", "--title", "Autumn"});
    if (c.name != nullptr) {
      EXPECT_EQ(shown.out, std::string("club-name: ") + c.name + "\n");
      EXPECT_TRUE(results.out.starts_with(std::string(c.name) + "\nAutumn\n")) << results.out;
      EXPECT_EQ(results.code, kExitOk) << results.err;
      continue;
    }
    EXPECT_EQ(shown.code, kExitFailed);
    EXPECT_EQ(shown.err, std::string("archery-tool: ") + c.error + "\n");
    // With no club name the title moves up to the first line, so beginning with it proves the name
    // was left out.
    EXPECT_TRUE(results.out.starts_with("Autumn\n")) << "no club line: " << results.out;
    // A bad name stops club-name, which has nothing else to show, but is only a finding for
    // results, which still writes its lists.
    EXPECT_EQ(results.code, kExitFindings);
    EXPECT_NE(results.err.find(std::string("archery-tool: ") + c.error + "; the results carry no club name"),
              std::string::npos) << results.err;
  }
}

}  // namespace
}  // namespace tool
