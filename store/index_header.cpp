// The IndexHeader: 26 bytes at the index's KeyOffset in slot 0 of the index file.
//
//   OFFSET SIZE FIELD
//        0    4 FirstFree        most recently freed page, -1 when none
//        4    4 FreeCount        pages on the free chain
//        8    4 SlotsUsed        highest page number ever allocated
//       12    4 PageSize         62 × key length + 564
//       16    4 RootPage         0 when the index is empty
//       20    1 AllowDuplicates  1 or 0
//       21    1 reserved         written as 0
//       22    4 EntryCount       entries in the index
//
// Weak definitions, so that the index file's own implementation, when it defines the
// same functions, takes their place without a clash.
#include "store/byte_order.h"
#include "store/index_file.h"

namespace store {

[[gnu::weak]] std::array<uint8_t, kIndexHeaderSize> EncodeIndexHeader(const StoreDescriptor& index) {
  std::array<uint8_t, kIndexHeaderSize> bytes{};
  PutI32(&bytes[0], index.first_free);
  PutU32(&bytes[4], index.free_count);
  PutU32(&bytes[8], index.slots_used);
  PutU32(&bytes[12], index.size);
  PutI32(&bytes[16], index.root_page);
  bytes[20] = index.allow_duplicates ? 1 : 0;
  bytes[21] = 0;
  PutU32(&bytes[22], index.entry_count);
  return bytes;
}

[[gnu::weak]] void DecodeIndexHeader(std::span<const uint8_t, kIndexHeaderSize> bytes,
                                     StoreDescriptor& index) {
  index.first_free = GetI32(&bytes[0]);
  index.free_count = GetU32(&bytes[4]);
  index.slots_used = GetU32(&bytes[8]);
  index.size = GetU32(&bytes[12]);
  index.root_page = GetI32(&bytes[16]);
  index.allow_duplicates = bytes[20] != 0;
  index.entry_count = GetU32(&bytes[22]);
}

[[gnu::weak]] Status WriteIndexHeader(Fileblock& fb, int key_number) {
  StoreDescriptor& index = fb.index_descriptor(key_number);
  auto bytes = EncodeIndexHeader(index);
  STORE_RETURN_IF_ERROR(fb.index.file->WriteAt(index.key_offset, bytes));
  index.header_changed = false;
  return Status::Ok();
}

}  // namespace store
