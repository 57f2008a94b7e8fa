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
// by the chunk and never doubles); they are sorted by reference (SortItems), with a
// most-significant-byte-first radix sort that goes on to the next byte without moving
// anything where a group shares its byte (the long equal keys of an index with
// duplicates) and hands groups of a few dozen to a comparison sort.
#include "store/internal/entry_sort.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "store/internal/check.h"
#include "store/internal/fileblock.h"

namespace store {
namespace {

// Entries are held in chunks of kChunkEntries, taken as they fill: small enough that
// the sort of a few keys takes a few kilobytes, not half a megabyte.
constexpr uint32_t kChunkShift = 11;
constexpr uint32_t kChunkEntries = 1u << kChunkShift;
// Memory an entry may need besides its bytes: its sort item and its number in the order.
constexpr uint64_t kSortBytesPerEntry = sizeof(uint64_t) + 2 * sizeof(uint32_t);
constexpr size_t kSmallGroup = 32;
constexpr size_t kRunBuffer = 1 << 20;
constexpr size_t kReadBuffer = 64 << 10;
// How many entries ahead the reading in entry order fetches an entry from memory.
constexpr uint32_t kAhead = 48;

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

uint64_t g_sort_budget = kSortBudgetBytes;

}  // namespace

uint64_t SortBudget() { return g_sort_budget; }
void SetSortBudgetForTesting(uint64_t bytes) { g_sort_budget = bytes == 0 ? kSortBudgetBytes : bytes; }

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
  const Status appended = AppendToFile(bytes, offset);
  if (!appended.ok()) file_failed_ = true;
  return appended;
}

Status SortScratch::AppendToFile(std::span<const uint8_t> bytes, uint64_t& offset) {
  if (file_ == nullptr) {
    // A scratch file a stopped program left, or a link placed under its name, goes first
    // (erasing a link leaves its target alone); the new one is never made through a link
    // and is readable by its owner only, as it holds the participants' keys.
    (void)Files().Erase(name_);
    STORE_RETURN_IF_ERROR(Files().CreateNoFollow(name_, file_));
    FileFacts owner_only;
    owner_only.exists = true;
    owner_only.mode = 0600;
    owner_only.owner = static_cast<uint32_t>(::geteuid());
    owner_only.group = static_cast<uint32_t>(::getegid());
    STORE_RETURN_IF_ERROR(file_->TakeAccessOf(owner_only));
    end_ = 0;
  }
  STORE_RETURN_IF_ERROR(file_->WriteAt(end_, bytes));
  offset = end_;
  end_ += bytes.size();
  return Status::Ok();
}

Status SortScratch::ReadAt(uint64_t offset, std::span<uint8_t> out) {
  const Status read = file_ == nullptr ? Status(kErrInvalidHandle) : file_->ReadAt(offset, out);
  if (!read.ok()) file_failed_ = true;
  return read;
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
  uint32_t memory_position = 0;  // with no runs: the next entry in memory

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
  refs_ascending_ = true;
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
      chunks_.push_back(std::make_unique_for_overwrite<uint8_t[]>(kChunkEntries * stride_));
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
  }
  uint8_t* e = Entry(held_);
  std::memcpy(e, key.data(), key.size());
  std::memset(e + key.size(), 0, static_cast<size_t>(key_length_) - key.size());
  e[key_length_] = static_cast<uint8_t>(key.size());
  EncodeRef(e + key_length_ + 1, ref);
  if (held_ > 0 && ref <= last_ref_) refs_ascending_ = false;
  last_ref_ = ref;
  ++held_;
  ++count_;
  const uint64_t cost = stride_ + kSortBytesPerEntry;
  charged_ += cost;
  return scratch_.Charge(cost);
}

// The sort works on items of the next 8 bytes of an entry (from `depth`, big-endian, so
// that they compare as the bytes do) and the entry's number: a radix sort in place on
// the word's bytes, most significant first, moving items only; when a group has the same
// word, its words are loaded again 8 bytes further on. So an entry's bytes are fetched
// once per 8 bytes of depth instead of once per byte, and the items sort in cache.
uint64_t EntrySorter::WordAt(uint32_t i, size_t depth) const {
  const uint8_t* e = Entry(i);
  if (depth + 8 <= stride_) {
    uint64_t word;
    std::memcpy(&word, e + depth, 8);
    return __builtin_bswap64(word);
  }
  uint64_t word = 0;
  for (size_t b = 0; b < 8; ++b) word = (word << 8) | (depth + b < stride_ ? e[depth + b] : 0);
  return word;
}

