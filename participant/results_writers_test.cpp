// Tests of the results files: the web page read back through an HTML parser (xmllint,
// from libxml2), the CSV rows, the plain text, and the cleaning of texts.
#include "participant/results_writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "participant/club_test_support.h"
#include "participant/export_row.h"
#include "participant/results_board.h"
#include "participant/results_chart.h"
#include "testing/shell.h"
#include "testing/temp_dir.h"

namespace participant {
namespace {

using testing::Entrant;
using testing::MakeRecord;
using enum testing::Category;
using enum testing::Bow;

using Ran = testing_support::ShellRun;
// Checks the written results from the reader's side. Most page tests share a fixture that ranks
// the small shoot from Shoot(), writes the page both to a string and to a temporary file, and has
// xmllint read the file back, so that structure is judged by a parser and exact bytes by searching
// the string. Tests that need another page overwrite both before asking again. The CSV, plain text
// and histogram tests need no parser and compare with expected values written out in full.
const auto Shell = testing_support::RunShell;

// A name with every character that means something in HTML, in a record as the store
// holds it (code page 437).
constexpr const char* kHostileLast = "<B>&\"Q\"";
// The apostrophe is the fifth of the characters to escape; the last name holds the other four.
constexpr const char* kHostileFirst = "X'Y";
// A second field with markup characters, so that the club's cell is shown to be escaped as well as
// the name's.
constexpr const char* kHostileClub = "A&B <C>";

// Six entrants that give three tables. In Men Limited two tie at 300 (80+70+80+70 and four times
// 75) and a third has 250, so the places are 1, 1 and 3. ZERO has no scores and must appear in no
// table, which is why there is none for Junior Limited.
std::vector<ParticipantRecord> Shoot() {
  const std::vector<Entrant> entrants = {
      {"SMITH", "JOHN", kMen, kLimited, {80, 70, 80, 70}, "BRAMBLEWOOD FLETCHERS"},
      {kHostileLast, kHostileFirst, kMen, kLimited, {75, 75, 75, 75}, kHostileClub},
      {"CLARK", "CAL", kMen, kLimited, {60, 60, 60, 70}, "LIMESTONE"},
      {"BAKER", "BEN", kCadet, kBarebow, {175, 175, 175, 175}, "BRAMBLEWOOD FLETCHERS"},
      {"GREEN", "KAREN", kLadies, kBowhunter, {300, 300, 300, 300}, "M\x9ANSTER"},  // MÜNSTER
      {"ZERO", "ZED", kJunior, kLimited, {}, "LIMESTONE"},
  };
  std::vector<ParticipantRecord> records;
  for (const Entrant& e : entrants) records.push_back(MakeRecord(e));
  return records;
}

// The page of the shoot, as a file the parser reads.
class ResultsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing parser fails the test rather than skipping it. FAIL in SetUp is fatal, so
    // GoogleTest does not go on to the test body.
    if (Shell("command -v xmllint >/dev/null 2>&1").code != 0) {
      FAIL() << "xmllint is missing (Debian package libxml2-utils; make deps installs it)";
    }
    records_ = Shoot();
    results_ = RankResults(records_);
    Write(results_, heading_);
  }

  // Replaces the string and the file together, so that searches in page_ and XPath questions are
  // about the same page.
  void Write(const Results& results, const ResultsHeading& heading) {
    std::ostringstream page;
    WriteResultsHtml(page, results, heading);
    page_ = page.str();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before xmllint opens it.
    std::ofstream(file_, std::ios::binary) << page_;
  }

  // What the HTML parser finds at an XPath, serialised by it.
  // A number or a string comes without the line end xmllint adds.
  std::string XPath(const std::string& expression) {
    // The expression stands within double quotes on the shell's command line, so it must use
    // single quotes for its own strings and hold no dollar sign or backquote. The parser's
    // messages are thrown away here; the first test of the fixture looks at them.
    std::string found = Shell("xmllint --html --xpath \"" + expression + "\" " + file_ + " 2>/dev/null").out;
    if (expression.starts_with("count(") || expression.starts_with("string(") || expression.starts_with("sum(")) {
      // Removed so that the answer can be compared directly with a number or a title. Node results
      // keep their line ends, and expected values for those include them.
      if (found.ends_with('\n')) found.pop_back();
    }
    return found;
  }

