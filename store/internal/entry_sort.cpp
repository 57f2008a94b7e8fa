// The entry sorter (contract in entry_sort.h).
//
// An entry is kept as key_length + 5 bytes that compare as they should with memcmp:
//   [key, zero-padded to key_length][key length][RecordRef, sign bit flipped, big-endian]
// Zero padding and the length byte after it give the shorter key first among keys with
// the same beginning (a padded shorter key equals the longer one's beginning only where
// the longer one has zeros, and then the length decides); the flipped sign bit makes the
// RecordRef bytes compare in signed order.
//
// In memory the entries lie in chunks (no reallocation while adding, so memory grows
// by the chunk and never doubles); they are sorted by an array of entry numbers with a
// most-significant-byte-first radix sort, stable, that goes on to the next byte without
// moving anything where a group shares its byte (the long equal keys of an index with
// duplicates) and hands groups of a few dozen to a comparison sort.
#include "store/internal/entry_sort.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "store/internal/check.h"
#include "store/internal/fileblock.h"

namespace store {
namespace {

constexpr uint32_t kChunkShift = 14;
constexpr uint32_t kChunkEntries = 1u << kChunkShift;
// Memory an entry may need besides its bytes: its number in the order, the spare order
// and its digit while it is sorted.
constexpr uint64_t kSortBytesPerEntry = 9;
constexpr size_t kSmallGroup = 48;
constexpr size_t kRunBuffer = 1 << 20;
constexpr size_t kReadBuffer = 64 << 10;

void EncodeRef(uint8_t* p, RecordRef ref) {
  const uint32_t v = static_cast<uint32_t>(ref) ^ 0x80000000u;
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

RecordRef DecodeRef(const uint8_t* p) {
  const uint32_t v = (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                     (static_cast<uint32_t>(p[2]) << 8) | p[3];
  return static_cast<RecordRef>(v ^ 0x80000000u);
}

}  // namespace

std::string ScratchFileName(const std::string& data_file) {
  const size_t dot = data_file.find_last_of('.');
  const size_t slash = data_file.find_last_of("/\\");
  const bool has_extension = dot != std::string::npos && (slash == std::string::npos || slash < dot);
  return (has_extension ? data_file.substr(0, dot) : data_file) + "~.SRT";
}

// --- SortScratch ---------------------------------------------------------------------

SortScratch::SortScratch(std::string file_name, uint64_t limit)
    : name_(std::move(file_name)), limit_(limit) {}

SortScratch::~SortScratch() {
  if (file_ != nullptr) {
    (void)file_->Close();
    file_.reset();
    (void)Files().Erase(name_);
  }
}

Status SortScratch::Charge(uint64_t bytes) {
  used_ += bytes;
  peak_ = std::max(peak_, used_);
  while (used_ > limit_) {
    EntrySorter* largest = nullptr;
    for (EntrySorter* s : sorters_) {
      if (s->held_ > 0 && !s->sorted_ && (largest == nullptr || s->memory() > largest->memory())) largest = s;
    }
    if (largest == nullptr) break;
    STORE_RETURN_IF_ERROR(largest->Spill());
  }
  return Status::Ok();
}

Status SortScratch::Append(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (file_ == nullptr) {
    STORE_RETURN_IF_ERROR(Files().Create(name_, file_));
    end_ = 0;
  }
  STORE_RETURN_IF_ERROR(file_->WriteAt(end_, bytes));
  offset = end_;
  end_ += bytes.size();
  return Status::Ok();
}

Status SortScratch::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  if (file_ == nullptr) return Status(kErrInvalidHandle);
  return file_->ReadAt(offset, out);
}

// --- Reading in entry order ----------------------------------------------------------

// Merges the runs on disk with the sorted entries in memory. Each source shows its
// current entry; a heap of the sources by that entry gives the smallest.
struct EntrySorter::Cursor {
  struct Source {
    const uint8_t* current = nullptr;
    // A run: its place on disk and a window of it in memory.
    uint64_t next_offset = 0;
    uint64_t left_on_disk = 0;  // entries not yet read into the window
    std::vector<uint8_t> window;
    size_t at = 0;
    size_t in_window = 0;
    // The entries in memory.
    bool memory = false;
    uint32_t position = 0;
  };

  std::vector<Source> sources;
  std::vector<size_t> heap;  // indexes of sources that have a current entry
  size_t stride = 0;
  bool started = false;

