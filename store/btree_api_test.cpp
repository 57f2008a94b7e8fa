// The public key operations at the edge: error state, argument checks, positions per
// index, Save mode writing through, and damaged index files met during operations.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "store/errors.h"
#include "store/index_shape.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

const std::vector<KeyDefinition> kKeys = {{30, false}, {5, true}};

class IndexApiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FileblockCreate(Name(), 40, 2, kKeys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open(false);
  }
  void TearDown() override {
    if (fb_ != nullptr) FileblockClose(fb_);
  }
  void Open(bool save_mode) {
    FileblockOpen(fb_, Name(), false, false, save_mode, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  std::string Name() const { return dir_.File("Arch"); }

  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
  Fileblock* fb_ = nullptr;
};

TEST_F(IndexApiTest, EmptyIndexGivesTheFiveExpectedFailures) {
  RecordRef ref = 5;
  std::string key = "SMITH";
  struct Case {
    const char* what;
    std::function<void()> call;
    int16_t error;
  };
  const Case cases[] = {
      {"IndexNext", [&] { IndexNext(fb_, 1, ref, key); }, kErrNoNext},
      {"IndexPrevious", [&] { IndexPrevious(fb_, 1, ref, key); }, kErrNoPrevious},
      {"IndexSearch", [&] { IndexSearch(fb_, 1, ref, key); }, kErrNoKeyAbove},
      {"IndexFind", [&] { IndexFind(fb_, 1, ref, key); }, kErrNoSuchKey},
      {"IndexRemove", [&] { IndexRemove(fb_, 1, 1, key); }, kErrNoEntryToRemove},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.call();
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kExpected);
  }
  EXPECT_EQ(key, "SMITH");
}