  // The cells of each row the parser finds in a table body, their text unescaped.
  std::vector<std::vector<std::string>> Rows(const std::string& anchor) {
    const std::string rows = XPath("//section[@id='" + anchor + "']//tbody/tr");
    std::vector<std::vector<std::string>> found;
    // The shortest match ends a row at its first closing tag; a greedy one would take rows on the
    // same line as one.
    const std::regex row("<tr>(.*?)</tr>");
    // The first alternative takes an empty cell that was serialised as self-closed; its group then
    // did not take part and reads as an empty string. Without it the second alternative would take
    // such a cell for an opening tag and swallow the cell after it.
    const std::regex cell("<td[^>]*/>|<td[^>]*>(.*?)</td>");
    for (auto r = std::sregex_iterator(rows.begin(), rows.end(), row); r != std::sregex_iterator(); ++r) {
      const std::string cells = (*r)[1];
      found.emplace_back();
      for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell); c != std::sregex_iterator(); ++c) {
        found.back().push_back(Unescaped((*c)[1]));
      }
    }
    return found;
  }

  // The ampersand is turned back last. Done first, a text that itself spelled out a reference
  // would gain a new one and be decoded twice.
  static std::string Unescaped(std::string text) {
    for (const auto& [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
                                   {"&amp;", "&"}}) {
      for (std::size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, std::string(from).size(), to);
    }
    return text;
  }

  // Must stay ahead of file_, whose initialiser asks it for a path: members are initialised in the
  // order of their declaration.
  testing_support::TempDir dir_;
  std::string file_ = dir_.File("results.html");
  std::vector<ParticipantRecord> records_;
  Results results_;
  ResultsHeading heading_{"BRAMBLEWOOD FLETCHERS", "Autumn Shoot", "2026-10-18"};
  std::string page_;
};

// The old HTML parser of libxml2 does not know the elements HTML added later, nor SVG,
// and says so; anything else it reports is a fault of the page.
TEST_F(ResultsPageTest, TheParserFindsNothingWrongAndThePageIsWellFormedXml) {
  const Ran html = Shell("xmllint --html --noout " + file_ + " 2>&1");
  EXPECT_EQ(html.code, 0);
  const std::regex known("Tag (header|nav|main|section|footer|svg|circle|line|text|rect|g) invalid");
  std::istringstream messages(html.out);
  for (std::string line; std::getline(messages, line);) {
    // A report runs over several lines, with the source text and a pointer below the message; the
    // lines that name no error or warning are passed over.
    if (line.find("parser error") == std::string::npos && line.find("warning") == std::string::npos) continue;
    EXPECT_TRUE(std::regex_search(line, known)) << line;
  }
  // Read again as XML, without the leniency of the HTML parser: an unclosed element that HTML
  // would forgive is an error here, and any output at all fails the test.
  const Ran xml = Shell("xmllint --noout " + file_ + " 2>&1");
  EXPECT_EQ(xml.code, 0) << xml.out;
  EXPECT_EQ(xml.out, "");
}

