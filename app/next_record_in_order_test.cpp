#include "app/dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/print_test_support.h"
#include "store/errors.h"

namespace app {
namespace {

using print_testing::Entrant;
using print_testing::ListsFixture;

class NextRecordInOrderTest : public ListsFixture {};

TEST_F(NextRecordInOrderTest, WalksTheIndexThenWrapsToTheFirstEntryAndSaysSo) {
  Build({{"YOUNG", "PETER", 3, 1, {1, 2, 3, 4}, ""},
         {"ADAMS", "JOHN", 3, 1, {9, 9, 9, 9}, ""},
         {"KING", "ED", 3, 1, {5, 5, 5, 5}, ""}});
  IndexResetPosition(fileblock_, club::kKeyLastName);
  RecordRef ref = 0;
  std::string key;
  club::ParticipantRecord record;
  struct Step {
    bool result;
    RecordRef ref;
    const char* last;
  } steps[] = {
      {true, 2, "ADAMS"},  {true, 3, "KING"}, {true, 1, "YOUNG"},
      {false, 2, "ADAMS"},  // passed the end: back on the first entry, its record read
      {true, 3, "KING"},    // and the walk goes on from there
  };
  for (const Step& s : steps) {
    EXPECT_EQ(NextRecordInOrder(fileblock_, club::kKeyLastName, ref, key, record), s.result) << s.last;
    EXPECT_TRUE(IsamSuccess) << s.last;
    EXPECT_EQ(ref, s.ref);
    EXPECT_EQ(record.LastName(), s.last);
  }
  EXPECT_FALSE(State().lock_retry);

  // The Total Score index hands back its stored keys, which the next step takes again.
  IndexResetPosition(fileblock_, club::kKeyTotalScore);
  std::vector<int> totals;
  while (NextRecordInOrder(fileblock_, club::kKeyTotalScore, ref, key, record))
    totals.push_back(record.TotalScore());
  EXPECT_EQ(totals, (std::vector<int>{36, 20, 10}));
}

TEST_F(NextRecordInOrderTest, AnEmptyIndexGivesFalseAndAFailure) {
  Build({});
  RecordRef ref = 0;
  std::string key;
  club::ParticipantRecord record;
  record.SetLastName("UNTOUCHED");
  EXPECT_FALSE(NextRecordInOrder(fileblock_, club::kKeyLastName, ref, key, record));
  EXPECT_FALSE(IsamSuccess);
  EXPECT_EQ(IsamError, store::kErrNoNext);
  EXPECT_EQ(record.LastName(), "UNTOUCHED");
}

}  // namespace
}  // namespace app
