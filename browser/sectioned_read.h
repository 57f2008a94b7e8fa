// Reading a record stored in a chain of record slots (sections) of the data file.
//
// Section layout, RecordLength (L) bytes each:
//
//   OFFSET  SIZE  CONTENT
//   0       L-6   data: the first section's from byte 0, each later section's from byte 1
//   L-6     2     number of data bytes in this section, 16-bit little-endian
//   L-4     4     RecordRef of the next section, 32-bit little-endian; 0 ends the chain
//
// SectionedRead copies the data of every section, in chain order, into buffer and sets
// length to the bytes copied (at most 65520, and at most buffer.size()). A byte count
// larger than the section's data area is taken as the whole area. A chain that comes
// back to a section already read is damaged: the read stops with kErrShortRead.
//
// IsamSuccess and IsamError are those of the failing read, or success; on failure
// length is 0 and the buffer may hold part of the record. On a shared fileblock that
// is not locked the read takes and drops a read lock around the chain.
#pragma once

#include <cstdint>
#include <span>

#include "store/isam.h"

namespace browser {

inline constexpr std::uint16_t kMaxSectionedLength = 65520;

void SectionedRead(Fileblock* fileblock, RecordRef ref, std::span<std::uint8_t> buffer,
                   std::uint16_t& length);

}  // namespace browser
