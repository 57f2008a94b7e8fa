// The data file's header and the record operations behind the public Record* calls.
//
// Records are RecordLength bytes at ref × RecordLength; the spans given must be at least
// that long (else kErrRecordTooShort). The record operations give, besides the file
// errors: ReadRecord kErrShortRead for a ref of 0 or below or a slot past the end of the
// file (a truncated last record included); RewriteRecord kErrRewriteZero and RemoveRecord
// kErrRemoveZero for a ref outside 1..SlotsUsed; in Save mode InsertRecord
// kErrInsertUndone and RemoveRecord kErrRemoveUndone when they failed and were undone by
// the journal. Every changing operation, RewriteRecord included, takes the first-change
// step first, so that a program stopped between a rewrite and the change of the record's
// keys leaves an UpdateFlag of 1 behind.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "store/errors.h"
#include "store/internal/fileblock.h"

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
// outside Save mode, writes and commits UpdateFlag 1 the first time after an open or
// flush (a failed write leaves the fileblock unmarked, so the next change tries again).
Status FirstChange(Fileblock& fb);

// Writes every changed header (data and indexes) of the fileblock. The DataHeader keeps
// an UpdateFlag of 1 while a fileblock outside Save mode is modified.
Status WriteChangedHeaders(Fileblock& fb);

Status InsertRecord(Fileblock& fb, int32_t& ref, std::span<const uint8_t> source);
Status ReadRecord(Fileblock& fb, int32_t ref, std::span<uint8_t> dest);
Status RewriteRecord(Fileblock& fb, int32_t ref, std::span<const uint8_t> source);
Status RemoveRecord(Fileblock& fb, int32_t ref);

}  // namespace store
