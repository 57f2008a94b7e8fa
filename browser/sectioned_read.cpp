/*
 * Joins the data of linked record slots into one caller buffer. SectionedRead resets the result,
 * takes a read lock if one is needed, and lets ReadChain follow the links until a 0 link, a full
 * buffer or an error. Results travel through the global IsamSuccess and IsamError, so the order of
 * store calls matters.
 */
#include "browser/sectioned_read.h"

#include <algorithm>
#include <set>
#include <vector>

#include "store/errors.h"

namespace browser {
namespace {

constexpr int kCountFromEnd = 6;
constexpr int kLinkFromEnd = 4;

std::uint16_t GetU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

RecordRef GetRef(const std::uint8_t* p) {
  const std::uint32_t v =
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<RecordRef>(v);
}

// Reads the chain; leaves IsamSuccess and IsamError as the last read did.
void ReadChain(Fileblock* fb, RecordRef ref, std::span<std::uint8_t> buffer,
               std::uint16_t& length) {
  const int32_t record_length = RecordLength(fb);
  if (!IsamSuccess) return;
  // At least one data byte must exist, or the area of a later section, which also gives up its
  // byte 0, would wrap below zero.
  if (record_length < kCountFromEnd + 1) {
    IsamSuccess = false;
    IsamError = store::kErrShortRead;
    return;
  }
  std::vector<std::uint8_t> section(static_cast<std::size_t>(record_length));
  const std::uint8_t* tail = section.data() + record_length;
  std::size_t room = std::min<std::size_t>(kMaxSectionedLength, buffer.size());
  std::size_t total = 0;
  std::size_t skip = 0;
  std::set<RecordRef> seen;
  RecordRef next = ref;
  do {
    // Sections with a count of 0 use up no room, so a loop of them would never end without this
    // check.
    if (!seen.insert(next).second) {
      IsamSuccess = false;
      IsamError = store::kErrShortRead;
      return;
    }
    RecordRead(fb, next, section);
    if (!IsamSuccess) return;
    const std::size_t area = static_cast<std::size_t>(record_length - kCountFromEnd) - skip;
    const std::size_t n = std::min<std::size_t>({GetU16(tail - kCountFromEnd), area, room});
    std::copy_n(section.begin() + static_cast<std::ptrdiff_t>(skip), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(total));
    total += n;
    room -= n;
    skip = 1;
    next = GetRef(tail - kLinkFromEnd);
  } while (next != 0 && room != 0);
  // Set only after the whole loop succeeds; every earlier return leaves the caller's 0 in place.
  length = static_cast<std::uint16_t>(total);
}

}  // namespace

void SectionedRead(Fileblock* fb, RecordRef ref, std::span<std::uint8_t> buffer,
                   std::uint16_t& length) {
  IsamSuccess = true;
  IsamError = 0;
  length = 0;
  bool locked = false;
  // A lock already held is left alone, so the unlock below drops only the one taken here.
  if (FileblockShared(fb) && !FileblockLocked(fb) && !FileblockReadLocked(fb)) {
    FileblockReadLock(fb);
    if (!IsamSuccess) return;
    locked = true;
  }
  ReadChain(fb, ref, buffer, length);
  if (locked) {
    // The unlock reports through the same globals, so the chain's error is saved first and put
    // back once the unlock succeeds.
    const int16_t kept = IsamError;
    FileblockUnlock(fb);
    if (IsamSuccess) {
      IsamError = kept;
      IsamSuccess = kept == 0;
    }
  }
}

}  // namespace browser
