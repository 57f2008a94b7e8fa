// Reading a record stored in a chain of record slots (sections) of the data file: a
// caller's record longer than one slot, kept in several (the section layout is tabled in
// internal/sectioned_record.cpp).
//
// SectionedRead copies the data of every section, in chain order, into buffer and sets
// length to the bytes copied (at most kMaxSectionedLength, and at most buffer.size()). A
// byte count larger than the section's data area is taken as the whole area. A chain
// that comes back to a section already read, or a data file whose slots are too short
// to hold a section's tail, is damaged: the read stops with kErrShortRead.
//
// It sets IsamSuccess and IsamError as every public call does: those of the failing
// section read, or success; on failure length is 0 and the buffer may hold part of the
// record. On a shared fileblock that holds no lock the read takes a read lock for the
// whole chain (kErrReadLockRefused when it cannot, as FileblockReadLock) and lets go of
// it at the end; a failing release is reported in place of the read's own result.
#pragma once

#include <cstdint>
#include <span>

#include "store/isam.h"

inline constexpr std::uint16_t kMaxSectionedLength = 65520;

void SectionedRead(Fileblock* fileblock, RecordRef ref, std::span<std::uint8_t> buffer,
                   std::uint16_t& length);
