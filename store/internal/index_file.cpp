// The index file's byte layout.
//
// The file is a grid of IndexSlots of SlotSize bytes. Every slot is cut into one region per
// index, in KeyNumber order; index i's region starts at KeyOffset(i) = the sum of the
// PageSizes of indexes 1..i-1. Slot 0 holds the IndexHeaders, slot p ≥ 1 page p of every
// index. Page p of index i is at p × SlotSize + KeyOffset(i).
//
// IndexHeader, 26 bytes at KeyOffset in slot 0 (zeros after it in the region):
//   OFFSET SIZE FIELD
//        0    4 FirstFree        most recently freed page, -1 when none
//        4    4 FreeCount        pages on the free chain
//        8    4 SlotsUsed        highest page number ever allocated
//       12    4 PageSize         62 × key length + 564
//       16    4 RootPage         0 when the index is empty
//       20    1 AllowDuplicates  1 or 0
//       21    1 reserved         written as 0, not interpreted
//       22    4 EntryCount
//
// IndexPage, PageSize bytes (L = key length; only 6 + count × (L + 9) bytes are written):
//   OFFSET                SIZE  FIELD
//        0                   2  item count 0..62
//        2                   4  left child (0 in a leaf)
//   6 + (k-1)(L+9)           4  item k: RecordRef
//  10 + (k-1)(L+9)           4  item k: child after the item (0 in a leaf)
//  14 + (k-1)(L+9)       1 + L  item k: key length byte 0..L, then L key bytes
//
// A freed page's first 4 bytes hold the DeletedLink of the free chain (slots.h).
#include "store/internal/index_file.h"

#include <algorithm>
#include <cstring>

#include "store/byte_order.h"

