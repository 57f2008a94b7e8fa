#include "store/internal/entry_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testing/fault_files.h"
#include "store/internal/index_file.h"

namespace store {
namespace {

using Entry = std::pair<std::string, RecordRef>;

// Keys that stress the order: empty keys, zero and 0xFF bytes, prefixes of each other,
// long runs of equal keys; RecordRefs of either sign.
std::vector<Entry> HardEntries(size_t n, int key_length, uint32_t seed) {
  std::mt19937 random(seed);
  // The length is given because the text starts with a zero byte, which would otherwise end it.
  // The literal is split before AB, as a hex escape takes in every hex digit that follows.
  const std::string alphabet("\x00\x01" "AB\x7F\x80\xFE\xFF", 8);
  std::vector<Entry> out;
  for (size_t i = 0; i < n; ++i) {
    std::string key;
    const int length = static_cast<int>(random() % (key_length + 1));
    for (int c = 0; c < length; ++c) key.push_back(alphabet[random() % alphabet.size()]);
    if (random() % 4 == 0 && !out.empty()) key = out[random() % out.size()].first;  // equal keys
    if (random() % 8 == 0 && !key.empty()) key.pop_back();                          // prefixes
    RecordRef ref = static_cast<RecordRef>(random());
    if (random() % 16 == 0) ref = -ref;
    out.emplace_back(key, ref);
  }
  return out;
}

// Uses the index's own comparison, not the sorter's encoded bytes, so an encoding mistake shows as
// a difference.
std::vector<Entry> Sorted(std::vector<Entry> entries) {
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return CompareEntries(a.first, a.second, b.first, b.second, true) < 0;
  });
  return entries;
}

std::vector<Entry> ReadAll(EntrySorter& sorter) {
  std::vector<Entry> out;
  for (;;) {
    bool more = false;
    std::string_view key;
    RecordRef ref = 0;
    EXPECT_EQ(sorter.Next(more, key, ref), Status::Ok());
    // A failed Next leaves more false, so an error ends the loop too.
    if (!more) break;
    out.emplace_back(std::string(key), ref);
  }
  return out;
}

TEST(EntrySortTest, ReadsBackInEntryOrderInMemoryOrThroughRunsOnDisk) {
  struct Case {
    const char* what;
    size_t entries;
    int key_length;
    uint64_t limit;
    bool spills;
  };
  const Case cases[] = {
      {"none", 0, 5, kSortBudgetBytes, false},
      {"one", 1, 5, kSortBudgetBytes, false},
      {"a small group", 40, 30, kSortBudgetBytes, false},
      {"in memory", 20000, 30, kSortBudgetBytes, false},
      {"one-byte keys", 5000, 1, kSortBudgetBytes, false},
      {"runs on disk", 20000, 30, 64 << 10, true},
      {"a run per few entries", 3000, 10, 2 << 10, true},
  };
  for (const Case& c : cases) {
   for (const int threads : {1, 3}) {
    SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
    SetStoreThreads(threads);
    ScopedFaultFiles files;
    const std::vector<Entry> input = HardEntries(c.entries, c.key_length, 7);
    {
      SortScratch scratch("Arch~.SRT", c.limit);
      EntrySorter sorter(scratch, c.key_length);
      for (const Entry& e : input) ASSERT_EQ(sorter.Add(e.first, e.second), Status::Ok());
      EXPECT_LE(scratch.peak(), c.limit + 64) << "at most one entry beyond the limit";
      ASSERT_EQ(sorter.Sort(), Status::Ok());
      EXPECT_EQ(scratch.runs_written() > 0, c.spills);
      EXPECT_EQ(files->Has("Arch~.SRT"), c.spills);
      const std::vector<Entry> expected = Sorted(input);
      EXPECT_EQ(ReadAll(sorter), expected);
      ASSERT_EQ(sorter.Rewind(), Status::Ok());
      EXPECT_EQ(ReadAll(sorter), expected) << "read a second time";
    }
    EXPECT_FALSE(files->Has("Arch~.SRT")) << "the scratch file goes with the job";
   }
  }
  SetStoreThreads(1);
}

// Sorters of one job sorted side by side, on one thread or several, each through runs on
// disk: each reads back its own entries in order, and the scratch file takes the same
// writes and reads whatever the threads (the runs fall where the entries added put them).
TEST(EntrySortTest, SortedSideBySideOnAnyThreadsWithTheSameRuns) {
  std::vector<std::vector<Entry>> inputs;
  for (uint32_t k = 0; k < 4; ++k) inputs.push_back(HardEntries(6000, 3 + 9 * static_cast<int>(k), 20 + k));
  uint64_t writes[2] = {}, reads[2] = {}, runs[2] = {};
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetStoreThreads(threads);
    ScopedFaultFiles files;
    const int at = threads == 1 ? 0 : 1;
    {
      SortScratch scratch("Arch~.SRT", 96 << 10);
      std::vector<std::unique_ptr<EntrySorter>> sorters;
      for (uint32_t k = 0; k < 4; ++k) sorters.push_back(std::make_unique<EntrySorter>(scratch, 3 + 9 * static_cast<int>(k)));
      for (size_t i = 0; i < inputs[0].size(); ++i) {
        for (uint32_t k = 0; k < 4; ++k) ASSERT_EQ(sorters[k]->Add(inputs[k][i].first, inputs[k][i].second), Status::Ok());
        ASSERT_LE(scratch.in_memory(), scratch.limit() + 64);
      }
      std::vector<EntrySorter*> all;
      for (auto& sorter : sorters) all.push_back(sorter.get());
      ASSERT_EQ(EntrySorter::SortSideBySide(all), Status::Ok());
      for (uint32_t k = 0; k < 4; ++k) EXPECT_EQ(ReadAll(*sorters[k]), Sorted(inputs[k])) << "sorter " << k;
      runs[at] = scratch.runs_written();
    }
    writes[at] = files->writes();
    reads[at] = files->reads();
  }
  SetStoreThreads(1);
  EXPECT_GT(runs[0], 4u);
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(reads[0], reads[1]);
}

