/*
 * Drives ProgressLine with a string stream in place of the terminal, so that carriage returns,
 * wipes and line feeds are compared byte for byte. Where the redraw interval or the rate matters,
 * a clock moved by hand is passed in and no test has to sleep. Text() is checked for what the line
 * says, the stream for what was written.
 */
#include "tool/progress_line.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tool {
namespace {

using namespace std::chrono_literals;

// A clock the test moves by hand.
struct FakeClock {
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock clock() {
    // The lambda keeps a pointer to this clock, so a test declares the clock before the line that
    // uses it.
    return [this] { return now; };
  }
};

TEST(ProgressLine, ShowsRowsPercentAndRateRedrawnAtMostTenTimesASecond) {
  FakeClock time;
  std::ostringstream err;
  ProgressLine line(err, true, "import big.csv", time.clock());
  line.SetTotal(1000);
  line.Update(1, 10);
  EXPECT_EQ(err.str(), "\rimport big.csv: 1 row, 1%");
  time.now += 50ms;
  line.Update(2, 20);  // too soon: not drawn
  EXPECT_EQ(err.str(), "\rimport big.csv: 1 row, 1%");
  // 50 ms and 950 ms make one second since the start, hence 3000 rows/s.
  time.now += 950ms;
  line.Update(3000, 500);
  EXPECT_EQ(line.Text(), "import big.csv: 3000 rows, 50%, 3000 rows/s");
  EXPECT_TRUE(err.str().ends_with("\rimport big.csv: 3000 rows, 50%, 3000 rows/s"));
  line.Finish();
  EXPECT_TRUE(err.str().ends_with("3000 rows/s\n"));
  line.Update(4000, 900);  // after Finish nothing more is drawn
  EXPECT_TRUE(err.str().ends_with("3000 rows/s\n"));
}

TEST(ProgressLine, UnknownTotalsStagesAndOverlongCountsStayWithinTheLine) {
  struct Case {
    std::int64_t total, rows, done;
    std::string stage, text;
  };
  // A done beyond the total shows 100%, a negative one 0%. In the last case done * 100 would
  // overflow 64 bits.
  const Case cases[] = {
      {0, 5, 5, "", "x: 5 rows"},
      {10, 5, 50, "", "x: 5 rows, 100%"},
      {10, 0, -3, "", "x: 0 rows, 0%"},
      {INT64_MAX, 7, INT64_MAX / 2, "index 3 of 5", "x (index 3 of 5): 7 rows, 50%"},
  };
  for (const auto& c : cases) {
    FakeClock time;
    std::ostringstream err;
    ProgressLine line(err, true, "x", time.clock());
    line.SetTotal(c.total);
    line.SetStage(c.stage);
    line.Update(c.rows, c.done);
    EXPECT_EQ(line.Text(), c.text);
  }
}

TEST(ProgressLine, AMessageWipesTheLineFirstAndAShorterLineCoversTheLonger) {
  FakeClock time;
  std::ostringstream err;
  ProgressLine line(err, true, "remove", time.clock());
  line.Update(12345, 0);
  line.messages() << "line 3: no participant\n";
  // "remove: 12345 rows" has 18 characters, so 18 blanks cover it between two carriage returns.
  EXPECT_EQ(err.str(), "\rremove: 12345 rows\r                  \rline 3: no participant\n");
  line.messages() << "line 4: again\n";  // the line is not on the screen: nothing to wipe
  EXPECT_TRUE(err.str().ends_with("participant\nline 4: again\n"));
  time.now += 200ms;
  line.Update(1, 0);
  EXPECT_TRUE(err.str().ends_with("again\n\rremove: 1 row")) << err.str();
}

TEST(ProgressLine, NotShownItWritesNothingAndMessagesPassUnchanged) {
  std::ostringstream err;
  {
    ProgressLine line(err, false, "export");
    line.SetTotal(10);
    line.Update(5, 5);
    line.messages() << "a message\n";
    line.Finish();
  }
  EXPECT_EQ(err.str(), "a message\n");
}

TEST(ProgressLine, ALineLeftUnfinishedIsWipedWhenItEnds) {
  // The temporary is destroyed at the end of the statement without Finish, which leaves the wipe
  // to the destructor.
  std::ostringstream err;
  { ProgressLine(err, true, "rebuild").Update(1, 0); }
  EXPECT_EQ(err.str(), "\rrebuild: 1 row\r              \r");
}

}  // namespace
}  // namespace tool
