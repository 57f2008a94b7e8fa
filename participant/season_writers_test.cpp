// Tests of the season's standings files: the page read back through an HTML parser
// (xmllint, from libxml2), the CSV rows and the plain text; and that none of them
// carries more of a record than a published result does.
#include "participant/season_writers.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "participant/club_test_support.h"
#include "testing/shell.h"
#include "testing/temp_dir.h"

namespace participant {
namespace {

using testing::Entrant;
using testing::MakeRecord;
using enum testing::Category;
using enum testing::Bow;

// The command's output, and "[exit N]" after it when it did not end with 0.
std::string Shell(const std::string& command) {
  // A failing command shows in the returned text itself, so a test expecting an empty string
  // checks two things at once: that nothing was printed and that the exit code was 0.
  const testing_support::ShellRun run = testing_support::RunShell(command);
  return run.code == 0 ? run.out : run.out + "[exit " + std::to_string(run.code) + "]";
}

// Three weeks: SMITH shoots all three (the worst week does not count, best 2), the
// hostile name two, JONES one; a team of SMITH, JONES and one who never shot. Every
// record has an address and a telephone number, which nothing published may show.
Season ThreeWeeks(SeasonRules& rules) {
  // The rules are filled in place, so a caller can go on to describe the same rules the season was
  // computed with. Fields not set here keep the caller's values.
  rules.count_best = 2;
  rules.teams = {{"Red & <Hawks>", {}}};
  // Each key is made from a record holding just the two names, with the same key function the
  // rules use for matching members to archers. ABSENT appears in no week below, and so stands for
  // the member who never shot.
  for (const auto& [last, first] : {std::pair{"SMITH", "JOHN"}, {"JONES", "ANN"}, {"ABSENT", "ABE"}}) {
    ParticipantRecord r;
    r.SetLastName(last);
    r.SetFirstName(first);
    rules.teams[0].members.push_back({last, first, ParticipantKey(r, kKeyLastName)});
  }
  const auto shot = [](const char* last, const char* first, int category, int total, const char* club) {
    Entrant e{last, first, category, kLimited, {total}, club, "12 ELM ST", "KINGSTON", "ON", "K7L-3N6"};
    ParticipantRecord r = MakeRecord(e);
    r.SetTelephone("613-555-0199");
    r.SetCompany("ACME BOWS");
    return r;
  };
  // The hostile name and club hold the characters that HTML and CSV treat specially. The byte 9A
  // in JONES's club is not UTF-8; the tests expect it to come out as the two bytes C3 9C.
  const std::vector<std::vector<ParticipantRecord>> weeks = {
      {shot("SMITH", "JOHN", kMen, 250, "QUINTE"), shot("<B>&\"Q\"", "X'Y", kMen, 200, "A&B <C>")},
      {shot("SMITH", "JOHN", kMen, 260, "QUINTE"), shot("JONES", "ANN", kLadies, 290, "M\x9ANSTER")},
      {shot("SMITH", "JOHN", kMen, 200, "QUINTE"), shot("<B>&\"Q\"", "X'Y", kMen, 230, "A&B <C>")},
  };
  return ComputeSeason(weeks, rules);
}

// Each test gets a page of its own: SetUp computes the season, writes the page to memory and then
// to a file in a temporary folder. Tests search page_ for raw text and ask xmllint about file_ for
// structure, through XPath and Rows.
class SeasonPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FAIL returns from SetUp and the test body is then not run, so a missing tool is reported
    // once by name and not as a string of odd mismatches.
    if (Shell("command -v xmllint >/dev/null 2>&1") != "") FAIL() << "xmllint is missing (Debian package libxml2-utils)";
    // ThreeWeeks has to come first, since it sets count_best and the team in rules_, which the
    // next line puts into words.
    season_ = ThreeWeeks(rules_);
    heading_.rules = DescribeSeasonRules(rules_);
    std::ostringstream page;
    WriteSeasonHtml(page, season_, heading_);
    page_ = page.str();
    // The stream is a temporary, closed at the end of this statement, so the whole page is on disk
    // before xmllint opens it.
    std::ofstream(file_, std::ios::binary) << page_;
  }

  // The expression ends up inside double quotes on a shell command line, so it must quote its own
  // strings with single quotes and hold no dollar sign or backquote. Parser messages are discarded
  // here; a failing run still leaves its exit code in the result.
  std::string XPath(const std::string& expression) {
    std::string found = Shell("xmllint --html --xpath \"" + expression + "\" " + file_ + " 2>/dev/null");
    if (found.ends_with('\n')) found.pop_back();
    return found;
  }