void EntrySorter::SortItems(SortItem* a, size_t n, size_t depth, int shift) {
  for (;;) {
    if (n <= kSmallGroup) {
      // Equal words go on to the bytes after them.
      const size_t rest = depth + 8 < stride_ ? stride_ - depth - 8 : 0;
      std::sort(a, a + n, [this, depth, rest](const SortItem& x, const SortItem& y) {
        if (x.word != y.word) return x.word < y.word;
        return rest > 0 && std::memcmp(Entry(x.index) + depth + 8, Entry(y.index) + depth + 8, rest) < 0;
      });
      return;
    }
    if (shift < 0) {  // the whole group shares these 8 bytes: load the next 8
      depth += 8;
      if (depth >= stride_) return;  // equal entries
      const size_t key_end = static_cast<size_t>(key_length_) + 1;  // the key and its length byte
      if (refs_ascending_ && depth < key_end) {
        // An index of few keys has large groups of one key: when the rest of the key is
        // the group's first entry's for all of them, one pass finds it, instead of a load
        // of the next 8 bytes for each 8 the key has left.
        const uint8_t* first = Entry(a[0].index) + depth;
        const size_t rest = key_end - depth;
        size_t same = 1;
        for (; same < n; ++same) {
          if (same + 32 < n) __builtin_prefetch(Entry(a[same + 32].index) + depth);
          if (std::memcmp(Entry(a[same].index) + depth, first, rest) != 0) break;
        }
        if (same == n) {
          std::sort(a, a + n, [](const SortItem& x, const SortItem& y) { return x.index < y.index; });
          return;
        }
      }
      if (refs_ascending_ && depth > static_cast<size_t>(key_length_)) {
        // The keys agree and only RecordRefs are left, which ascend with the entry numbers.
        std::sort(a, a + n, [](const SortItem& x, const SortItem& y) { return x.index < y.index; });
        return;
      }
      for (size_t i = 0; i < n; ++i) {
        if (i + 32 < n) __builtin_prefetch(Entry(a[i + 32].index) + depth);
        a[i].word = WordAt(a[i].index, depth);
      }
      shift = 56;
      continue;
    }
    // The first byte, from the top of the word down, where the group's words differ.
    const uint64_t mask = shift >= 56 ? ~0ull : (1ull << (shift + 8)) - 1;
    uint64_t differ = 0;
    for (size_t i = 1; i < n; ++i) differ |= (a[i].word ^ a[0].word) & mask;
    if (differ == 0) {
      shift = -1;
      continue;
    }
    shift = (63 - __builtin_clzll(differ)) & ~7;
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[(a[i].word >> shift) & 0xFF];
    size_t head[256];
    size_t tail[256];
    size_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      head[b] = sum;
      sum += count[b];
      tail[b] = sum;
    }
    // Every item to its bucket by cycles of swaps (American flag sort).
    for (int b = 0; b < 256; ++b) {
      while (head[b] < tail[b]) {
        SortItem item = a[head[b]];
        size_t d = (item.word >> shift) & 0xFF;
        while (d != static_cast<size_t>(b)) {
          std::swap(item, a[head[d]++]);
          d = (item.word >> shift) & 0xFF;
        }
        a[head[b]++] = item;
      }
    }
    size_t start = 0;
    for (int b = 0; b < 256; ++b) {
      if (count[b] > 1) SortItems(a + start, count[b], depth, shift - 8);
      start += count[b];
    }
    return;
  }
}

Status EntrySorter::SortInMemory() {
  std::vector<SortItem> items;
  try {
    items.resize(held_);
    order_.resize(held_);
  } catch (const std::bad_alloc&) {
    return Status(kErrNoRebuildMemory);
  }
  for (uint32_t i = 0; i < held_; ++i) items[i] = SortItem{WordAt(i, 0), i};
  if (held_ > 1) SortItems(items.data(), held_, 0, 56);
  for (uint32_t i = 0; i < held_; ++i) order_[i] = items[i].index;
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
    if (i + 16 < held_) __builtin_prefetch(Entry(order_[i + 16]));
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
  refs_ascending_ = true;
  return Status::Ok();
}

Status EntrySorter::Sort() {
  STORE_CHECK(!sorted_);
  STORE_RETURN_IF_ERROR(SortInMemory());
  // The sort items are gone again; what stays is the order.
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
  auto give = [&](const uint8_t* e) {
    const size_t length = std::min<size_t>(e[key_length_], static_cast<size_t>(key_length_));
    key = std::string_view(reinterpret_cast<const char*>(e), length);
    ref = DecodeRef(e + key_length_ + 1);
    more = true;
    return Status::Ok();
  };
  if (runs_.empty()) {  // all in memory: nothing to merge
    more = false;
    if (c.memory_position >= held_) return Status::Ok();
    // The entries are read out of place: fetch well ahead of need, both ends of each.
    if (c.memory_position + kAhead < held_) {
      const uint8_t* ahead = Entry(order_[c.memory_position + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + stride_ - 1);
    }
    return give(Entry(order_[c.memory_position++]));
  }
  // Moves source s to its next entry (current := null when it has none).
  auto advance = [&](Cursor::Source& s) -> Status {
    if (s.memory) {
      // The entries in memory are read out of place: fetch ahead of need.
      if (s.position + 16 < held_) __builtin_prefetch(Entry(order_[s.position + 16]));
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
  return give(c.sources[c.heap[0]].current);
}

Status ForEachRepeatedKey(EntrySorter& keys, const std::function<Status(RecordRef)>& repeated) {
  std::string previous;
  bool first = true;
  return DrainEntries(keys, [&](std::string_view key, RecordRef ref) {
    if (!first && key == previous) return repeated(ref);
    previous.assign(key);
    first = false;
    return Status::Ok();
  });
}

}  // namespace store
