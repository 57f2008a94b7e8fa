// The station file NAME.LCK of a fileblock opened for shared operation.
//
//   Written part (little-endian)
//   OFFSET SIZE FIELD
//        0    8 mark        "ARCHSTN" and a 0 byte
//        8    4 layout      1
//       12    4 writer      station number of a writer whose change is not finished,
//                           65535 for one without a number (a rebuild); 0 none
//       16    8 generation  moves on when a create or rebuild replaced the data and
//                           index files: every station opens them again
//       24    8 data        moves on with every finished change of the data file
//       32  800 index k     at 32 + 8 (k - 1), k = 1..100: moves on with every finished
//                           change of index k
//      832      end
//
//   Locked bytes (never written; a lock beyond the end of a file is a lock all the same)
//     4096      the fileblock lock: shared by each reader, exclusive by the one writer
//     4097      waiting: shared by every station that waits for 4096
//     4098      mode: shared by every station; exclusive by a single-user program, so
//               that the two modes never run together on one fileblock
//     4100 + n  station number n (1..999), exclusive by the station that has it
//
// A new file is all zeros: no writer, every counter 0. The file holds no data of the
// club: removing it while no station runs loses nothing. Its counters are written with
// the write lock held and read with a lock held; they are not committed to the device,
// because only running stations read them (after a crash of the machine every station
// starts anew and reads the files themselves).
#include "store/internal/station_file.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "store/byte_order.h"

namespace store {
namespace {

constexpr std::array<uint8_t, 8> kMark = {'A', 'R', 'C', 'H', 'S', 'T', 'N', 0};
constexpr uint32_t kLayout = 1;
constexpr uint64_t kWriterOffset = 12;
constexpr size_t kWrittenBytes = 32 + 8 * kMaxIndexes;

}  // namespace

Status OpenStationFile(const std::string& name, const std::string& model, bool read_only,
                       std::unique_ptr<File>& out) {
  bool created = false;
  STORE_RETURN_IF_ERROR(Files().OpenOrCreateNoFollow(name, read_only, out, created));
  if (!created) return Status::Ok();
  // Whoever may write the data file may take part: the station file gets its access.
  FileFacts facts;
  STORE_RETURN_IF_ERROR(Files().Facts(model, facts));
  return out->TakeAccessOf(facts);
}

Status ReadCounters(File& file, StationCounters& counters) {
  std::array<uint8_t, kWrittenBytes> bytes{};
  size_t got = 0;
  Status status = file.ReadAt(0, bytes, &got);
  if (!status.ok() && status.code() != kErrShortRead) return status;
  // A file being made by another station may still be short: its missing bytes are zeros.
  const bool blank = std::all_of(bytes.begin(), bytes.begin() + 8, [](uint8_t b) { return b == 0; });
  if (!blank && !std::equal(kMark.begin(), kMark.end(), bytes.begin())) return Status(kErrDamaged);
  counters.writer = GetU32(&bytes[kWriterOffset]);
  counters.generation = GetU64(&bytes[16]);
  counters.data = GetU64(&bytes[24]);
  for (int k = 0; k < kMaxIndexes; ++k) counters.index[k] = GetU64(&bytes[32 + 8 * k]);
  return Status::Ok();
}

Status WriteCounters(File& file, const StationCounters& counters) {
  std::array<uint8_t, kWrittenBytes> bytes{};
  std::copy(kMark.begin(), kMark.end(), bytes.begin());
  PutU32(&bytes[8], kLayout);
  PutU32(&bytes[kWriterOffset], counters.writer);
  PutU64(&bytes[16], counters.generation);
  PutU64(&bytes[24], counters.data);
  for (int k = 0; k < kMaxIndexes; ++k) PutU64(&bytes[32 + 8 * k], counters.index[k]);
  return file.WriteAt(0, bytes);
}

Status WriteWriterMark(File& file, uint32_t writer) {
  // The mark and layout too: a new file's first write makes it a station file.
  std::array<uint8_t, 16> bytes{};
  std::copy(kMark.begin(), kMark.end(), bytes.begin());
  PutU32(&bytes[8], kLayout);
  PutU32(&bytes[kWriterOffset], writer);
  return file.WriteAt(0, bytes);
}

Status LockWaiting(File& file, uint64_t offset, LockKind kind, uint64_t patience_micros,
                   int16_t busy_error) {
  FileServices& files = Files();
  const uint64_t start = files.NowMicros();
  bool waiting = false;
  uint64_t pause = 1000;
  // Letting a waiter in first is bounded: one that does not come leaves it to the lock.
  constexpr uint64_t kLetInMicros = 100'000;
  Status status;
  for (;;) {
    bool let_in = false;
    if (!waiting && offset == kFileblockLockByte && files.NowMicros() - start < kLetInMicros) {
      // Someone waits already: let them have their turn first.
      bool free = true;
      if (file.TestLock(kWaitingLockByte, 1, LockKind::kExclusive, free).ok()) let_in = !free;
    }
    if (!let_in) {
      status = file.Lock(offset, 1, kind);
      if (status.code() != kErrLockedElsewhere) break;
      if (!waiting && offset == kFileblockLockByte) {
        waiting = file.Lock(kWaitingLockByte, 1, LockKind::kShared).ok();
      }
    }
    if (files.NowMicros() - start >= patience_micros) {
      status = Status(busy_error);
      break;
    }
    files.Pause(pause);
    pause = std::min<uint64_t>(pause * 2, 16000);
  }
  if (waiting) (void)file.Unlock(kWaitingLockByte, 1);
  return status;
}

Status TakeStationNumber(File& file, uint16_t& number) {
  for (uint16_t n = 1; n <= kMaxStation; ++n) {
    Status status = file.Lock(kStationLockBase + n, 1, LockKind::kExclusive);
    if (status.ok()) {
      number = n;
      return status;
    }
    if (status.code() != kErrLockedElsewhere) return status;
  }
  return Status(kErrOtherMode);
}

}  // namespace store