namespace store {
namespace {

constexpr size_t kPageHeaderSize = 6;
constexpr size_t kMaxPageSize = 62 * kMaxKeyLength + 564;

size_t ItemSize(int key_length) { return static_cast<size_t>(key_length) + 9; }

uint64_t PagePosition(const Fileblock& fb, int key_number, int32_t page_no) {
  return static_cast<uint64_t>(page_no) * fb.slot_size +
         fb.descriptors[key_number].key_offset;
}

// Writes the disk form of page into out (room for 6 + count × (L + 9) bytes); returns its size.
size_t EncodeInto(const IndexPage& page, int key_length, uint8_t* out) {
  PutU16(out, page.count);
  PutI32(out + 2, page.left_child);
  uint8_t* p = out + kPageHeaderSize;
  for (int k = 1; k <= page.count; ++k) {
    const PageItem& item = page.Item(k);
    PutI32(p, item.ref);
    PutI32(p + 4, item.child);
    p[8] = item.key_length;
    std::memcpy(p + 9, item.key.data(), static_cast<size_t>(key_length));
    p += ItemSize(key_length);
  }
  return static_cast<size_t>(p - out);
}

}  // namespace

size_t EncodePageInto(const IndexPage& page, int key_length, uint8_t* out) {
  return EncodeInto(page, key_length, out);
}

void PageItem::SetKey(std::string_view k) {
  size_t n = std::min(k.size(), key.size());
  key.fill(0);
  std::memcpy(key.data(), k.data(), n);
  key_length = static_cast<uint8_t>(n);
}

std::array<uint8_t, kIndexHeaderSize> EncodeIndexHeader(const StoreDescriptor& index) {
  std::array<uint8_t, kIndexHeaderSize> b{};
  PutI32(&b[0], index.first_free);
  PutU32(&b[4], index.free_count);
  PutU32(&b[8], index.slots_used);
  PutU32(&b[12], index.size);
  PutI32(&b[16], index.root_page);
  b[20] = index.allow_duplicates ? 1 : 0;
  b[21] = 0;
  PutU32(&b[22], index.entry_count);
  return b;
}

void DecodeIndexHeader(std::span<const uint8_t, kIndexHeaderSize> bytes, StoreDescriptor& index) {
  const uint8_t* b = bytes.data();
  index.first_free = GetI32(b);
  index.free_count = GetU32(b + 4);
  index.slots_used = GetU32(b + 8);
  index.size = GetU32(b + 12);
  index.root_page = GetI32(b + 16);
  index.allow_duplicates = b[20] != 0;
  index.entry_count = GetU32(b + 22);
}

Status WriteIndexHeader(Fileblock& fb, int key_number) {
  if (!fb.index.is_open()) return Status(kErrInvalidHandle);
  StoreDescriptor& d = fb.descriptors[key_number];
  auto bytes = EncodeIndexHeader(d);
  STORE_RETURN_IF_ERROR(fb.index.file->WriteAt(d.key_offset, bytes));
  d.header_changed = false;
  return Status::Ok();
}

void EncodePage(const IndexPage& page, int key_length, std::vector<uint8_t>& out) {
  out.resize(kPageHeaderSize + page.count * ItemSize(key_length));
  EncodeInto(page, key_length, out.data());
}

Status DecodePage(std::span<const uint8_t> bytes, int key_length, IndexPage& page) {
  if (bytes.size() < kPageHeaderSize || key_length < 1 || key_length > kMaxKeyLength) {
    return Status(kErrDamaged);
  }
  uint16_t count = GetU16(bytes.data());
  if (count > kPageCapacity || bytes.size() < kPageHeaderSize + count * ItemSize(key_length)) {
    return Status(kErrDamaged);
  }
  page.count = count;
  page.left_child = GetI32(bytes.data() + 2);
  const uint8_t* p = bytes.data() + kPageHeaderSize;
  for (int k = 1; k <= count; ++k) {
    PageItem& item = page.Item(k);
    if (p[8] > key_length) return Status(kErrDamaged);
    item.ref = GetI32(p);
    item.child = GetI32(p + 4);
    item.key_length = p[8];
    std::memcpy(item.key.data(), p + 9, static_cast<size_t>(key_length));
    std::fill(item.key.begin() + key_length, item.key.end(), 0);
    p += ItemSize(key_length);
  }
  return Status::Ok();
}

Status ReadPage(Fileblock& fb, int key_number, int32_t page_no, IndexPage& page) {
  const StoreDescriptor& d = fb.descriptors[key_number];
  // A page number outside the pages this index ever allocated comes from a damaged link.
  if (page_no < 1 || static_cast<uint32_t>(page_no) > d.slots_used) return Status(kErrDamaged);
  if (!fb.index.is_open()) return Status(kErrInvalidHandle);
  if (d.size > kMaxPageSize) return Status(kErrDamaged);
  std::array<uint8_t, kMaxPageSize> buffer;
  std::span<uint8_t> bytes(buffer.data(), d.size);
  STORE_RETURN_IF_ERROR(fb.index.file->ReadAt(PagePosition(fb, key_number, page_no), bytes));
  return DecodePage(bytes, d.key_length, page);
}

Status WritePage(Fileblock& fb, int key_number, int32_t page_no, const IndexPage& page) {
  if (!fb.index.is_open()) return Status(kErrInvalidHandle);
  const StoreDescriptor& d = fb.descriptors[key_number];
  if (page.count > kPageCapacity || page_no < 1) return Status(kErrDamaged);
  std::array<uint8_t, kMaxPageSize> buffer;
  size_t n = EncodeInto(page, d.key_length, buffer.data());
  return fb.index.file->WriteAt(PagePosition(fb, key_number, page_no),
                                std::span<const uint8_t>(buffer.data(), n));
}

int CompareEntries(std::string_view a, RecordRef ra, std::string_view b, RecordRef rb,
                   bool allow_duplicates) {
  size_t n = std::min(a.size(), b.size());
  if (n > 0) {
    int c = std::memcmp(a.data(), b.data(), n);  // memcmp compares as unsigned char
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  if (!allow_duplicates || ra == rb) return 0;
  return ra < rb ? -1 : 1;
}

}  // namespace store