TEST_F(ResultsPageTest, EveryTableHoldsTheRankingRowByRow) {
  // Three and not four, because the entrant without scores gets no table.
  ASSERT_EQ(results_.tables.size(), 3u);
  std::string sections;
  for (const ResultTable& table : results_.tables) {
    // Built in the form in which xmllint prints an attribute, with a space before it and a line
    // end after it, for the comparison of the order below.
    sections += " id=\"" + TableAnchor(table) + "\"\n";
    std::vector<std::vector<std::string>> expected;
    for (const ResultEntry& e : table.entries) {
      const ParticipantRecord& r = e.record;
      expected.push_back({std::to_string(e.place), ResultName(r), ResultClub(r), std::to_string(r.Score(1)),
                          std::to_string(r.Score(2)), std::to_string(r.Score(3)), std::to_string(r.Score(4)),
                          std::to_string(r.TotalScore())});
    }
    // The cells were unescaped on the way in, so they are compared with the plain values of the
    // ranking.
    EXPECT_EQ(Rows(TableAnchor(table)), expected) << TableAnchor(table);
    const std::string chart = "//section[@id='" + TableAnchor(table) + "']//svg";
    // Adds up the counts carried by the bars, so a participant who fell outside the bands would
    // show as a sum that is too small.
    EXPECT_EQ(XPath("sum(" + chart + "/*[@class='bar']/@data-count)"), std::to_string(table.entries.size()))
        << "the bars of " << TableAnchor(table) << " count every participant";
    // Counted by place and not as the first three entries, since ties can put more than three
    // participants on the medal places. Men Limited has 1, 1 and 3, hence three markers.
    const auto medals = std::count_if(table.entries.begin(), table.entries.end(), [](const ResultEntry& e) { return e.place <= 3; });
    EXPECT_EQ(XPath("count(" + chart + "/*[@class='medal'])"), std::to_string(medals))
        << "a marker for each medal place in " << TableAnchor(table);
    EXPECT_EQ(XPath("string(//section[@id='" + TableAnchor(table) + "']//thead/tr[@class='caption'])"),
              TableTitle(table))
        << "the printed pages name the table above its column headings";
  }
  EXPECT_EQ(XPath("//section/@id"), sections) << "the tables in the ranking's order";
  EXPECT_EQ(XPath("//nav/a/@href"), " href=\"#cadet-barebow\"\n href=\"#ladies-bowhunter\"\n href=\"#men-limited\"\n")
      << "the contents line links every table";
  // Equal totals share the place; the hostile name is among them, whole.
  const auto men = Rows("men-limited");
  // Fatal if it fails, since the lines below index into the rows.
  ASSERT_EQ(men.size(), 3u);
  // The two at 300 come out in the opposite order to the one Shoot() lists them in, so the order
  // within a tie is not that of entry.
  EXPECT_EQ(men[0][0] + " " + men[0][1], "1 <B>&\"Q\", X'Y");
  EXPECT_EQ(men[1][0] + " " + men[1][1], "1 SMITH, JOHN");
  EXPECT_EQ(men[2][0], "3");
  EXPECT_EQ(men[0][2], kHostileClub);
  EXPECT_EQ(Rows("ladies-bowhunter")[0][2], "M\xC3\x9CNSTER") << "code page 437 comes out as UTF-8";
}

