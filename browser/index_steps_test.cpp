// The index steps: plain, filtered (passing over rejected entries, with the numbers of
// a search or find that comes up empty), and retried while a lock stops them.
#include "browser/index_steps.h"

#include <gtest/gtest.h>

#include "browser/browser_test_fixture.h"
#include "store/errors.h"

namespace browser::testing {
namespace {

// The files live in memory so that the retry test can make a chosen read fail and count the reads.
class IndexStepsTest : public InMemoryBrowserTest {
 protected:
  // Accepts the records whose number is a multiple of 10 below 300.
  void FilterTens() {
    // Records go into a new fileblock in order, so ref n carries the key "N" and n in three
    // digits. The bound below 300 rejects N300 too, which leaves N290 as the last accepted entry
    // with ten rejected ones after it.
    SetBrowserFilter([](Fileblock*, int, RecordRef ref, const std::string&) {
      return ref % 10 == 0 && ref < 300;
    });
  }
};

TEST_F(IndexStepsTest, FilteredStepsPassOverRejectedEntries) {
  FilterTens();
  RecordRef ref = 0;
  std::string key = "N011";
  EXPECT_EQ(SearchStep(fb_, 1, ref, key).kind(), store::ErrorKind::kNone);
  // The search lands on N011, which the filter rejects, and moves on entry by entry to N020.
  EXPECT_EQ(ref, 20);
  EXPECT_EQ(NextStep(fb_, 1, ref, key).kind(), store::ErrorKind::kNone);
  EXPECT_EQ(ref, 30);
  EXPECT_EQ(PreviousStep(fb_, 1, ref, key).kind(), store::ErrorKind::kNone);
  EXPECT_EQ(ref, 20);
  key = "N155";
  ref = 155;
  EXPECT_EQ(FindEntryStep(fb_, 1, ref, key, +1).kind(), store::ErrorKind::kNone);
  EXPECT_EQ(key, "N160");
  key = "N155";
  ref = 155;
  EXPECT_EQ(FindEntryStep(fb_, 1, ref, key, -1).kind(), store::ErrorKind::kNone);
  EXPECT_EQ(key, "N150");
  EXPECT_TRUE(BrowserFiltering());
  ClearBrowserFilter();
  EXPECT_FALSE(BrowserFiltering());
  // ref is still 150 from the find before, so the pair (N155, 150) is not in the index; direction
  // +1 takes the next greater pair, (N155, 155).
  key = "N155";
  EXPECT_EQ(FindEntryStep(fb_, 1, ref, key, +1).kind(), store::ErrorKind::kNone);
  EXPECT_EQ(key, "N155");
}

TEST_F(IndexStepsTest, FilteredStepsThatFindNothingSayWhy) {
  FilterTens();
  struct Case {
    const char* what;
    std::function<store::Status(RecordRef&, std::string&)> step;
    std::string key;
    RecordRef ref;
    int16_t error;
  };
  // The code tells how the step ended. From N291 a search and a find both run past N300, but the
  // search turns the end of the index into kErrNoKeyAbove while the find keeps kErrNoNext. The
  // exact find stops at the rejected entry without moving.
  const Case cases[] = {
      {"an exact find of a rejected entry",
       [&](auto& r, auto& k) { return FindEntryStep(fb_, 1, r, k, 0); }, "N155", 155,
       store::kErrEntryAbsent},
      {"a search past the last accepted entry",
       [&](auto& r, auto& k) { return SearchStep(fb_, 1, r, k); }, "N301", 0,
       store::kErrNoKeyAbove},
      {"a search between the last accepted entry and the end",
       [&](auto& r, auto& k) { return SearchStep(fb_, 1, r, k); }, "N291", 0,
       store::kErrNoKeyAbove},
      {"a find after the last accepted entry",
       [&](auto& r, auto& k) { return FindEntryStep(fb_, 1, r, k, +1); }, "N291", 291,
       store::kErrNoNext},
      {"a find before the first accepted entry",
       [&](auto& r, auto& k) { return FindEntryStep(fb_, 1, r, k, -1); }, "N009", 9,
       store::kErrNoPrevious},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The step overwrites both arguments, so it gets copies of the case's values.
    RecordRef ref = c.ref;
    std::string key = c.key;
    const store::Status step = c.step(ref, key);
    EXPECT_EQ(step.kind(), store::ErrorKind::kExpected);
    EXPECT_FALSE(step.ok());
    EXPECT_EQ(step.code(), c.error);
  }
}

TEST_F(IndexStepsTest, WhatTheFilterDoesToTheStoreResultIsUndone) {
  // The empty key starts the search at N001, so the filter runs seven times, the last time on the
  // entry it accepts. Its failed read would leave IsamSuccess false if Rejected did not restore
  // the step's result.
  SetBrowserFilter([this](Fileblock* fb, int, RecordRef ref, const std::string&) {
    std::vector<std::uint8_t> buffer(kSampleLength);
    RecordRead(fb, 9999, buffer);  // fails, as a filter's read of a vanished record would
    return ref == 7;
  });
  RecordRef ref = 0;
  std::string key;
  EXPECT_EQ(SearchStep(fb_, 1, ref, key).kind(), store::ErrorKind::kNone);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(ref, 7);
}

TEST_F(IndexStepsTest, AStepIsRetriedWhileALockStopsItUpToTheRetryCount) {
  struct Case {
    std::uint16_t retries;
    store::ErrorKind kind;
  };
  using enum store::ErrorKind;
  // One read fails, so two attempts are enough; a count of 0 still makes one.
  for (const Case c : {Case{50, kNone}, Case{2, kNone}, Case{1, kTryAgain}, Case{0, kTryAgain}}) {
    SCOPED_TRACE(c.retries);
    Settings().lock_retry_count = c.retries;
    // With the pages still in the pool the search might not read the files, and the injected fault
    // would not be met.
    Reopen();
    files().FailRead(1, store::Fault::kNotReady);
    const uint64_t reads = files().reads();
    RecordRef ref = 0;
    std::string key = "N123";
    EXPECT_EQ(SearchStep(fb_, 1, ref, key).kind(), c.kind);
    if (c.kind == kNone) {
      EXPECT_EQ(ref, 123);
    } else {
      EXPECT_EQ(IsamError, store::kErrNotReady);
      EXPECT_EQ(files().reads() - reads, 1u) << "tried once only";
    }
  }
}

}  // namespace
}  // namespace browser::testing
