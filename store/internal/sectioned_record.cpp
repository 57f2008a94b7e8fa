// A record kept in a chain of record slots (sections) of the data file.
//
// Section layout, RecordLength (L) bytes each:
//
//   OFFSET  SIZE  CONTENT
//   0       L-6   data: the first section's from byte 0, each later section's from byte 1
//   L-6     2     number of data bytes in this section, 16-bit little-endian
//   L-4     4     RecordRef of the next section, 32-bit little-endian; 0 ends the chain
//
// Invariants of the read:
//  (1) No section is read twice: a chain that comes back to one is damaged, so the read
//      ends however the links run.
//  (2) Nothing is copied past the buffer or past kMaxSectionedLength bytes in all, and
//      nothing past a section's data area, whatever its byte count says.
#include "store/internal/sectioned_record.h"

#include <algorithm>
#include <set>
#include <vector>

#include "store/byte_order.h"
#include "store/sectioned_read.h"
#include "store/internal/data_file.h"

namespace store {
namespace {

constexpr int kCountFromEnd = 6;
constexpr int kLinkFromEnd = 4;

}  // namespace

Status ReadSectioned(Fileblock& fb, int32_t ref, std::span<uint8_t> buffer, uint16_t& length) {
  length = 0;
  const uint32_t record_length = fb.data_descriptor().size;
  if (record_length < kCountFromEnd + 1) return Status(kErrShortRead);
  std::vector<uint8_t> section(record_length);
  const uint8_t* tail = section.data() + record_length;
  size_t room = std::min<size_t>(kMaxSectionedLength, buffer.size());
  size_t total = 0;
  size_t skip = 0;
  std::set<int32_t> seen;
  int32_t next = ref;
  do {
    if (!seen.insert(next).second) return Status(kErrShortRead);  // (1)
    STORE_RETURN_IF_ERROR(ReadRecord(fb, next, section));
    const size_t area = record_length - kCountFromEnd - skip;
    const size_t n = std::min<size_t>({GetU16(tail - kCountFromEnd), area, room});  // (2)
    std::copy_n(section.begin() + static_cast<std::ptrdiff_t>(skip), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(total));
    total += n;
    room -= n;
    skip = 1;
    next = GetI32(tail - kLinkFromEnd);
  } while (next != 0 && room != 0);
  length = static_cast<uint16_t>(total);
  return Status::Ok();
}

}  // namespace store
