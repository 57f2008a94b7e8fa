// Golden tests of the files another implementation must be able to read and write: a
// fixed workload over a fileblock with two indexes, and the journal of three cut
// operations. Every expected byte below was worked out from the tree and journal rules
// by hand (the comments give the derivation), not taken from a run of this code, and the
// expected bytes are built here without the store's own encoders.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "store/isam.h"
#include "testing/fault_files.h"
#include "testing/store_session.h"

namespace store {
namespace {

constexpr char kName[] = "G";
constexpr char kData[] = "G.DAT";
constexpr char kIndex[] = "G.IX";
constexpr char kJournal[] = "G.DIA";
constexpr int32_t kLength = 24;
// Index 1: key length 4, no duplicates; index 2: key length 2, duplicates.
const std::array<KeyDefinition, 2> kKeys = {{{4, false}, {2, true}}};
constexpr uint32_t kPage1 = 62 * 4 + 564;    // 812
constexpr uint32_t kPage2 = 62 * 2 + 564;    // 688
constexpr uint32_t kSlot = kPage1 + kPage2;  // 1500; index 2's region starts at 812

// An expected byte string, little-endian, with bytes that no reader interprets marked
// as "any" (-1).
class Bytes {
 public:
  Bytes& U8(uint8_t v) { bytes_.push_back(v); return *this; }
  Bytes& U16(uint16_t v) { return U8(static_cast<uint8_t>(v & 0xFF)).U8(static_cast<uint8_t>(v >> 8)); }
  Bytes& I32(int32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& Text(const std::string& s, size_t width) {
    for (size_t i = 0; i < width; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    return *this;
  }
  Bytes& Zeros(size_t n) { bytes_.insert(bytes_.end(), n, 0); return *this; }
  Bytes& Any(size_t n) { bytes_.insert(bytes_.end(), n, -1); return *this; }
  Bytes& Append(const Bytes& other) {
    bytes_.insert(bytes_.end(), other.bytes_.begin(), other.bytes_.end());
    return *this;
  }
  size_t size() const { return bytes_.size(); }

  // "" when file[offset..] matches, else where and how it differs.
  std::string MismatchIn(const std::vector<uint8_t>& file, size_t offset) const {
    if (file.size() < offset + bytes_.size()) {
      return "file of " + std::to_string(file.size()) + " bytes ends before " +
             std::to_string(offset + bytes_.size());
    }
    for (size_t i = 0; i < bytes_.size(); ++i) {
      if (bytes_[i] >= 0 && file[offset + i] != bytes_[i]) {
        return "byte " + std::to_string(offset + i) + " is " + std::to_string(file[offset + i]) +
               ", expected " + std::to_string(bytes_[i]);
      }
    }
    return "";
  }

 private:
  std::vector<int16_t> bytes_;
};

std::string Key(int n) {  // four digits: byte order is numeric order
  std::string s = std::to_string(10000 + n);
  return s.substr(1);
}

struct Item {
  int key;
  int32_t child;
};

// Leaf items (child 0) of index 1 for the keys given; every entry's ref is its key.
std::vector<Item> Leaf(std::initializer_list<std::vector<int>> runs) {
  std::vector<Item> items;
  for (const std::vector<int>& run : runs) {
    for (int k : run) items.push_back({k, 0});
  }
  return items;
}
std::vector<int> Keys(int first, int last, int step = 1) {
  std::vector<int> keys;
  for (int k = first; k <= last; k += step) keys.push_back(k);
  return keys;
}

// One item of index 1 in disk form: ref, child, length byte, 4 key bytes.
Bytes ItemBytes(const Item& item) {
  return Bytes().I32(item.key).I32(item.child).U8(4).Text(Key(item.key), 4);
}
Bytes ItemsBytes(const std::vector<Item>& items) {
  Bytes b;
  for (const Item& item : items) b.Append(ItemBytes(item));
  return b;
}
// The written part of an index-1 page: count, left child, items.
Bytes PageBytes(int32_t left, const std::vector<Item>& items) {
  return Bytes().U16(static_cast<uint16_t>(items.size())).I32(left).Append(ItemsBytes(items));
}

struct IndexHeader {
  int32_t first_free;
  uint32_t free_count, slots_used, page_size;
  int32_t root;
  bool duplicates;
  uint32_t entries;
};
Bytes HeaderBytes(const IndexHeader& h) {
  return Bytes()
      .I32(h.first_free).I32(static_cast<int32_t>(h.free_count))
      .I32(static_cast<int32_t>(h.slots_used)).I32(static_cast<int32_t>(h.page_size))
      .I32(h.root).U8(h.duplicates ? 1 : 0).U8(0).I32(static_cast<int32_t>(h.entries));
}

struct DataHeader {
  int32_t first_free;
  uint32_t free_count, slots_used;
};
Bytes DataHeaderBytes(const DataHeader& h) {
  return Bytes()
      .I32(h.first_free).I32(static_cast<int32_t>(h.free_count))
      .I32(static_cast<int32_t>(h.slots_used)).I32(kLength).I32(2).U8(0);
}

std::vector<uint8_t> Record(int serial) {
  std::vector<uint8_t> r(kLength, static_cast<uint8_t>('a' + serial));
  for (int i = 0; i < 4; ++i) r[i] = 0;
  for (int i = 0; i < 4; ++i) r[4 + i] = static_cast<uint8_t>(serial >> (8 * i));
  return r;
}
Bytes RecordBytes(int serial) {
  Bytes b;
  for (uint8_t v : Record(serial)) b.U8(v);
  return b;
}

size_t PageAt(int32_t page) { return static_cast<size_t>(page) * kSlot; }
size_t Index2PageAt(int32_t page) { return static_cast<size_t>(page) * kSlot + kPage1; }

class InterchangeGoldenTest : public testing_support::FileblockTest {
 protected:
  void SetUp() override {
    FileblockTest::SetUp();
    Create(kName, kLength, kKeys);
  }

  void Insert(int key) {
    IndexInsert(fb_, 1, key, Key(key));
    ASSERT_TRUE(IsamSuccess) << "insert " << key << ": " << IsamError;
  }
  void Remove(int key) {
    IndexRemove(fb_, 1, key, Key(key));
    ASSERT_TRUE(IsamSuccess) << "remove " << key << ": " << IsamError;
  }
  void ExpectAt(const char* file, size_t offset, const Bytes& want, const std::string& what) {
    EXPECT_EQ(want.MismatchIn(files_->Contents(file), offset), "") << what;
  }

  // The whole workload; checkpoint(n) runs after each of its phases, with every change
  // flushed to the files.
  void RunWorkload(const std::function<void(int)>& checkpoint) {
    Open(false);
    // Records 1..5, then 2 and 4 deleted in that order: the next add takes 4, the newest.
    for (int serial = 1; serial <= 5; ++serial) {
      RecordRef ref = 0;
      RecordInsert(fb_, ref, Record(serial));
      ASSERT_EQ(ref, serial);
    }
    RecordRemove(fb_, 2);
    RecordRemove(fb_, 4);
    RecordRef reused = 0;
    RecordInsert(fb_, reused, Record(6));
    ASSERT_EQ(reused, 4);
    // Index 2: duplicates in key, then RecordRef order.
    for (auto [ref, key] : {std::pair{5, "AB"}, {1, "AB"}, {3, "AA"}, {4, "AB"}}) {
      IndexInsert(fb_, 2, ref, key);
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    // Phase 0: the evens 2..126. The 63rd (126) splits the full root page 1.
    for (int k = 2; k <= 126; k += 2) Insert(k);
    Flush(checkpoint, 0);
    // Phase 1: 65 makes leaf 2 hold 32; the odds 1..61 fill leaf 1, and 63 overflows it
    // into its right sibling (an odd total, so the halves differ).
    Insert(65);
    for (int k = 1; k <= 63; k += 2) Insert(k);
    Flush(checkpoint, 1);
    // Phase 2: 1..18 out; leaf 1 falls to 30 and borrows from its right sibling.
    for (int k = 1; k <= 18; ++k) Remove(k);
    Flush(checkpoint, 2);
    // Phase 3: the separator 57 (its predecessor replaces it), 19..24, then 58..66: the
    // last leaf falls to 30 and merges into its left sibling; the root collapses.
    Remove(57);
    for (int k = 19; k <= 24; ++k) Remove(k);
    for (int k = 58; k <= 66; ++k) Remove(k);
    IndexRemove(fb_, 2, 4, "AB");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Flush(checkpoint, 3);
    // Phase 4: 127 splits the full root; both new pages come off the free chain.
    Insert(127);
    Close();
    checkpoint(4);
  }
  void Flush(const std::function<void(int)>& checkpoint, int phase) {
    FileblockFlush(fb_);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    checkpoint(phase);
  }
};

TEST_F(InterchangeGoldenTest, FixedWorkloadLeavesTheFilesTheTreeAlgorithmsGive) {
  struct Page {
    int32_t number, left;
    std::vector<Item> items;
  };
  struct Checkpoint {
    const char* what;
    IndexHeader header;
    std::vector<Page> pages;
    // Freed pages: (page, the DeletedLink in its first 4 bytes).
    std::vector<std::pair<int32_t, int32_t>> freed = {};
  };
  const std::vector<int> evens_66 = Keys(66, 126, 2);
  const Checkpoint checkpoints[] = {
      // 63 items 2..126: 1..31 (2..62) stay, 32 (64) goes up, 33..63 go to new page 2;
      // new root page 3 holds 64 over pages 1 and 2.
      {"split",
       {-1, 0, 3, kPage1, 3, false, 63},
       {{1, 0, Leaf({Keys(2, 62, 2)})}, {2, 0, Leaf({evens_66})}, {3, 1, {{64, 2}}}}},
      // Leaf 1 full with 1..62 takes 63: the run 1..63 | 64 | 65, 66..126 (n = 32) is
      // cut so that the overflowing page keeps ceil(95 / 2) = 48 (1..48), 49 goes up and
      // the sibling ends with floor(95 / 2) = 47: 50..65, 66..126.
      {"redistribution",
       {-1, 0, 3, kPage1, 3, false, 96},
       {{1, 0, Leaf({Keys(1, 48)})}, {2, 0, Leaf({Keys(50, 65), evens_66})}, {3, 1, {{49, 2}}}}},
      // Leaf 1 at 30 (19..48), right sibling of 47: k = (47 - 30) div 2 = 8. Leaf 1 takes
      // the separator 49 and 50..56 (38 items); the sibling's 8th item, 57, goes up.
      {"borrow",
       {-1, 0, 3, kPage1, 3, false, 78},
       {{1, 0, Leaf({Keys(19, 56)})}, {2, 0, Leaf({Keys(58, 65), evens_66})}, {3, 1, {{57, 2}}}}},
      // 57 is replaced by its predecessor 56 (leaf 1: 19..55); 19..24 leave leaf 1 at 31
      // (25..55). The last leaf falls to 30 (68..126) with a left sibling of 31: k = 0,
      // so leaf 1 takes the separator 56 and the 30 (62 items), page 2 is freed, the root
      // (page 3) is left with 0 items and is freed too: the chain is 3 -> 2 -> end.
      {"merge and root collapse",
       {3, 2, 3, kPage1, 1, false, 62},
       {{1, 0, Leaf({Keys(25, 56), Keys(68, 126, 2)})}},
       {{3, 2}, {2, -1}}},
      // 62 + 127: 25..55 stay, 56 goes up, 68..126 and 127 go to the page taken from the
      // chain head (3); the new root takes the next one (2).
      {"split into freed pages",
       {-1, 0, 3, kPage1, 2, false, 63},
       {{1, 0, Leaf({Keys(25, 55)})},
        {3, 0, Leaf({Keys(68, 126, 2), {127}})},
        {2, 1, {{56, 3}}}}},
  };

  RunWorkload([&](int phase) {
    const Checkpoint& c = checkpoints[phase];
    SCOPED_TRACE(c.what);
    ExpectAt(kIndex, 0, HeaderBytes(c.header), "index 1 header");
    for (const Page& page : c.pages) {
      ExpectAt(kIndex, PageAt(page.number), PageBytes(page.left, page.items),
               "index 1 page " + std::to_string(page.number));
    }
    for (auto [page, link] : c.freed) {
      ExpectAt(kIndex, PageAt(page), Bytes().I32(link),
               "link of freed page " + std::to_string(page));
    }
    EXPECT_EQ(files_->Contents(kIndex).size(), 4 * kSlot) << "slot 0 and three page slots";
  });
  if (HasFailure()) return;

  // Pages are written compacted: what lies past 6 + count × 13 is left as the writes
  // before put it there (each flush above wrote every changed page).
  struct Leftover {
    const char* what;
    size_t offset;
    Bytes bytes;
  };
  const Leftover leftovers[] = {
      {"page 1 past its 31 items: items 32.. of the 62 it held at the merge's flush",
       PageAt(1) + 6 + 31 * 13, ItemsBytes(Leaf({{56}, Keys(68, 126, 2)}))},
      {"page 2 past its 1 item: items 2..39 of the leaf it was at the borrow's flush",
       PageAt(2) + 6 + 1 * 13, ItemsBytes(Leaf({Keys(59, 65), Keys(66, 126, 2)}))},
      {"page 2 past those 39: items 40..47 of the leaf it was at the redistribution's flush",
       PageAt(2) + 6 + 39 * 13, ItemsBytes(Leaf({Keys(112, 126, 2)}))},
      {"page 2 past the most it ever held (47)", PageAt(2) + 6 + 47 * 13,
       Bytes().Zeros(kPage1 - 617)},
      {"page 3 past its 31 items: never written there", PageAt(3) + 6 + 31 * 13,
       Bytes().Zeros(kPage1 - 409)},
  };
  for (const Leftover& l : leftovers) ExpectAt(kIndex, l.offset, l.bytes, l.what);

  // Index 2: one page in slot 1 beside index 1's page 1. (AB, 4) was removed after the
  // first flush: the 4th item of the page as flushed, (AB, 5), is still past the 3 items.
  ExpectAt(kIndex, kPage1, HeaderBytes({-1, 0, 1, kPage2, 1, true, 3}), "index 2 header");
  auto item2 = [](int32_t ref, const char* key) {
    return Bytes().I32(ref).I32(0).U8(2).Text(key, 2);
  };
  ExpectAt(kIndex, Index2PageAt(1),
           Bytes().U16(3).I32(0).Append(item2(3, "AA")).Append(item2(1, "AB"))
               .Append(item2(5, "AB")).Append(item2(5, "AB")),
           "index 2 page 1");
  for (int32_t slot : {2, 3}) {
    ExpectAt(kIndex, Index2PageAt(slot), Bytes().Zeros(kPage2), "index 2's unused region");
  }
  ExpectAt(kIndex, 26, Bytes().Zeros(kPage1 - 26), "slot 0 past index 1's header");
  ExpectAt(kIndex, kPage1 + 26, Bytes().Zeros(kPage2 - 26), "slot 0 past index 2's header");

  // Data file: slots 2 and 4 deleted in that order, 4 reused; slot 2 keeps its old
  // body behind the end-of-chain link.
  ASSERT_EQ(files_->Contents(kData).size(), 6u * kLength);
  ExpectAt(kData, 0, DataHeaderBytes({2, 1, 5}).Zeros(kLength - 21), "data header, UpdateFlag 0");
  const Bytes slots[] = {RecordBytes(1), Bytes().I32(-1).Any(0), RecordBytes(3), RecordBytes(6),
                         RecordBytes(5)};
  for (int slot = 1; slot <= 5; ++slot) {
    ExpectAt(kData, static_cast<size_t>(slot) * kLength, slots[slot - 1],
             "data slot " + std::to_string(slot));
  }
  std::vector<uint8_t> deleted = Record(2);
  EXPECT_TRUE(std::equal(deleted.begin() + 4, deleted.end(),
                         files_->Contents(kData).begin() + 2 * kLength + 4));
}

// Journal records: a page's before-image and a header image.
Bytes PageRecord(int32_t page, int32_t left, const std::vector<Item>& items) {
  return Bytes()
      .U16(static_cast<uint16_t>(items.size())).U16(1).U16(static_cast<uint16_t>(left >> 16))
      .Append(ItemsBytes(items)).I32(page).I32(left);
}
Bytes HeaderRecord(const IndexHeader& h, int32_t link) {
  return Bytes().U16(1000).U16(1).Append(HeaderBytes(h)).I32(link);
}

TEST_F(InterchangeGoldenTest, JournalOfACutOperationHoldsItsRecordsByteForByte) {
  RunWorkload([](int) {});
  ASSERT_FALSE(HasFailure());
  const auto golden = Snapshot();
  // The end of the workload: root page 2 holds 56 over pages 1 (25..55) and 3 (68..126
  // by twos, 127); the data file's chain holds slot 2 only.
  const std::vector<Item> page1 = Leaf({Keys(25, 55)});
  const std::vector<Item> page3 = Leaf({Keys(68, 126, 2), {127}});
  const IndexHeader header = {-1, 0, 3, kPage1, 2, false, 63};
  // After removing 25: page 1 (26..55) merged with page 3; page 3 freed, then the root.
  const std::vector<Item> merged = Leaf({Keys(26, 56), Keys(68, 126, 2), {127}});
  const IndexHeader after_remove = {2, 2, 3, kPage1, 1, false, 62};
  struct Case {
    const char* what;
    std::function<void()> prepare;  // runs in Save mode before the cut
    std::function<void()> run;      // the operation cut after its 2nd write
    Bytes journal;                  // from offset 1
  };
  const Case cases[] = {
      // The slot comes off the data file's chain: the header image as it was, with the
      // link to write back into slot 2 (the chain's new head, -1). Bytes 21..25 of a
      // data header image mean nothing.
      {"record insert reusing a deleted slot", nullptr,
       [&] {
         RecordRef ref = 0;
         RecordInsert(fb_, ref, Record(7));
       },
       Bytes().U16(1000).U16(0).Append(DataHeaderBytes({2, 1, 5})).Any(5).I32(-1)},
      // Removing 25 merges pages 1 and 3: the header image first (link -2), then page 1
      // before its change, then the sibling and the parent as the merge journals them.
      // The first write is the whole batch, committed before page 3 is freed.
      {"index remove that merges and collapses the root", nullptr,
       [&] { IndexRemove(fb_, 1, 25, Key(25)); },
       Bytes()
           .Append(HeaderRecord(header, -2))
           .Append(PageRecord(1, 0, page1))
           .Append(PageRecord(3, 0, page3))
           .Append(PageRecord(2, 1, {{56, 3}}))},
      // Adding 25 back splits the full root page 1 into pages 2 and 3, both off the
      // chain 2 -> 3 -> end. The header image goes in at the first allocation with the
      // link page 2 held (3); page 3's link (-1) follows in a header record of its own,
      // and the header image once more ends the journal's say on the header.
      {"index insert that takes two pages off the free chain",
       [&] {
         IndexRemove(fb_, 1, 25, Key(25));
         ASSERT_TRUE(IsamSuccess) << IsamError;
       },
       [&] { IndexInsert(fb_, 1, 25, Key(25)); },
       Bytes()
           .Append(PageRecord(1, 0, merged))
           .Append(HeaderRecord(after_remove, 3))
           .Append(HeaderRecord({3, 2, 3, kPage1, 1, false, 62}, -1))
           .Append(HeaderRecord(after_remove, -2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(golden);
    Open(true);
    if (c.prepare) c.prepare();
    const std::vector<uint8_t> data_before = files_->Contents(kData);
    const std::vector<uint8_t> index_before = files_->Contents(kIndex);
    files_->CutPowerAfterWrites(2);
    c.run();
    Reboot();

    const std::vector<uint8_t> journal = files_->Contents(kJournal);
    EXPECT_EQ(journal.size(), 1 + c.journal.size());
    EXPECT_EQ(c.journal.MismatchIn(journal, 1), "");
    Open(false);  // replays the journal, then erases it
    EXPECT_FALSE(files_->Has(kJournal));
    EXPECT_TRUE(files_->Contents(kData) == data_before) << "data file as before the operation";
    EXPECT_TRUE(files_->Contents(kIndex) == index_before) << "index file as before the operation";
    Close();
  }
}

}  // namespace
}  // namespace store
