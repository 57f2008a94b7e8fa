// Tests of the season command: its arguments, the standings from week folders made as an
// operator makes them, that nothing in a week's folder changes, and the refusals that
// name the week.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "participant/club_lock.h"
#include "participant/club_name.h"
#include "tool/command_line.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

namespace fs = std::filesystem;
using testing::ToolDirectory;

// The four scores of a row add up to its gross, the number noted beside the rows in SetUp.
constexpr const char* kHeader = "last_name,first_name,home_club,category,class,score1,score2,score3,score4\n";

TEST(SeasonArguments, TheRulesTheFoldersAndTheOptionsOfTheResults) {
  std::string error;
  // Folders and options are mixed on purpose: the folders must keep their order, as it numbers the
  // weeks, and after -- the name -w3 is a folder, not an option.
  auto parsed = ParseArguments(std::vector<std::string>{"season", "--rules", "league.conf", "w1", "--format", "csv",
                                                        "w2", "-o", "s.csv", "--title", "Winter", "--", "-w3"},
                               error);
  ASSERT_TRUE(parsed) << error;
  EXPECT_EQ(parsed->command_name(), "season");
  EXPECT_EQ(parsed->rules, "league.conf");
  EXPECT_EQ(parsed->folders, (std::vector<std::string>{"w1", "w2", "-w3"}));
  EXPECT_EQ(parsed->format, "csv");
  EXPECT_EQ(parsed->output, "s.csv");
  EXPECT_TRUE(parsed->title_given);

  struct Refused {
    std::vector<std::string> line;
    const char* error;
  } refused[] = {
      {{"season", "--rules", "r.conf"}, "season needs the folders of the weeks, week 1 first; see archery-tool season --help"},
      {{"season", "--rules", "", "w1"}, "--rules needs a file name; see archery-tool season --help"},
      {{"season", "--rules", "r", "--date", "today", "w1"}, "unknown option --date for season; see archery-tool season --help"},
      {{"results", "--rules", "r"}, "unknown option --rules for results; see archery-tool results --help"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(ParseArguments(r.line, error)) << r.line[1];
    EXPECT_EQ(error, r.error);
  }
}

// Every file of a folder and its bytes; with `times`, the time of its last write after
// them, so that a write of the same bytes shows too.
std::map<std::string, std::string> Files(const fs::path& folder, bool times = false) {
  // Keyed by file name, so two calls compare with == whatever order the directory lists its
  // entries in.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (times) bytes << "@" << entry.last_write_time().time_since_epoch().count();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

// Three weekly shoots of a small league, each its own club folder under one directory.
class SeasonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The weeks differ in who shoots: SMITH in all three, JONES in the first two, KING from the
    // second on. LATE, LOU is entered with four zeros, so the name is known while no score counts.
    Week("w1", "Smith,John,Quinte,MEN,LIMITED,70,60,60,60\n"       // 250
               "Jones,Ann,Rideau,LADIES,LIMITED,80,70,70,70\n");   // 290
    Week("w2", "Smith,John,Quinte,MEN,LIMITED,70,70,60,60\n"       // 260
               "Jones,Ann,Rideau,LADIES,LIMITED,80,80,70,70\n"     // 300
               "King,Kay,Rideau,MEN,LIMITED,90,90,90,90\n"         // 360
               "Late,Lou,Rideau,MEN,LIMITED,0,0,0,0\n");           // entered, not shot
    Week("w3", "Smith,John,Quinte,MEN,LIMITED,50,50,50,50\n"       // 200
               "King,Kay,Rideau,MEN,LIMITED,90,90,90,90\n");       // 360
    // The team is written in mixed case, and its members are found all the same. Neither par nor
    // handicap is set here, so the 300 and the .8 behind the expected numbers are defaults of the
    // rules.
    dir_.Write("league.conf",
               "# Winter league\n"
               "count_best = 2\n"
               "team Hawks = SMITH, JOHN; Jones, Ann; LATE, LOU\n");
    // Written into the last week only, so that the club name in the page shows which folder it was
    // taken from.
    dir_.Write("w3/" + std::string("club.conf"), "name = Bramblewood Fletchers\n");
  }

  // The folder must exist before create enters it with -C, and the rows file lies beside it, so
  // import reaches it as ../w1.csv. An ASSERT that fails here leaves only this helper, but
  // GoogleTest then skips the test body, since SetUp has failed.
  void Week(const std::string& folder, const std::string& rows) {
    fs::create_directory(dir_.File(folder));
    dir_.Write(folder + ".csv", std::string(kHeader) + rows);
    ASSERT_EQ(dir_.Run({"-C", dir_.File(folder), "create"}).code, kExitOk);  // the last -C counts
    ASSERT_EQ(dir_.Run({"-C", dir_.File(folder), "import", "../" + folder + ".csv"}).code, kExitOk);
  }

  ToolDirectory dir_;
};

