// The index file: IndexHeaders in slot 0, B-tree pages in the IndexSlots after it, and
// the in-memory form of a page (byte layouts in index_file.cpp).
//
// Pages are read and written through the page pool (page_pool.h); ReadPage/WritePage are
// the pool's own access to the file. Errors: the file errors of file_services.h,
// kErrShortRead for a page past the end of the file, and kErrDamaged for a damaged page
// (an item count above 62, a key length byte above the index's key length) or a page
// number outside 1..SlotsUsed of its index.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "store/isam.h"
#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

inline constexpr int kIndexHeaderSize = 26;

// 62 × key length + 564: the bytes of one page of an index on disk.
constexpr uint32_t PageSizeFor(int key_length) { return 62u * key_length + 564u; }

// One item of a page in memory: an entry (key, ref) and the child after it.
struct PageItem {
  RecordRef ref = 0;
  int32_t child = 0;
  uint8_t key_length = 0;
  std::array<uint8_t, kMaxKeyLength> key{};  // bytes past key_length are kept as read

  std::string_view Key() const {
    return std::string_view(reinterpret_cast<const char*>(key.data()), key_length);
  }
  void SetKey(std::string_view k);  // zero-fills the rest
};

// A page in memory. items[0] is item 1; Child(0) is the left child, Child(k) item k's child.
struct IndexPage {
  uint16_t count = 0;
  int32_t left_child = 0;
  std::array<PageItem, kPageCapacity> items{};

  PageItem& Item(int k) { return items[k - 1]; }              // k = 1..count
  const PageItem& Item(int k) const { return items[k - 1]; }
  int32_t Child(int k) const { return k == 0 ? left_child : items[k - 1].child; }
  bool IsLeaf() const { return left_child == 0; }
};

std::array<uint8_t, kIndexHeaderSize> EncodeIndexHeader(const StoreDescriptor& index);
void DecodeIndexHeader(std::span<const uint8_t, kIndexHeaderSize> bytes, StoreDescriptor& index);
// Writes index key_number's header at its KeyOffset and clears its header-changed flag.
Status WriteIndexHeader(Fileblock& fb, int key_number);

// Disk form: 6 + count × (L + 9) bytes (only the used items).
void EncodePage(const IndexPage& page, int key_length, std::vector<uint8_t>& out);
// Expands a page read from disk. A count above 62 or a key length byte above L is a
// damaged index file: kErrDamaged.
Status DecodePage(std::span<const uint8_t> bytes, int key_length, IndexPage& page);

// The disk form written into out, which has room for PageSizeFor(key_length) bytes; its size.
size_t EncodePageInto(const IndexPage& page, int key_length, uint8_t* out);

// kErrShortRead past the end of the file.
Status ReadPage(Fileblock& fb, int key_number, int32_t page_no, IndexPage& page);
Status WritePage(Fileblock& fb, int key_number, int32_t page_no, const IndexPage& page);

// Entry order: unsigned bytes, a shorter prefix first, then ref when duplicates are allowed.
// Returns <0, 0, >0.
int CompareEntries(std::string_view a, RecordRef ra, std::string_view b, RecordRef rb,
                   bool allow_duplicates);

}  // namespace store