TEST_F(ResultsPageTest, NamesAndTextsAreEscapedAndThePageStandsAlone) {
  // Searched in the raw bytes: the parser hands back decoded text and could not show which
  // references were written.
  EXPECT_NE(page_.find("&lt;B&gt;&amp;&quot;Q&quot;, X&#39;Y"), std::string::npos);
  EXPECT_NE(page_.find("A&amp;B &lt;C&gt;"), std::string::npos);
  EXPECT_EQ(page_.find("<B>"), std::string::npos);
  EXPECT_EQ(page_.find("<C>"), std::string::npos);

  // All three heading texts carry tags now, and the page is written afresh, so the searches below
  // see this heading and not the fixture's.
  Write(results_, {"<i>CLUB</i>", "A & B's \"cup\" <script>alert(1)</script>", "<b>today</b>"});
  EXPECT_EQ(page_.find("<script"), std::string::npos);
  EXPECT_EQ(page_.find("<i>"), std::string::npos);
  EXPECT_EQ(page_.find("<b>"), std::string::npos);
  // The other half of the check: after the parser has decoded it, the title is the text that was
  // given, with nothing lost or escaped twice.
  EXPECT_EQ(XPath("string(//h1)"), "A & B's \"cup\" <script>alert(1)</script>");
  EXPECT_EQ(XPath("string(//p[@class='club'])"), "<i>CLUB</i>");
  EXPECT_EQ(XPath("string(//p[@class='date'])"), "<b>today</b>");
  // Nothing to fetch: no script, no file beside it, no address but the SVG namespace.
  for (const char* outside : {"<script", "src=", "url(", "@import", "<link", "href=\"http"}) {
    EXPECT_EQ(page_.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page_.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />"),
            std::string::npos);
  EXPECT_NE(page_.find("@media print"), std::string::npos);
}

TEST_F(ResultsPageTest, WithoutScoresThePageSaysSoAndStillParses) {
  // One entrant with no scores leaves the ranking without tables, which takes the page down its
  // branch with neither contents line nor tables. Club and date are empty as well.
  Write(RankResults(std::vector<ParticipantRecord>{MakeRecord({"ZERO", "ZED", kMen, kLimited, {}})}),
        {"", "Results", ""});
  EXPECT_EQ(Shell("xmllint --noout " + file_ + " 2>&1").out, "");
  EXPECT_EQ(XPath("string(//main/p)"), "No participant has a total above 0 yet.");
  EXPECT_EQ(XPath("count(//table)"), "0");
  EXPECT_EQ(XPath("count(//p[@class='club'])"), "0") << "no club name set: no club line";
  // With neither club nor date, the title must stand without a dash.
  EXPECT_EQ(XPath("string(//title)"), "Results");
}

// The live form: the same page with its change mark, its poll interval and the one
// script, whose text is what the server hashes for its Content-Security-Policy.
TEST_F(ResultsPageTest, TheLivePageCarriesItsMarkAndOneScriptOfItsOwn) {
  // Both values differ from the defaults of LivePage, so a page that ignored them would be
  // noticed.
  const LivePage live{"0123abcd", 5};
  std::ostringstream page;
  // Write() has no live argument, so the page is made here, and page_ and file_ are replaced by
  // hand for the helpers to read.
  WriteResultsHtml(page, results_, heading_, &live);
  page_ = page.str();
  std::ofstream(file_, std::ios::binary) << page_;
  EXPECT_EQ(Shell("xmllint --noout " + file_ + " 2>&1").out, "");
  EXPECT_EQ(XPath("string(//body/@data-version)"), "0123abcd");
  EXPECT_EQ(XPath("string(//body/@data-poll)"), "5");
  EXPECT_EQ(XPath("count(//script)"), "1");
  EXPECT_NE(page_.find("<script>" + std::string(ResultsPageScript()) + "</script>"), std::string::npos);
  EXPECT_NE(page_.find("<style>" + std::string(ResultsPageStyle()) + "</style>"), std::string::npos);
  // The script element is missing from this list because the live page has one. In its place the
  // list bars eval and innerHTML: the page's script puts parsed nodes in place, not strings of
  // markup.
  for (const char* outside : {"src=", "url(", "@import", "<link", "href=\"http", "eval(", "innerHTML"}) {
    EXPECT_EQ(page_.find(outside), std::string::npos) << outside;
  }
  EXPECT_EQ(Rows("men-limited").size(), 3u) << "the tables as in the file";
}

TEST(TotalsHistogram, BandsOfRoundWidthsThatCountEveryTotal) {
  // How the expected values come about: 300 to 317 is 18 one-point bands, within the limit of 24.
  // 300 to 340 would need 41, so the width becomes 2 and 21 bands reach 341. 1 to 1200 at width 50
  // would start at 0 and need 25 bands, one too many, so the width becomes 100 with 13. A single
  // total of 300 is padded to ten bands, 296 to 305, and for 2 and 3 the padding stops at 0.
  struct Case {
    const char* what;
    std::vector<int> totals;  // of one table
    int width;                // expected points per band
    int from;                 // expected lowest band
    std::size_t bands;
  } cases[] = {
      {"one participant: ten one-point bands around it", {300}, 1, 296, 10},
      {"a narrow spread: one point a band", {300, 305, 317}, 1, 300, 18},
      {"41 points: two a band", {300, 340, 320, 320}, 2, 300, 21},
      {"the whole range of totals", {1, 600, 1200, 1150}, 100, 0, 13},
      {"191 equal totals stack in one band", std::vector<int>(191, 250), 1, 246, 10},
      {"a total near 0 does not go below it", {2, 3}, 1, 0, 10},
  };
  for (const Case& c : cases) {
    std::vector<ParticipantRecord> records;
    for (std::size_t i = 0; i < c.totals.size(); ++i) {
      // The running number keeps the names apart once the letter repeats after 26 entrants. The
      // whole total goes into the first round, so the sum of the rounds is the number in the case.
      records.push_back(MakeRecord({"A" + std::string(1, static_cast<char>('A' + i % 26)) + std::to_string(i), "B",
                                    kMen, kLimited, {c.totals[i]}}));
    }
    const Results results = RankResults(records);
    // All entrants share a category and class, so there must be one table, and the next line may
    // index it.
    ASSERT_EQ(results.tables.size(), 1u) << c.what;
    const TotalsHistogram h = HistogramOfTotals(results.tables[0]);
    EXPECT_EQ(h.width, c.width) << c.what;
    // Fatal if it fails, because front() below needs at least one band.
    ASSERT_EQ(h.bands.size(), c.bands) << c.what;
    EXPECT_EQ(h.bands.front().from, c.from) << c.what;
    EXPECT_LE(h.bands.size(), static_cast<std::size_t>(kMostBands)) << c.what;
    int counted = 0;
    for (std::size_t i = 0; i < h.bands.size(); ++i) {
      // Neighbouring bands must follow without a gap or an overlap, each one width above the last.
      EXPECT_EQ(h.bands[i].from, c.from + static_cast<int>(i) * c.width) << c.what;
      // Counts afresh from the case's own totals, with the lower end of a band included and the
      // upper end not, so 302 belongs to the band from 302 and not to the one from 300.
      const int in_band = static_cast<int>(std::count_if(c.totals.begin(), c.totals.end(), [&](int t) {
        return t >= h.bands[i].from && t < h.bands[i].from + c.width;
      }));
      EXPECT_EQ(h.bands[i].count, in_band) << c.what << ", band from " << h.bands[i].from;
      counted += h.bands[i].count;
    }
    // The comparison band by band cannot see a total that lies outside them all; this sum can.
    EXPECT_EQ(counted, static_cast<int>(c.totals.size())) << c.what;
  }
}

// The scoreboard read back by the parser: every table's rows in ranking order with the
// medal places marked, texts escaped, and one script of its own.
TEST_F(ResultsPageTest, TheBoardHoldsEveryTableWithTheLeadersFirst) {
  std::ostringstream board;
  // The last argument should come out as data-turn and the version as data-version, which the two
  // XPath checks below tell apart.
  WriteResultsBoard(board, results_, heading_, LivePage{"feed", 3}, 6);
  page_ = board.str();
  std::ofstream(file_, std::ios::binary) << page_;
  EXPECT_EQ(Shell("xmllint --noout " + file_ + " 2>&1").out, "");
  EXPECT_EQ(XPath("string(//body/@data-turn)"), "6");
  EXPECT_EQ(XPath("string(//body/@data-version)"), "feed");
  EXPECT_EQ(XPath("count(//main/section)"), std::to_string(results_.tables.size()));
  for (const ResultTable& table : results_.tables) {
    const std::string at = "//section[@id='" + TableAnchor(table) + "']";
    EXPECT_EQ(XPath("string(" + at + "//h2/span[@class='name'])"), TableTitle(table));
    EXPECT_EQ(XPath("count(" + at + "//tbody/tr)"), std::to_string(table.entries.size()));
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
      const ResultEntry& e = table.entries[i];
      // XPath counts positions from 1, hence the index plus one.
      const std::string row = at + "//tbody/tr[" + std::to_string(i + 1) + "]";
      EXPECT_EQ(XPath("string(" + row + "/td[1])"), std::to_string(e.place));
      EXPECT_EQ(XPath("string(" + row + "/td[2])"), ResultName(e.record));
      EXPECT_EQ(XPath("string(" + row + "/td[last()])"), std::to_string(e.record.TotalScore()));
      // The string of a missing attribute is empty, so one comparison covers both cases. Men
      // Limited expects medal1 twice and then medal3, by place and not by row number.
      EXPECT_EQ(XPath("string(" + row + "/@class)"), e.place <= 3 ? "medal" + std::to_string(e.place) : "");
    }
  }
  EXPECT_NE(page_.find("&lt;B&gt;&amp;&quot;Q&quot;, X&#39;Y"), std::string::npos);
  EXPECT_EQ(page_.find("<B>"), std::string::npos);
  EXPECT_EQ(XPath("count(//script)"), "1");
  // The board's script and style must stand between their tags exactly as the accessors return
  // them.
  EXPECT_NE(page_.find("<script>" + std::string(BoardScript()) + "</script>"), std::string::npos);
  EXPECT_NE(page_.find("<style>" + std::string(BoardStyle()) + "</style>"), std::string::npos);
}