  bool Less(size_t a, size_t b) const {
    return std::memcmp(sources[a].current, sources[b].current, stride) < 0;
  }
  void SiftDown(size_t i) {
    for (;;) {
      size_t smallest = i;
      const size_t l = 2 * i + 1, r = l + 1;
      if (l < heap.size() && Less(heap[l], heap[smallest])) smallest = l;
      if (r < heap.size() && Less(heap[r], heap[smallest])) smallest = r;
      if (smallest == i) return;
      std::swap(heap[i], heap[smallest]);
      i = smallest;
    }
  }
};

EntrySorter::EntrySorter(SortScratch& scratch, int key_length)
    : scratch_(scratch),
      key_length_(key_length),
      stride_(static_cast<size_t>(key_length) + 5) {
  STORE_CHECK(key_length >= 1 && key_length <= kMaxKeyLength);
  scratch_.sorters_.push_back(this);
}

EntrySorter::~EntrySorter() {
  Clear();
  auto& list = scratch_.sorters_;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void EntrySorter::Clear() {
  scratch_.Credit(charged_);
  charged_ = 0;
  chunks_.clear();
  chunks_.shrink_to_fit();
  order_.clear();
  order_.shrink_to_fit();
  runs_.clear();
  cursor_.reset();
  held_ = 0;
  count_ = 0;
  sorted_ = false;
}

const uint8_t* EntrySorter::Entry(uint32_t i) const {
  return chunks_[i >> kChunkShift].get() + static_cast<size_t>(i & (kChunkEntries - 1)) * stride_;
}
uint8_t* EntrySorter::Entry(uint32_t i) {
  return chunks_[i >> kChunkShift].get() + static_cast<size_t>(i & (kChunkEntries - 1)) * stride_;
}

Status EntrySorter::Add(std::string_view key, RecordRef ref) {
  STORE_CHECK(!sorted_);
  if (key.size() > static_cast<size_t>(key_length_)) return Status(kErrKeyTooLong);
  if (held_ == UINT32_MAX) STORE_RETURN_IF_ERROR(Spill());
  if ((held_ & (kChunkEntries - 1)) == 0 && (held_ >> kChunkShift) == chunks_.size()) {
    try {
      chunks_.emplace_back(new uint8_t[kChunkEntries * stride_]);
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
  }
  uint8_t* e = Entry(held_);
  std::memcpy(e, key.data(), key.size());
  std::memset(e + key.size(), 0, static_cast<size_t>(key_length_) - key.size());
  e[key_length_] = static_cast<uint8_t>(key.size());
  EncodeRef(e + key_length_ + 1, ref);
  ++held_;
  ++count_;
  const uint64_t cost = stride_ + kSortBytesPerEntry;
  charged_ += cost;
  return scratch_.Charge(cost);
}

void EntrySorter::RadixSort(uint32_t* a, uint32_t* spare, uint8_t* digits, size_t n, size_t depth) {
  for (;;) {
    if (n <= kSmallGroup || depth >= stride_) {
      const size_t rest = stride_ - std::min(depth, stride_);
      std::sort(a, a + n, [this, depth, rest](uint32_t x, uint32_t y) {
        return std::memcmp(Entry(x) + depth, Entry(y) + depth, rest) < 0;
      });
      return;
    }
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i) {
      digits[i] = Entry(a[i])[depth];
      ++count[digits[i]];
    }
    if (count[digits[0]] == n) {  // one byte for the whole group: on to the next
      ++depth;
      continue;
    }
    size_t start[256];
    size_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      start[b] = sum;
      sum += count[b];
    }
    size_t place[256];
    std::copy(start, start + 256, place);
    for (size_t i = 0; i < n; ++i) spare[place[digits[i]]++] = a[i];
    std::copy(spare, spare + n, a);
    for (int b = 0; b < 256; ++b) {
      if (count[b] > 1) RadixSort(a + start[b], spare + start[b], digits + start[b], count[b], depth + 1);
    }
    return;
  }
}

Status EntrySorter::SortInMemory() {
  std::vector<uint32_t> spare;
  std::vector<uint8_t> digits;
  try {
    order_.resize(held_);
    spare.resize(held_);
    digits.resize(held_);
  } catch (const std::bad_alloc&) {
    return Status(kErrNoRebuildMemory);
  }
  for (uint32_t i = 0; i < held_; ++i) order_[i] = i;
  if (held_ > 1) RadixSort(order_.data(), spare.data(), digits.data(), held_, 0);
  return Status::Ok();
}

Status EntrySorter::Spill() {
  STORE_RETURN_IF_ERROR(SortInMemory());
  std::vector<uint8_t> buffer;
  buffer.reserve(kRunBuffer);
  Run run;
  run.count = held_;
  bool first = true;
  auto flush = [&]() -> Status {
    uint64_t offset = 0;
    STORE_RETURN_IF_ERROR(scratch_.Append(buffer, offset));
    if (first) run.offset = offset;
    first = false;
    buffer.clear();
    return Status::Ok();
  };
  for (uint32_t i = 0; i < held_; ++i) {
    const uint8_t* e = Entry(order_[i]);
    buffer.insert(buffer.end(), e, e + stride_);
    if (buffer.size() + stride_ > kRunBuffer) STORE_RETURN_IF_ERROR(flush());
  }
  if (!buffer.empty()) STORE_RETURN_IF_ERROR(flush());
  runs_.push_back(run);
  ++scratch_.runs_;
  scratch_.Credit(charged_);
  charged_ = 0;
  chunks_.clear();
  order_.clear();
  order_.shrink_to_fit();
  held_ = 0;
  return Status::Ok();
}

Status EntrySorter::Sort() {
  STORE_CHECK(!sorted_);
  STORE_RETURN_IF_ERROR(SortInMemory());
  // The spare order and the digits are gone again; what stays is the order.
  const uint64_t kept = static_cast<uint64_t>(held_) * (stride_ + sizeof(uint32_t));
  scratch_.Credit(charged_ - kept);
  charged_ = kept;
  sorted_ = true;
  return Rewind();
}

Status EntrySorter::Rewind() {
  STORE_CHECK(sorted_);
  cursor_ = std::make_unique<Cursor>();
  Cursor& c = *cursor_;
  c.stride = stride_;
  for (const Run& run : runs_) {
    Cursor::Source s;
    s.next_offset = run.offset;
    s.left_on_disk = run.count;
    c.sources.push_back(std::move(s));
  }
  if (held_ > 0) {
    Cursor::Source s;
    s.memory = true;
    c.sources.push_back(std::move(s));
  }
  return Status::Ok();
}

Status EntrySorter::Next(bool& more, std::string_view& key, RecordRef& ref) {
  STORE_CHECK(cursor_ != nullptr);
  Cursor& c = *cursor_;
  // Moves source s to its next entry (current := null when it has none).
  auto advance = [&](Cursor::Source& s) -> Status {
    if (s.memory) {
      s.current = s.position < held_ ? Entry(order_[s.position++]) : nullptr;
      return Status::Ok();
    }
    if (s.at == s.in_window) {
      if (s.left_on_disk == 0) {
        s.current = nullptr;
        return Status::Ok();
      }
      const uint64_t entries = std::min<uint64_t>(s.left_on_disk, std::max<size_t>(1, kReadBuffer / stride_));
      s.window.resize(static_cast<size_t>(entries) * stride_);
      STORE_RETURN_IF_ERROR(scratch_.ReadAt(s.next_offset, s.window));
      s.next_offset += s.window.size();
      s.left_on_disk -= entries;
      s.at = 0;
      s.in_window = static_cast<size_t>(entries);
    }
    s.current = s.window.data() + s.at * stride_;
    ++s.at;
    return Status::Ok();
  };
  if (!c.started) {
    c.started = true;
    for (size_t i = 0; i < c.sources.size(); ++i) {
      STORE_RETURN_IF_ERROR(advance(c.sources[i]));
      if (c.sources[i].current != nullptr) c.heap.push_back(i);
    }
    for (size_t i = c.heap.size(); i-- > 0;) c.SiftDown(i);
  } else if (!c.heap.empty()) {
    // The entry handed out last was the top's: move that source on.
    Cursor::Source& top = c.sources[c.heap[0]];
    STORE_RETURN_IF_ERROR(advance(top));
    if (top.current == nullptr) {
      c.heap[0] = c.heap.back();
      c.heap.pop_back();
    }
    if (!c.heap.empty()) c.SiftDown(0);
  }
  if (c.heap.empty()) {
    more = false;
    return Status::Ok();
  }
  const uint8_t* e = c.sources[c.heap[0]].current;
  const size_t length = std::min<size_t>(e[key_length_], static_cast<size_t>(key_length_));
  key = std::string_view(reinterpret_cast<const char*>(e), length);
  ref = DecodeRef(e + key_length_ + 1);
  more = true;
  return Status::Ok();
}

}  // namespace store