TEST_F(IndexApiTest, EveryKeyOperationRefusesAKeyNumberOutsideTheIndexes) {
  RecordRef ref = 0;
  std::string key = "A";
  bool on = false;
  const std::function<void(int)> calls[] = {
      [&](int k) { IndexInsert(fb_, k, 1, key); },
      [&](int k) { IndexRemove(fb_, k, 1, key); },
      [&](int k) { IndexFind(fb_, k, ref, key); },
      [&](int k) { IndexSearch(fb_, k, ref, key); },
      [&](int k) { IndexFindEntry(fb_, k, ref, key, 1); },
      [&](int k) { IndexHasEntry(fb_, k, ref, key); },
      [&](int k) { IndexNext(fb_, k, ref, key); },
      [&](int k) { IndexPrevious(fb_, k, ref, key); },
      [&](int k) { IndexResetPosition(fb_, k); },
      [&](int k) { SetAutoReposition(fb_, k, false); },
      [&](int k) { GetAutoReposition(fb_, k, on); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    for (int k : {0, 3}) {
      calls[i](k);
      EXPECT_EQ(IsamError, kErrBadKeyNumber) << "call " << i << " key " << k;
    }
  }
  Fileblock* stale = reinterpret_cast<Fileblock*>(&on);
  IndexInsert(stale, 1, 1, key);
  EXPECT_EQ(IsamError, kErrBadHandle);
}

TEST_F(IndexApiTest, KeysAreCutToThirtyAndTooLongForTheIndexIsRefused) {
  const std::string long_key(35, 'L');
  IndexInsert(fb_, 1, 1, long_key);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  RecordRef ref = 0;
  IndexFind(fb_, 1, ref, std::string(30, 'L') + "XYZ");
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(ref, 1);
  IndexInsert(fb_, 2, 1, "ABCDEF");
  EXPECT_EQ(IsamError, kErrKeyTooLong);
  EXPECT_EQ(KeyCount(fb_, 2), 0);
}

TEST_F(IndexApiTest, PositionsOfTheIndexesAreIndependent) {
  for (int i = 1; i <= 5; ++i) {
    IndexInsert(fb_, 1, i, "NAME" + std::to_string(i));
    IndexInsert(fb_, 2, i, "C" + std::to_string(i));
  }
  RecordRef ref = 0;
  std::string key;
  IndexResetPosition(fb_, 1);
  IndexResetPosition(fb_, 2);
  IndexNext(fb_, 1, ref, key);
  IndexNext(fb_, 1, ref, key);
  EXPECT_EQ(key, "NAME2");
  IndexPrevious(fb_, 2, ref, key);
  EXPECT_EQ(key, "C5");
  IndexNext(fb_, 1, ref, key);
  EXPECT_EQ(key, "NAME3");
  bool on = false;
  SetAutoReposition(fb_, 2, false);
  GetAutoReposition(fb_, 2, on);
  EXPECT_FALSE(on);
  GetAutoReposition(fb_, 1, on);
  EXPECT_TRUE(on);
}

TEST_F(IndexApiTest, SaveModeWritesEveryChangeThroughByTheEndOfTheCall) {
  FileblockClose(fb_);
  Open(true);
  for (int i = 1; i <= 300; ++i) {
    IndexInsert(fb_, 2, i, std::to_string(i % 7));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  for (int i = 1; i <= 300; i += 2) {
    IndexRemove(fb_, 2, i, std::to_string(i % 7));
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  // Still open: what is on disk must already be a whole, consistent fileblock.
  VerifyReport report = VerifyFileblock(Name());
  EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "" : report.findings[0]);
  EXPECT_EQ(testing_support::FileBytes(dir_.File("Arch.DIA")).size(), 1u);
}

// Bytes flipped anywhere in the index file: opening, walking, searching, inserting and
// removing end with an error or a result, never a crash or an endless loop.
TEST(IndexDamageTest, FlippedIndexBytesNeverCrashOrLoop) {
  testing_support::StoreSession session;
  testing_support::TempDir dir;
  const std::string name = dir.File("Arch");
  FileblockCreate(name, 40, 2, kKeys);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  for (int i = 1; i <= 3000; ++i) {
    IndexInsert(fb, 1, i, "K" + std::to_string(i * 7919 % 10007));
    IndexInsert(fb, 2, i, std::to_string(i % 97));
  }
  FileblockClose(fb);
  const std::vector<uint8_t> good = testing_support::FileBytes(dir.File("Arch.IX"));
  std::mt19937 rng(7);
  int opened = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<uint8_t> bad = good;
    for (int f = 0; f < 1 + round % 5; ++f) bad[rng() % bad.size()] ^= static_cast<uint8_t>(1 + rng() % 255);
    testing_support::WriteFileBytes(dir.File("Arch.IX"), bad);
    (void)VerifyFileblock(name);
    FileblockOpen(fb, name, false, false, false, false);
    if (!IsamSuccess) continue;
    for (int k = 1; k <= 2; ++k) {
      RecordRef ref = 0;
      std::string key;
      IndexResetPosition(fb, k);
      for (int step = 0; step < 20000; ++step) {
        IndexNext(fb, k, ref, key);
        if (!IsamSuccess) break;
      }
      IndexResetPosition(fb, k);
      for (int step = 0; step < 200; ++step) IndexPrevious(fb, k, ref, key);
      for (int i = 1; i <= 100; ++i) {
        std::string probe = k == 1 ? "K" + std::to_string(i * 31) : std::to_string(i % 97);
        IndexFind(fb, k, ref, probe);
        IndexHasEntry(fb, k, i, probe);
        IndexInsert(fb, k, 5000 + i, probe);
        IndexRemove(fb, k, i, probe);
      }
    }
    FileblockClose(fb);
    ASSERT_EQ(fb, nullptr) << IsamError;
    opened++;
  }
  EXPECT_GT(opened, 10) << "most damage is inside pages, which the open does not read";
}

// Indexes of damaged files, built page by page over in-memory files: one index of key
// length 5 without duplicates (pages of 874 bytes, one to a slot).
class HandBuiltIndexTest : public testing_support::FileblockTest {
 protected:
  static constexpr uint64_t kSlotSize = 62 * 5 + 564;

  struct Page {
    int32_t left_child = 0;
    std::vector<std::pair<int32_t, int32_t>> items;  // (RecordRef, child); key from the ref
  };
  static std::string KeyOf(int32_t ref) { return std::to_string(10000 + ref); }

  void SetUp() override {
    FileblockTest::SetUp();
    const std::vector<KeyDefinition> key = {{5, false}};
    Create("S", 21, key);
  }
  // pages[0] is page 1; root is its number.
  void Lay(const std::vector<Page>& pages, int32_t root, int32_t entries) {
    std::vector<uint8_t> index = files_->Contents("S.IX");
    index.resize((pages.size() + 1) * kSlotSize, 0);
    const auto put32 = [&](uint64_t at, uint32_t v) {
      for (int b = 0; b < 4; ++b) index[at + b] = static_cast<uint8_t>(v >> (8 * b));
    };
    put32(8, static_cast<uint32_t>(pages.size()));  // SlotsUsed
    put32(16, static_cast<uint32_t>(root));         // RootPage
    put32(22, static_cast<uint32_t>(entries));      // EntryCount
    for (size_t p = 0; p < pages.size(); ++p) {
      const uint64_t page = (p + 1) * kSlotSize;
      index[page] = static_cast<uint8_t>(pages[p].items.size());
      put32(page + 2, static_cast<uint32_t>(pages[p].left_child));
      for (size_t i = 0; i < pages[p].items.size(); ++i) {
        const uint64_t item = page + 6 + i * 14;
        put32(item, static_cast<uint32_t>(pages[p].items[i].first));
        put32(item + 4, static_cast<uint32_t>(pages[p].items[i].second));
        index[item + 8] = 5;
        const std::string text = KeyOf(pages[p].items[i].first);
        std::copy(text.begin(), text.end(), index.begin() + static_cast<long>(item) + 9);
      }
    }
    files_->SetContents("S.IX", index);
    Open();
  }
  // A page of the refs from..to, each item with the given child.
  static Page Run(int32_t from, int32_t to, int32_t child = 0, int32_t left_child = 0) {
    Page page;
    page.left_child = left_child;
    for (int32_t ref = from; ref <= to; ++ref) page.items.emplace_back(ref, child);
    return page;
  }

  // Steps until a failure; the entries it gave.
  int Walk(bool forwards, int limit) {
    RecordRef ref = 0;
    std::string key;
    for (int given = 0; given < limit; ++given) {
      if (forwards) {
        IndexNext(fb_, 1, ref, key);
      } else {
        IndexPrevious(fb_, 1, ref, key);
      }
      if (!IsamSuccess) return given;
    }
    return limit;
  }
};

// Every child link of page p leads to page p + 1 (pages 1..7, page 8 a leaf): the tree
// holds 8 × 31 items, but a walk that trusted the links would give page 8's entries
// 32^7 times. Every walk, forwards and backwards, from the start or from a found entry,
// ends with 10010 before it has given more entries than the pages hold.
TEST_F(HandBuiltIndexTest, EveryWalkOfSharedPagesEndsWithIndexDefectiveWithinThePagesItems) {
  constexpr int kPages = 8;
  constexpr int kItems = 31;
  std::vector<Page> pages;
  for (int p = 1; p <= kPages; ++p) {
    const int32_t child = p < kPages ? p + 1 : 0;
    pages.push_back(Run(p * 100, p * 100 + kItems - 1, child, child));
  }
  Lay(pages, 1, kPages * kItems);
  constexpr int kBound = kPages * kItems;
  struct Case {
    const char* what;
    bool forwards;
    std::function<void(Fileblock*)> start;
  };
  const Case cases[] = {
      {"forwards from the start", true, [](Fileblock* fb) { IndexResetPosition(fb, 1); }},
      {"backwards from the end", false, [](Fileblock* fb) { IndexResetPosition(fb, 1); }},
      {"forwards from a found key", true,
       [](Fileblock* fb) {
         std::string key = "10700";
         RecordRef ref = 0;
         IndexSearch(fb, 1, ref, key);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.start(fb_);
    const int given = Walk(c.forwards, 100 * kBound);
    EXPECT_LE(given, kBound);
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, kErrNotClosed);
    // The position is forgotten: the next step starts the walk again instead of going on.
    EXPECT_LE(Walk(c.forwards, 100 * kBound), kBound);
  }
}

// A root whose item links back to the root itself, as the sibling of the leaf an entry
// is removed from: the leaf would borrow from, or merge with, its own parent (found by
// fuzzing: a debug check of the page pool fired). The removal ends with 10010.
TEST_F(HandBuiltIndexTest, RemoveNextToAPageLinkedAsItsOwnSiblingIsIndexDefective) {
  // Page 1: a leaf of 31 entries; page 2: the root, left child 1, its item linking to 2.
  Lay({Run(1, 31), Run(50, 50, 2, 1)}, 2, 32);
  IndexRemove(fb_, 1, 5, KeyOf(5));
  EXPECT_EQ(IsamError, kErrNotClosed);
  // The root was not given up as a merged sibling: no page went on the free chain.
  IndexShape shape;
  IndexMeasure(fb_, 1, shape);
  EXPECT_EQ(shape.pages_free, 0u);
}

}  // namespace
}  // namespace store