// What a published result needs and nothing more: an address, a telephone number, a
// sponsor stay out unless every column is asked for.
TEST(ResultsCsv, OneRowPerRankedParticipantWithWhatAPublishedResultNeeds) {
  // The shared shoot with the private fields filled in; were they left empty, their absence from
  // the output would prove nothing.
  std::vector<ParticipantRecord> records = Shoot();
  for (ParticipantRecord& r : records) {
    r.SetAddress("12 ELM STREET");
    r.SetCity("KINGSTON");
    r.SetPostalCode("K7L-3N6");
    r.SetTelephone("613-555-0199");
    r.SetCompany("ACME");
  }
  std::ostringstream out;
  WriteResultsCsv(out, RankResults(records));
  // The last name with quotes is enclosed in quotes and has its own doubled, while the ampersand
  // and angle brackets stay as they are, since CSV needs no HTML escaping. ZERO has no row.
  const std::string expected =
      "category,class,place,last_name,first_name,home_club,score1,score2,score3,score4,total\r\n"
      "CADET,BAREBOW,1,BAKER,BEN,BRAMBLEWOOD FLETCHERS,175,175,175,175,700\r\n"
      "LADIES,BOWHUNTER,1,GREEN,KAREN,M\xC3\x9CNSTER,300,300,300,300,1200\r\n"
      "MEN,LIMITED,1,\"<B>&\"\"Q\"\"\",X'Y,A&B <C>,75,75,75,75,300\r\n"
      "MEN,LIMITED,1,SMITH,JOHN,BRAMBLEWOOD FLETCHERS,80,70,80,70,300\r\n"
      "MEN,LIMITED,3,CLARK,CAL,LIMESTONE,60,60,60,70,250\r\n";
  EXPECT_EQ(out.str(), expected);
  // Nor do the page and the text carry them.
  std::ostringstream page, text;
  // An empty heading leaves the default title Results and no club or date, so a private text found
  // in the output could come only from the records.
  WriteResultsHtml(page, RankResults(records), {});
  WriteResultsText(text, RankResults(records), {});
  for (const std::string& form : {out.str(), page.str(), text.str()}) {
    for (const char* kept_private : {"ELM STREET", "KINGSTON", "K7L-3N6", "613-555-0199", "ACME"}) {
      // The first 60 characters in the message tell which of the three forms failed.
      EXPECT_EQ(form.find(kept_private), std::string::npos) << kept_private << " in " << form.substr(0, 60);
    }
  }

  // Every column, on request: export's, category and class moved to the front.
  std::ostringstream all;
  WriteResultsCsv(all, RankResults(records), {}, ResultsColumns::kAll);
  // The header and the first row are enough to show the order. BAKER comes first because the cadet
  // table does; the empty province leaves two commas together.
  EXPECT_TRUE(all.str().starts_with(
      "category,class,place,last_name,first_name,address,city,province,postal_code,telephone,home_club,"
      "sponsored,company,score1,score2,score3,score4,total\r\n"
      "CADET,BAREBOW,1,BAKER,BEN,12 ELM STREET,KINGSTON,,K7L-3N6,613-555-0199,BRAMBLEWOOD FLETCHERS,N,ACME,"
      "175,175,175,175,700\r\n"))
      << all.str();
  const std::vector<std::string> columns = ResultsCsvColumns(ResultsColumns::kAll);
  // Leaves out category, class and place; what remains must be export's own columns in export's
  // order, whatever they are, so this check follows a change to them.
  std::vector<std::string> rest(columns.begin() + 3, columns.end());
  std::vector<std::string> exported(kExportColumns.begin(), kExportColumns.end());
  std::erase(exported, "category");
  std::erase(exported, "class");
  EXPECT_EQ(rest, exported);
}

