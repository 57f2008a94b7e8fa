// The station file of a fileblock (NAME.LCK): what the stations sharing one fileblock
// share besides its files, the byte ranges they lock and the counters through which each
// learns what the others changed. The layout is tabled in station_file.cpp.
//
// The locks (File::Lock, open-file-description locks) end with the File that holds them
// or with its process, however it ends: a station that dies lets go of everything, and
// its station number comes free. What a dead writer leaves unfinished is told by the
// writer mark, which a station sets before its first change under the write lock and
// clears after its last one (stations.cpp says what the next station does about it).
//
// Waiting: a lock another station holds is tried again, with pauses growing from 1 to
// 16 ms, until the patience runs out. A station that waits holds the waiting range
// shared; a station about to take the fileblock lock while someone else waits lets the
// waiter in first (up to its own patience), so a writer that takes the lock for batch
// after batch (an import) holds the others up for a batch at a time, not for all of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "store/errors.h"
#include "store/file_services.h"
#include "store/station_locks.h"
#include "store/internal/fileblock.h"

namespace store {

// The locked bytes (beyond the written part, which locks never touch).
inline constexpr uint64_t kFileblockLockByte = 4096;  // shared: readers; exclusive: the writer
inline constexpr uint64_t kWaitingLockByte = 4097;    // shared by stations waiting for 4096
// kModeLockByte (store/station_locks.h), 4098: shared: stations; exclusive: single-user
inline constexpr uint64_t kStationLockBase = 4100;    // + n: station n, exclusive
inline constexpr uint16_t kMaxStation = 999;
// The writer mark of a change made without a station number (a rebuild, a create).
inline constexpr uint32_t kWriterWithoutNumber = 65535;

// How long a lock is tried for: the fileblock's write lock (StoreLockAll, a change made
// without it, a rebuild), and a read lock, which a caller that retries (the Browser)
// asks for again itself.
inline constexpr uint64_t kWritePatienceMicros = 2'000'000;
inline constexpr uint64_t kReadPatienceMicros = 40'000;

// Opens (creating when missing, without following a link, with the access of the data
// file `model`) the station file; read_only opens an existing one only.
Status OpenStationFile(const std::string& name, const std::string& model, bool read_only,
                       std::unique_ptr<File>& out);

// Reads the counters (a file shorter than the written part reads as zeros there):
// kErrNotClosed when the file is not a station file.
Status ReadCounters(File& file, StationCounters& counters);
// Writes the counters (the mark and layout with them).
Status WriteCounters(File& file, const StationCounters& counters);
// Writes the writer mark alone.
Status WriteWriterMark(File& file, uint32_t writer);

// Takes the range with kind, waiting up to patience; busy_error is what a lock that
// stays taken gives (the lock's other failures give kErrLockFailed).
Status LockWaiting(File& file, uint64_t offset, LockKind kind, uint64_t patience_micros,
                   int16_t busy_error);
// The lowest free station number, taken (number := it); kErrOtherMode when all are taken.
Status TakeStationNumber(File& file, uint16_t& number);

}  // namespace store