  // The cells of each body row of a section, as a reader sees them: tags dropped, the
  // small line beneath a cell after a blank, character references unescaped.
  std::vector<std::vector<std::string>> Rows(const std::string& anchor) {
    const std::string rows = XPath("//section[@id='" + anchor + "']//tbody/tr");
    std::vector<std::vector<std::string>> found;
    // The lazy groups stop at the first closing tag, so neighbouring rows and cells are not
    // swallowed together. A dot does not match a line break, so a row is found only if it stands
    // on one line, and only if its tr has no attributes.
    const std::regex row("<tr>(.*?)</tr>"), cell("<td[^>]*>(.*?)</td>"), tag("<[^>]*>");
    for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator(); ++r) {
      // The iterators below point into this string, so it needs a name that outlives the inner
      // loop.
      const std::string cells = (*r)[1];
      found.emplace_back();
      for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
        // The small tag becomes a blank before the other tags go, which turns 250 with 250+0
        // beneath into "250 250+0". Tags are dropped before references are unescaped; the other
        // way round, an escaped <B> in a name would be removed as if it were markup.
        std::string text = std::regex_replace(std::regex_replace(std::string((*c)[1]), std::regex("<small>"), " "), tag, "");
        // The ampersand comes last: unescaped first, the text &amp;lt; would become &lt; and then
        // wrongly a < sign.
        for (const auto& [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
                                       {"&amp;", "&"}}) {
          for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
        }
        found.back().push_back(text);
      }
    }
    return found;
  }

  // Declared before file_, whose initialiser uses it; members are built in order of declaration.
  testing_support::TempDir dir_;
  std::string file_ = dir_.File("season.html");
  SeasonRules rules_;
  Season season_;
  SeasonHeading heading_{"BRAMBLEWOOD FLETCHERS", "Winter League", "2026-11-20", ""};
  std::string page_;
};

TEST_F(SeasonPageTest, TheParserFindsNothingWrongAndThePageIsWellFormedXml) {
  const std::string html = Shell("xmllint --html --noout " + file_ + " 2>&1");
  // The HTML parser of libxml2 can report these newer elements as invalid, so just those messages
  // are let through. Lines with neither "error" nor "warning", such as the quoted source, are
  // skipped.
  const std::regex known("Tag (header|nav|main|section) invalid");
  std::istringstream messages(html);
  for (std::string line; std::getline(messages, line);) {
    if (line.find("error") == std::string::npos && line.find("warning") == std::string::npos) continue;
    EXPECT_TRUE(std::regex_search(line, known)) << line;
  }
  // Without --html the same file is read as strict XML, where an unclosed tag or a bare ampersand
  // is an error.
  EXPECT_EQ(Shell("xmllint --noout " + file_ + " 2>&1"), "");
}

TEST_F(SeasonPageTest, EveryTableHoldsTheStandingsRowByRow) {
  // Handicaps from week 2: SMITH 250; 260 + (300-250)*.8 = 300; 200 + (300-255)*.8 = 236.
  // Best 2: 300 + 250 = 550, week 3 struck. The hostile name: 200, -, 230 + 80 = 310: 510.
  EXPECT_EQ(Rows("men-limited"),
            (std::vector<std::vector<std::string>>{
                {"1", "SMITH, JOHN QUINTE", "550", "3", "250 250+0", "300 260+40", "236 200+36"},
                {"2", "<B>&\"Q\", X'Y A&B <C>", "510", "2", "200 200+0", "\u2013", "310 230+80"}}));
  // The one struck cell is SMITH's week 3. The week the hostile name did not shoot is not marked
  // as dropped.
  EXPECT_EQ(XPath("count(//section[@id='men-limited']//td[contains(@class,'dropped')])"), "1");
  // JONES first shoots in week 2, where handicaps begin, but has no earlier week to average, so
  // her handicap is 0.
  EXPECT_EQ(Rows("ladies-limited"),
            (std::vector<std::vector<std::string>>{{"1", "JONES, ANN M\xC3\x9CNSTER", "290", "1", "\u2013",
                                                    "290 290+0", "\u2013"}}));
  // Team: w1 SMITH 250; w2 300 + 290 = 590; w3 SMITH 236. 1076.
  EXPECT_EQ(Rows("teams"), (std::vector<std::vector<std::string>>{
                               {"1", "Red & <Hawks> SMITH, JOHN; JONES, ANN; ABSENT, ABE (not shot)", "1076", "250",
                                "590", "236"}}));
  EXPECT_EQ(XPath("//nav/a/@href"), " href=\"#ladies-limited\"\n href=\"#men-limited\"\n href=\"#teams\"");
  EXPECT_EQ(XPath("string(//p[@class='date'])"), "After week 3 \u00b7 2026-11-20");
  EXPECT_EQ(XPath("string(//p[@class='rules'])"), heading_.rules);
  EXPECT_EQ(XPath("count(//thead//th)"), "20") << "place, name, total, weeks, 3 weeks twice; place, team, total, 3 weeks";
}

