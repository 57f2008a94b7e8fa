#include "tool/bulk_import.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tool {
namespace {

// The lines come back exactly, however the rows between them were left out, and only a
// row that does not follow its predecessor's line costs memory.
TEST(TakenLines, GivesEveryRowsLineAndKeepsOnlyTheBreaks) {
  TakenLines lines;
  std::vector<int> model;
  std::mt19937 random(3);
  int line = 1;
  std::size_t breaks = 0;
  for (int i = 0; i < 20000; ++i) {
    const int step = random() % 50 == 0 ? 2 + static_cast<int>(random() % 5) : 1;  // refused rows, long records
    line += step;
    if (step != 1 || i == 0) ++breaks;
    lines.Add(line);
    model.push_back(line);
  }
  ASSERT_EQ(lines.size(), static_cast<int>(model.size()));
  for (int i = 0; i < lines.size(); ++i) ASSERT_EQ(lines.LineOf(i), model[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(lines.runs(), breaks);

  TakenLines one_line_records;
  for (int l = 2; l < 100000; ++l) one_line_records.Add(l);
  EXPECT_EQ(one_line_records.runs(), 1u);
  EXPECT_EQ(one_line_records.LineOf(99997), 99999);
}

}  // namespace
}  // namespace tool
