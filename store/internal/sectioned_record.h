// The chain of sections behind SectionedRead (store/sectioned_read.h): its decoding, on
// the record reads of data_file.h. The caller holds whatever lock shared operation needs.
#pragma once

#include <cstdint>
#include <span>

#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

// Copies the chain from section ref into buffer; length := the bytes copied (0 on
// failure). kErrShortRead for a damaged chain or slots too short for a section's tail;
// the errors of ReadRecord.
Status ReadSectioned(Fileblock& fb, int32_t ref, std::span<uint8_t> buffer, uint16_t& length);

}  // namespace store