TEST_F(SeasonTest, TheStandingsOfTheWeeksInEachFormat) {
  const auto csv = dir_.Run({"season", "--rules", "league.conf", "--format", "csv", "w1", "w2", "w3"});
  // KING's average of 360 is above the 300, where (300-360)*.8 would be -48; the handicap expected
  // is 0. SMITH's own total leaves out the 236 as the lowest of three, yet the team counts it in
  // week 3: 540 + 608 + 236 = 1384.
  EXPECT_EQ(csv.code, kExitOk) << csv.err;
  // SMITH: 250; 260 + (300-250)*.8 = 300; 200 + (300-255)*.8 = 236: best 2 are 300 + 250.
  // JONES: 290; 300 + (300-290)*.8 = 308. KING: 360; A = 360: 0. Hawks (best 2 a week):
  // 250 + 290; 300 + 308; 236 alone (LOU entered but never shot): 1384.
  EXPECT_EQ(csv.out,
            "category,class,place,name,club,team,total,weeks_shot,week1_gross,week1_handicap,week1_net,"
            "week2_gross,week2_handicap,week2_net,week3_gross,week3_handicap,week3_net\r\n"
            "LADIES,LIMITED,1,\"JONES, ANN\",RIDEAU,Hawks,598,2,290,0,290,300,8,308,,,\r\n"
            "MEN,LIMITED,1,\"KING, KAY\",RIDEAU,,720,2,,,,360,0,360,360,0,360\r\n"
            "MEN,LIMITED,2,\"SMITH, JOHN\",QUINTE,Hawks,550,3,250,0,250,260,40,300,200,36,236\r\n"
            "TEAM,,1,Hawks,,Hawks,1384,3,,,540,,,608,,,236\r\n");
  // The CSV has standard output, so the summary comes on the error stream. LOU is not among the 3
  // archers, but the name is known, so there is no warning and the code is kExitOk.
  EXPECT_EQ(csv.err, "season: 3 archers in 2 tables and 1 team over 3 weeks\n");

  const auto page = dir_.Run({"season", "--rules", "league.conf", "-o", "season.html", "--title", "Winter League",
                              "w1", "w2", "w3"});
  EXPECT_EQ(page.code, kExitOk) << page.err;
  EXPECT_EQ(page.out, "season: 3 archers in 2 tables and 1 team over 3 weeks written to season.html\n");
  const std::string html = dir_.Read("season.html");
  EXPECT_NE(html.find("<p class=\"club\">Bramblewood Fletchers</p>\n<h1>Winter League</h1>"), std::string::npos)
      << "the club's name from the last week's folder";
  EXPECT_NE(html.find("The best 2 net scores count."), std::string::npos);

  // The same rules with week 1 alone: LOU was first entered in week 2, so the name is now unknown
  // and the run ends with findings, though the standings are written.
  const auto text = dir_.Run({"season", "--rules", "league.conf", "--format", "text", "w1"});
  EXPECT_EQ(text.code, kExitFindings) << "LATE, LOU is in no week of this season";
  EXPECT_TRUE(text.out.starts_with("Season standings\nAfter week 1, ")) << text.out;
  EXPECT_EQ(text.err,
            "archery-tool: warning: team Hawks: LATE, LOU is the name of no participant of any week (listed with "
            "the team all the same)\n"
            "season: 2 archers in 2 tables and 1 team over 1 week\n");
}

