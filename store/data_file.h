// The data file's header and the record operations behind the public Record* calls.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "store/errors.h"
#include "store/fileblock.h"

namespace store {

inline constexpr int kDataHeaderSize = 21;
inline constexpr int kMinRecordLength = 21;
inline constexpr uint64_t kUpdateFlagOffset = 20;

std::array<uint8_t, kDataHeaderSize> EncodeDataHeader(const StoreDescriptor& data, int index_count,
                                                      uint8_t update_flag);
// Fills data's header fields and index_count from the 21 bytes; returns the UpdateFlag.
uint8_t DecodeDataHeader(std::span<const uint8_t, kDataHeaderSize> bytes, StoreDescriptor& data,
                         int32_t& index_count);

// Writes the DataHeader with UpdateFlag 0 and clears its header-changed flag.
Status WriteDataHeader(Fileblock& fb);

// The first-change step of every changing operation: marks the fileblock modified and,
// outside Save mode, writes UpdateFlag 1 the first time after an open or flush.
Status FirstChange(Fileblock& fb);

// Writes every changed header (data and indexes) of the fileblock.
Status WriteChangedHeaders(Fileblock& fb);

}  // namespace store