TEST_F(SeasonPageTest, ItCarriesWhatAResultCarriesAndStandsAlone) {
  // Fragments are sought, not whole fields, so that a partly printed address or number is caught
  // too.
  for (const char* hidden : {"ELM", "KINGSTON", "K7L", "613-555", "0199", "ACME"}) {
    EXPECT_EQ(page_.find(hidden), std::string::npos) << hidden << " is not published";
  }
  for (const char* raw : {"<B>", "<C>", "<Hawks>"}) EXPECT_EQ(page_.find(raw), std::string::npos) << raw;
  // Each of these would make the page run a script or reach for something outside itself. The
  // contents links pass because they begin with #.
  for (const char* outside : {"<script", "src=", "url(", "@import", "<link", "href=\"http"}) {
    EXPECT_EQ(page_.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page_.find("@media print"), std::string::npos);
  EXPECT_NE(page_.find("@page { size: landscape; }"), std::string::npos);
}

TEST(SeasonPage, WithoutArchersItSaysSo) {
  std::ostringstream page;
  WriteSeasonHtml(page, ComputeSeason({}, SeasonRules{}), {"", "Season standings", "", ""});
  EXPECT_NE(page.str().find("<p class=\"none\">No archer has shot yet.</p>"), std::string::npos);
  EXPECT_EQ(page.str().find("<nav"), std::string::npos);
}

TEST(SeasonCsv, OneRowPerArcherThenOnePerTeam) {
  SeasonRules rules;
  const Season season = ThreeWeeks(rules);
  std::ostringstream csv;
  WriteSeasonCsv(csv, season);
  // SMITH's dropped week 3 is still written in full, though his total is 300 + 250 = 550. The
  // names are quoted for their comma, with inner quotes doubled, while < and & stay as they are.
  EXPECT_EQ(csv.str(),
            "category,class,place,name,club,team,total,weeks_shot,week1_gross,week1_handicap,week1_net,"
            "week2_gross,week2_handicap,week2_net,week3_gross,week3_handicap,week3_net\r\n"
            "LADIES,LIMITED,1,\"JONES, ANN\",M\xC3\x9CNSTER,Red & <Hawks>,290,1,,,,290,0,290,,,\r\n"
            "MEN,LIMITED,1,\"SMITH, JOHN\",QUINTE,Red & <Hawks>,550,3,250,0,250,260,40,300,200,36,236\r\n"
            "MEN,LIMITED,2,\"<B>&\"\"Q\"\", X'Y\",A&B <C>,,510,2,200,0,200,,,,230,80,310\r\n"
            "TEAM,,1,Red & <Hawks>,,Red & <Hawks>,1076,3,,,250,,,590,,,236\r\n");
}

TEST(SeasonText, TheTablesAsAlignedPlainText) {
  SeasonRules rules;
  const Season season = ThreeWeeks(rules);
  std::ostringstream text;
  WriteSeasonText(text, season, {"BRAMBLEWOOD FLETCHERS", "Winter League", "2026-11-20", "Rules."});
  // Columns are as wide as their widest entry in that table, counted in characters: the club of
  // JONES is seven wide though it takes eight bytes.
  EXPECT_EQ(text.str(),
            "BRAMBLEWOOD FLETCHERS\n"
            "Winter League\n"
            "After week 3, 2026-11-20\n"
            "Rules.\n"
            "\n"
            "Ladies Limited (1), Men Limited (2), Teams (1)\n"
            "A week is gross+handicap=net; in brackets when it does not count.\n"
            "\n"
            "Ladies Limited\n"
            "==============\n"
            "Place  Name        Club     Total  Weeks  W1         W2  W3\n"
            "    1  JONES, ANN  M\xC3\x9CNSTER    290      1   -  290+0=290   -\n"
            "\n"
            "Men Limited\n"
            "===========\n"
            "Place  Name          Club     Total  Weeks         W1          W2            W3\n"
            "    1  SMITH, JOHN   QUINTE     550      3  250+0=250  260+40=300  (200+36=236)\n"
            "    2  <B>&\"Q\", X'Y  A&B <C>    510      2  200+0=200           -    230+80=310\n"
            "\n"
            "Teams\n"
            "=====\n"
            "Place  Team           Total   W1   W2   W3\n"
            "    1  Red & <Hawks>   1076  250  590  236\n"
            "\n"
            "Red & <Hawks>: SMITH, JOHN; JONES, ANN; ABSENT, ABE (not shot)\n");
}

}  // namespace
}  // namespace participant