TEST_F(SeasonTest, NothingInAWeeksFolderChanges) {
  // w2 was last used in Save mode: an empty journal beside it.
  ASSERT_EQ(dir_.Run({"-C", dir_.File("w2"), "import", "--save-mode", "--skip-existing", "../w2.csv"}).code, kExitOk);
  // Without the journal, the comparison below would miss the case it is for: a reading that tidies
  // away an empty Arch.DIA.
  ASSERT_TRUE(fs::exists(dir_.File("w2/Arch.DIA")));
  std::map<std::string, std::map<std::string, std::string>> before;
  for (const char* week : {"w1", "w2", "w3"}) before[week] = Files(dir_.File(week), true);
  usleep(20000);  // past the file system's clock step, so that a write would show

  // The page is written beside the week folders, so it cannot itself show as a change in one of
  // them.
  const auto run = dir_.Run({"season", "--rules", "league.conf", "-o", "season.html", "w1", "w2", "w3"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  // Every week read-only, the one beside an empty journal too: the journal stays.
  for (const char* week : {"w1", "w2", "w3"}) {
    EXPECT_EQ(Files(dir_.File(week), true), before[week]) << week << " not written";
  }
  EXPECT_EQ(dir_.Run({"-C", dir_.File("w2"), "check"}).code, kExitOk);
}

TEST_F(SeasonTest, RefusalsNameTheWeekAndWriteNothing) {
  fs::create_directory(dir_.File("empty"));
  dir_.Write("plain.txt", "not a folder\n");
  // Two ways to give one week twice. again is another name for the folder w2 itself; linked is a
  // folder of its own whose files lead to those of w3, so only the identity of Arch.DAT gives it
  // away.
  fs::create_directory_symlink("w2", dir_.File("again"));
  fs::create_directory(dir_.File("linked"));
  fs::create_symlink("../w3/Arch.DAT", dir_.File("linked/Arch.DAT"));
  fs::create_symlink("../w3/Arch.IX", dir_.File("linked/Arch.IX"));
  fs::create_directory(dir_.File("cut"));
  // Copies are new files, so cut and pending are not taken for w1 given again and get as far as
  // being opened.
  fs::copy(dir_.File("w1"), dir_.File("cut"), fs::copy_options::recursive);
  fs::resize_file(dir_.File("cut/Arch.IX"), 0);
  fs::create_directory(dir_.File("pending"));
  fs::copy(dir_.File("w1"), dir_.File("pending"), fs::copy_options::recursive);
  // Not empty, unlike the journal of w2 in the test above: these 40 bytes take the place of
  // changes a session left behind.
  dir_.Write("pending/Arch.DIA", std::string(40, 'x'));
  dir_.Write("bad.conf", "par = 300\nhandicap = most\n");

  // error is the start of what must be told, not all of it: after a refused week, SeasonCommand
  // adds that the season is not made.
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--rules", "league.conf", "w1", "missing", "w3"},
       "archery-tool: week 2 (DIR/missing) cannot be read: No such file or directory\n"},
      {{"--rules", "league.conf", "plain.txt"}, "archery-tool: week 1 (DIR/plain.txt) cannot be read: Not a directory\n"},
      {{"--rules", "league.conf", "w1", "w2", "w1/../w1"},
       "archery-tool: week 3 (DIR/w1/../w1) is the folder of week 1 (DIR/w1); a season takes each week once\n"},
      {{"--rules", "league.conf", "w2", "again"},
       "archery-tool: week 2 (DIR/again) is the folder of week 1 (DIR/w2); a season takes each week once\n"},
      {{"--rules", "league.conf", "w3", "w1", "linked"},
       "archery-tool: week 3 (DIR/linked) holds the Arch.DAT of week 1 (DIR/w3); a season takes each week once\n"},
      {{"--rules", "league.conf", "w1", "empty"},
       "archery-tool: week 2 (DIR/empty): cannot open the fileblock Arch: IsamError 9903 (file or path not found)\n"
       "  (no Arch.DAT there: not a club folder?)\n"},
      {{"--rules", "league.conf", "cut", "w2"},
       "archery-tool: week 1 (DIR/cut): cannot open the fileblock Arch: IsamError 10010 (index file defective, or the "
       "fileblock was not closed properly)\n"
       "  (damaged, or not closed properly: 'archery-tool -C DIR/cut rebuild' makes it usable again)\n"},
      {{"--rules", "league.conf", "pending"},
       "archery-tool: week 1 (DIR/pending): Arch.DIA holds changes a Save-mode session did not finish; the season "
       "reads a week only as it stands (the club program, started in DIR/pending, puts them in place)\n"},
      {{"--rules", "bad.conf", "w1"},
       "archery-tool: DIR/bad.conf, line 2: handicap takes a whole number from 0 to 100, not \"most\"; nothing "
       "written\n"},
      {{"--rules", "none.conf", "w1"}, "archery-tool: cannot read the rules DIR/none.conf: No such file or directory\n"},
      {{"w1"}, "archery-tool: season needs the rules: --rules FILE; see archery-tool season --help\n"},
  };
  // Names are shown as the user's shell has them: with -C's folder (the test's own) before.
  for (Case& c : cases) {
    // Three characters are replaced and the slash stays. The inner loop goes on until no DIR/ is
    // left, as a message about a repeated week names two folders.
    for (std::size_t at; (at = c.error.find("DIR/")) != std::string::npos;) c.error.replace(at, 3, dir_.path());
  }
  for (const Case& c : cases) {
    std::vector<std::string> args = {"season", "-o", "season.html"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const std::map<std::string, std::string> pending = Files(dir_.File("pending"));
    const auto run = dir_.Run(args);
    EXPECT_EQ(run.code, kExitFailed) << c.error;
    EXPECT_TRUE(run.err.starts_with(c.error)) << "got:\n" << run.err << "want:\n" << c.error;
    EXPECT_FALSE(fs::exists(dir_.File("season.html"))) << c.error;
    EXPECT_EQ(Files(dir_.File("pending")), pending) << "the unfinished journal is left for the club program";
  }
}

TEST_F(SeasonTest, AWeekInUseByAnotherProgramIsNamed) {
  participant::ClubLock other;
  // The test holds the lock itself while the season runs. Week 1 is free and is read first, so the
  // message has to name week 2.
  ASSERT_EQ(other.Acquire(dir_.File("w2/Arch")), participant::ClubLock::Outcome::kHeld);
  const auto run = dir_.Run({"season", "--rules", "league.conf", "-o", "season.html", "w1", "w2", "w3"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_TRUE(run.err.starts_with("archery-tool: week 2 (" + dir_.path() + "/w2): Arch.DAT is in use by another program"))
      << run.err;
  EXPECT_FALSE(fs::exists(dir_.File("season.html")));
  other.Release();
  // The same command works once the lock is free, which shows that the refusal came from the lock
  // and that the refused run left nothing held.
  EXPECT_EQ(dir_.Run({"season", "--rules", "league.conf", "-o", "season.html", "w1", "w2", "w3"}).code, kExitOk);
}

}  // namespace
}  // namespace tool