TEST(ResultsText, TheTablesAsAlignedPlainText) {
  const std::vector<ParticipantRecord> records = Shoot();
  std::ostringstream out;
  WriteResultsText(out, RankResults(records), {"BRAMBLEWOOD FLETCHERS", "Autumn Shoot", "2026-10-18"});
  // The widths are worked out per table: the scores take three columns where they reach 100, but
  // two in Men Limited. MÜNSTER is padded by characters, not bytes, or the figures of its row
  // would stand one column too far left. Names keep their angle brackets and quotes, as plain text
  // needs no escaping.
  const std::string expected =
      "BRAMBLEWOOD FLETCHERS\n"
      "Autumn Shoot\n"
      "2026-10-18\n"
      "\n"
      "Cadet Barebow (1), Ladies Bowhunter (1), Men Limited (3)\n"
      "\n"
      "Cadet Barebow\n"
      "=============\n"
      "Place  Name        Club                    R1   R2   R3   R4  Total\n"
      "    1  BAKER, BEN  BRAMBLEWOOD FLETCHERS  175  175  175  175    700\n"
      "\n"
      "Ladies Bowhunter\n"
      "================\n"
      "Place  Name          Club      R1   R2   R3   R4  Total\n"
      "    1  GREEN, KAREN  M\xC3\x9CNSTER  300  300  300  300   1200\n"
      "\n"
      "Men Limited\n"
      "===========\n"
      "Place  Name          Club                   R1  R2  R3  R4  Total\n"
      "    1  <B>&\"Q\", X'Y  A&B <C>                75  75  75  75    300\n"
      "    1  SMITH, JOHN   BRAMBLEWOOD FLETCHERS  80  70  80  70    300\n"
      "    3  CLARK, CAL    LIMESTONE              60  60  60  70    250\n";
  EXPECT_EQ(out.str(), expected);
}