// Entries added in ascending RecordRef order (as a rebuild and an import add them) with
// few distinct keys, so that large groups share a key: keys that agree but for their last
// byte, their length or a zero past a shorter one, at every key length around the 8-byte
// steps of the sort.
TEST(EntrySortTest, FewKeysInAscendingRefOrderReadBackInEntryOrder) {
  for (const int key_length : {1, 5, 7, 8, 9, 15, 16, 17, 26, 30}) {
    SCOPED_TRACE(key_length);
    std::mt19937 random(static_cast<uint32_t>(key_length));
    const std::string full(static_cast<size_t>(key_length), 'K');
    // The empty key and the single zero byte pad to the same bytes; only the length byte, 0
    // against 1, puts the empty key first.
    std::vector<std::string> keys = {full, full.substr(0, key_length - 1), "", std::string(1, '\0')};
    std::string last = full;
    last.back() = 'L';
    keys.push_back(last);
    if (key_length > 1) keys.push_back(full.substr(0, key_length - 1) + std::string(1, '\0'));
    if (key_length > 8) keys.push_back(full.substr(0, 8));
    std::vector<Entry> input;
    // Strictly ascending refs keep the sorter's ordering by entry number in use; one repeated or
    // lower ref would switch it off.
    for (RecordRef ref = -40; ref < 6000; ++ref) input.emplace_back(keys[random() % keys.size()], ref);
    ScopedFaultFiles files;
    SortScratch scratch("Arch~.SRT");
    EntrySorter sorter(scratch, key_length);
    for (const Entry& e : input) ASSERT_EQ(sorter.Add(e.first, e.second), Status::Ok());
    ASSERT_EQ(sorter.Sort(), Status::Ok());
    EXPECT_EQ(ReadAll(sorter), Sorted(input));
  }
}

// The sorters of one job share its limit: the largest one in memory goes to disk first,
// and each still reads back its own entries.
TEST(EntrySortTest, SortersOfOneJobShareTheLimit) {
  ScopedFaultFiles files;
  SortScratch scratch("Arch~.SRT", 32 << 10);
  EntrySorter wide(scratch, 30);
  EntrySorter narrow(scratch, 2);
  const std::vector<Entry> a = HardEntries(4000, 30, 1);
  const std::vector<Entry> b = HardEntries(4000, 2, 2);
  // A pair costs 51 + 23 = 74 bytes. After 442 pairs 32708 are charged; the next makes 32782, over
  // 32768, so narrow's Add spills wide, which holds 22593.
  for (size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(wide.Add(a[i].first, a[i].second), Status::Ok());
    ASSERT_EQ(narrow.Add(b[i].first, b[i].second), Status::Ok());
    EXPECT_LE(scratch.in_memory(), scratch.limit());
  }
  ASSERT_EQ(wide.Sort(), Status::Ok());
  ASSERT_EQ(narrow.Sort(), Status::Ok());
  EXPECT_EQ(ReadAll(wide), Sorted(a));
  EXPECT_EQ(ReadAll(narrow), Sorted(b));
}

TEST(EntrySortTest, FailuresAreReportedAndAddNothing) {
  ScopedFaultFiles files;
  SortScratch scratch("Arch~.SRT", 4 << 10);
  EntrySorter sorter(scratch, 5);
  EXPECT_EQ(sorter.Add("SIXSIX", 1), Status(kErrKeyTooLong));
  EXPECT_EQ(sorter.count(), 0u);
  files->FailWrite(1, Fault::kDiskFull);
  Status status;
  // An entry costs 26 bytes, so the 158th Add reaches 4108, passes 4096 and starts the first run,
  // whose write error comes back through Add.
  for (int i = 0; i < 1000 && status.ok(); ++i) status = sorter.Add("KEY", i);
  EXPECT_EQ(status, Status(kErrShortWrite)) << "the run could not be written";
  files->ClearFaults();
}

TEST(EntrySortTest, ScratchFileIsNamedAfterTheDataFile) {
  EXPECT_EQ(ScratchFileName("Arch.DAT"), "Arch~.SRT");
  EXPECT_EQ(ScratchFileName("club/Arch.DAT"), "club/Arch~.SRT");
  // The last dot stands before the last slash, so it belongs to the directory and nothing is cut
  // off.
  EXPECT_EQ(ScratchFileName("a.b/Arch"), "a.b/Arch~.SRT");
}

}  // namespace
}  // namespace store