TEST(CleanUtf8, KeepsWellFormedTextAndReplacesTheRest) {
  const std::string r = "\xEF\xBF\xBD";
  // The cases for refused input expect one mark per byte: a four-byte form above U+10FFFF gives
  // four. Characters of two, three and four bytes must come through unchanged beside them.
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain ASCII", "plain ASCII"},
      {"M\xC3\xBCnster \xE2\x80\x93 \xF0\x9F\x8E\xAF", "M\xC3\xBCnster \xE2\x80\x93 \xF0\x9F\x8E\xAF"},
      {"a\x1B[31mb", "a" + r + "[31mb"},          // a terminal control
      {"line\nbreak\ttab", "line" + r + "break" + r + "tab"},
      {"\x7F\xC2\x85", r + r},                     // DEL and a C1 control
      {"\xFF\xC3", r + r},                         // not UTF-8; a sequence cut short
      {"\xC0\xAF", r + r},                         // an overlong form
      {"\xED\xA0\x80", r + r + r},                 // a surrogate
      {"\xF4\x90\x80\x80", r + r + r + r},         // above U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(CleanUtf8(c.in), c.out) << c.in;
  // All five references in one text; the ampersands that begin the written references must not be
  // escaped again.
  EXPECT_EQ(HtmlEscaped("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
}

// Tests the form and not the day, which could change between two readings of the clock. The empty
// string of a failed conversion would not match.
TEST(TodaysDate, IsAnIsoDate) { EXPECT_TRUE(std::regex_match(TodaysDate(), std::regex("\\d{4}-\\d{2}-\\d{2}"))); }

}  // namespace
}  // namespace participant
