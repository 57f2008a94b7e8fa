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
//
// The runs: past three quarters of the limit the largest sorter's batch goes to be
// sorted (BeginSpill; on another thread when there are more, else at once), and the
// batch is written when the job reaches the limit, or when its sorter sorts or goes
// (FinishSpill). A sorter holding most of the job's memory goes only past the limit. At most one batch of a job is away at a time. Both steps happen at
// points fixed by the entries added alone, so the runs and the writes of the scratch file
// do not depend on the threads.
#include "store/internal/entry_sort.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <utility>

#include "store/internal/check.h"
#include "store/internal/fileblock.h"

namespace store {
namespace {

// Entries are held in chunks of kChunkEntries, taken as they fill: small enough that
// the sort of a few keys takes a few kilobytes, not half a megabyte.
constexpr uint32_t kChunkShift = 11;
constexpr uint32_t kChunkEntries = 1u << kChunkShift;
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

// The memory of one job's entries: blocks from which chunks are cut, a first one of
// 1 MiB from the heap (a small job keeps to it), then blocks of 4 MiB mapped
// (large_memory.h), each chunk given back kept for the next of its size (a sorter writes
// a run and fills the same chunks again). Nothing goes back to the system before the job
// ends.
constexpr size_t kFirstBlockBytes = size_t{1} << 20;
constexpr size_t kBlockBytes = size_t{4} << 20;

#pragma pack(push, 4)
struct SortItem {
  uint64_t word;   // 8 bytes of the entry, big-endian
  uint32_t index;  // the entry's number
};
#pragma pack(pop)

// Room for the items of a sort, grown (never shrunk) to the sort's count; the items are
// written before they are read, so its memory is not cleared first.
class ItemBuffer {
 public:
  ItemBuffer() = default;
  ~ItemBuffer() { FreeLarge(data_, size_ * sizeof(SortItem)); }
  ItemBuffer(ItemBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ItemBuffer& operator=(ItemBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  size_t size() const { return size_; }
  SortItem* data() { return data_; }
  // Room for count items (what it held is not kept); kErrNoRebuildMemory without.
  Status Reserve(size_t count) {
    if (count <= size_) return Status::Ok();
    FreeLarge(std::exchange(data_, nullptr), size_ * sizeof(SortItem));
    size_ = 0;
    try {
      data_ = static_cast<SortItem*>(AllocateLarge(count * sizeof(SortItem)));
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    size_ = count;
    return Status::Ok();
  }

 private:
  SortItem* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace

class SortMemory {
 public:
  ~SortMemory() {
    for (void* block : blocks_) Free(block, first_);
  }
  // May be called from any thread (sorters of a job are filled side by side).
  uint8_t* Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [size, chunks] : kept_) {
      if (size == bytes && !chunks.empty()) {
        uint8_t* chunk = chunks.back();
        chunks.pop_back();
        return chunk;
      }
    }
    if (left_ < bytes) {
      const bool first = blocks_.empty();
      void* block = first ? std::malloc(kFirstBlockBytes) : AllocateLarge(kBlockBytes);
      if (block == nullptr) throw std::bad_alloc();
      if (first) first_ = block;
      blocks_.push_back(block);
      next_ = static_cast<uint8_t*>(block);
      left_ = first ? kFirstBlockBytes : kBlockBytes;
    }
    uint8_t* chunk = next_;
    next_ += bytes;
    left_ -= bytes;
    return chunk;
  }
  void Give(uint8_t* chunk, size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [size, chunks] : kept_) {
      if (size == bytes) {
        chunks.push_back(chunk);
        return;
      }
    }
    kept_.push_back({bytes, {chunk}});
  }

  // The buffers of a sort (its items, the order it gives, a run on its way to the file)
  // are kept for the next sort of the job: a job sorts batch after batch of about the
  // same size, and memory taken afresh from the system is zeroed page by page at its
  // first touch, a good share of the time of the sort itself. A buffer taken is the
  // taker's alone until it is given back; the largest is kept.
  ItemBuffer TakeItems() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(items_);
  }
  void GiveItems(ItemBuffer items) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items.size() > items_.size()) items_ = std::move(items);
  }
  SortedOrder TakeOrder() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(order_);
  }
  void GiveOrder(SortedOrder order) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (order.capacity() > order_.capacity()) order_ = std::move(order);
  }
  void ReleaseSpares() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_ = ItemBuffer();
    order_ = SortedOrder();
    run_buffer_ = std::vector<uint8_t>();
  }
  std::vector<uint8_t> TakeRunBuffer() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::move(run_buffer_);
  }
  void GiveRunBuffer(std::vector<uint8_t> buffer) {
    std::lock_guard<std::mutex> lock(mutex_);
    buffer.clear();
    run_buffer_ = std::move(buffer);
  }

 private:
  // The first block came from malloc (FreeLarge would unmap it).
  static void Free(void* block, void* first) {
    if (block == first) {
      std::free(block);
    } else {
      FreeLarge(block, kBlockBytes);
    }
  }

  std::mutex mutex_;
  std::vector<void*> blocks_;
  void* first_ = nullptr;
  uint8_t* next_ = nullptr;
  size_t left_ = 0;
  std::vector<std::pair<size_t, std::vector<uint8_t*>>> kept_;  // chunks given back, by size
  ItemBuffer items_;
  SortedOrder order_;
  std::vector<uint8_t> run_buffer_;
};

void ChunkReturn::operator()(uint8_t* chunk) const {
  if (chunk != nullptr) memory->Give(chunk, bytes);
}

namespace {

// Sorts the entries of one batch: chunks of kChunkEntries entries of `stride` bytes. It
// reads the batch and writes only the order it is given, so batches of different sorters
// may be sorted on different threads at once.
//
// The sort works on items of the next 8 bytes of an entry (from `depth`, big-endian, so
// that they compare as the bytes do) and the entry's number: a radix sort in place on
// the word's bytes, most significant first, moving items only; when a group has the same
// word, its words are loaded again 8 bytes further on. So an entry's bytes are fetched
// once per 8 bytes of depth instead of once per byte, and the items sort in cache.
class BatchSort {
 public:
  BatchSort(const std::vector<EntryChunk>& chunks, size_t stride, int key_length,
            bool refs_ascending)
      : chunks_(chunks), stride_(stride), key_length_(key_length), refs_ascending_(refs_ascending) {}

  // A part of the sort one thread can take: items a[0..n) whose words hold the bytes from
  // depth and agree above bit shift + 8.
  struct Task {
    BatchSort* sort;
    SortItem* a;
    size_t n;
    size_t depth;
    int shift;
  };

  // The items of the entries 0..count-1, their words the first 8 bytes, in `items` (room
  // for count); a task for them.
  Status Prepare(uint32_t count, SortItem* items) {
    items_ = std::span<SortItem>(items, count);
    for (uint32_t i = 0; i < count; ++i) items_[i] = SortItem{WordAt(i, 0), i};
    return Status::Ok();
  }
  Task Whole() { return Task{this, items_.data(), items_.size(), 0, 56}; }
  // Sorts the task's items. With `larger` given, a group of more than `above` items is
  // not sorted but handed back as a task of its own, so that threads can share it.
  void Run(const Task& t, std::vector<Task>* larger = nullptr, size_t above = 0) {
    if (t.n > 1) SortItems(t.a, t.n, t.depth, t.shift, larger, above);
  }
  // order := the entry numbers in entry order, once every task has run; the items go.
  Status Finish(SortedOrder& order) {
    try {
      // An order kept from an earlier sort may be longer: the batch's count tells.
      if (order.size() < items_.size()) {
        order = SortedOrder();  // the old one goes first: no copy, no growth beyond need
        order.resize(items_.size());
      }
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
    for (size_t i = 0; i < items_.size(); ++i) order[i] = items_[i].index;
    items_ = {};
    return Status::Ok();
  }

  // The whole sort on the caller's thread: order := the entries 0..count-1 in entry
  // order; the items in `items` (grown to count where shorter).
  Status Sort(uint32_t count, ItemBuffer& items, SortedOrder& order) {
    STORE_RETURN_IF_ERROR(items.Reserve(count));
    STORE_RETURN_IF_ERROR(Prepare(count, items.data()));
    Run(Whole());
    return Finish(order);
  }

 private:
  const uint8_t* Entry(uint32_t i) const {
    return chunks_[i >> kChunkShift].get() + static_cast<size_t>(i & (kChunkEntries - 1)) * stride_;
  }

  uint64_t WordAt(uint32_t i, size_t depth) const {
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

  // Puts every item of a[0..n) into its bucket by the byte of its word at `shift` (American
  // flag sort: cycles of swaps) and gives the bucket sizes.
  static void Distribute(SortItem* a, size_t n, int shift, size_t (&count)[256]) {
    std::fill(std::begin(count), std::end(count), 0);
    for (size_t i = 0; i < n; ++i) ++count[(a[i].word >> shift) & 0xFF];
    size_t head[256];
    size_t tail[256];
    size_t sum = 0;
    for (int b = 0; b < 256; ++b) {
      head[b] = sum;
      sum += count[b];
      tail[b] = sum;
    }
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
  }

  // The highest byte (as a shift) in which the words of a[0..n) differ below bit
  // shift + 8; -1 when they agree there.
  static int DifferingByte(const SortItem* a, size_t n, int shift) {
    const uint64_t mask = shift >= 56 ? ~0ull : (1ull << (shift + 8)) - 1;
    uint64_t differ = 0;
    for (size_t i = 1; i < n; ++i) differ |= (a[i].word ^ a[0].word) & mask;
    return differ == 0 ? -1 : (63 - __builtin_clzll(differ)) & ~7;
  }

  // The items of a group whose keys all agree, in the order of their entry numbers: the
  // RecordRefs ascend with them. The numbers are distinct: where they lie close (the few
  // keys of a city or a class index, whose groups take a good share of all entries) a
  // bitmap of them, read in order, gives the order in two passes; otherwise a radix sort.
  static void SortByIndex(SortItem* a, size_t n) {
    uint32_t low = a[0].index, high = a[0].index;
    for (size_t i = 1; i < n; ++i) {
      low = std::min(low, a[i].index);
      high = std::max(high, a[i].index);
    }
    const uint64_t span = static_cast<uint64_t>(high - low) + 1;
    if (span > 64 * static_cast<uint64_t>(n)) {
      for (size_t i = 0; i < n; ++i) a[i].word = a[i].index;
      SortByWord(a, n, 56);
      return;
    }
    // Each thread keeps its bitmap for the next group.
    thread_local std::vector<uint64_t> bitmap;
    bitmap.assign(static_cast<size_t>((span + 63) / 64), 0);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t bit = a[i].index - low;
      bitmap[bit >> 6] |= 1ull << (bit & 63);
    }
    size_t out = 0;
    for (size_t w = 0; w < bitmap.size(); ++w) {
      for (uint64_t bits = bitmap[w]; bits != 0; bits &= bits - 1) {
        a[out++].index = low + static_cast<uint32_t>(w * 64) + static_cast<uint32_t>(__builtin_ctzll(bits));
      }
    }
  }
  static void SortByWord(SortItem* a, size_t n, int shift) {
    if (n <= kSmallGroup) {
      std::sort(a, a + n, [](const SortItem& x, const SortItem& y) { return x.word < y.word; });
      return;
    }
    shift = DifferingByte(a, n, shift);
    if (shift < 0) return;
    size_t count[256];
    Distribute(a, n, shift, count);
    if (shift == 0) return;
    size_t start = 0;
    for (int b = 0; b < 256; ++b) {
      if (count[b] > 1) SortByWord(a + start, count[b], shift - 8);
      start += count[b];
    }
  }

  // Sorts a[0..n) whose words hold the bytes from depth and agree above bit shift + 8;
  // groups of more than `above` items go to `larger` instead, when it is given.
  void SortItems(SortItem* a, size_t n, size_t depth, int shift, std::vector<Task>* larger, size_t above) {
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
            SortByIndex(a, n);
            return;
          }
        }
        if (refs_ascending_ && depth > static_cast<size_t>(key_length_)) {
          // The keys agree and only RecordRefs are left, which ascend with the entry numbers.
          SortByIndex(a, n);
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
      shift = DifferingByte(a, n, shift);
      if (shift < 0) continue;
      size_t count[256];
      Distribute(a, n, shift, count);
      size_t start = 0;
      for (int b = 0; b < 256; ++b) {
        if (larger != nullptr && count[b] > above) {
          larger->push_back(Task{this, a + start, count[b], depth, shift - 8});
        } else if (count[b] > 1) {
          SortItems(a + start, count[b], depth, shift - 8, nullptr, 0);
        }
        start += count[b];
      }
      return;
    }
  }

  const std::vector<EntryChunk>& chunks_;
  const size_t stride_;
  const int key_length_;
  const bool refs_ascending_;
  std::span<SortItem> items_;
};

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
    : name_(std::move(file_name)), limit_(limit), memory_(std::make_unique<SortMemory>()) {}

SortScratch::~SortScratch() { Discard(); }

void SortScratch::Discard() {
  if (file_ == nullptr) return;
  (void)file_->Close();
  file_.reset();
  (void)Files().Erase(name_);
}

Status SortScratch::ChargeAdded() {
  // Every sorter's share first: a run may take any sorter's entries, charged or not.
  uint64_t cost = 0;
  for (EntrySorter* s : sorters_) cost += std::exchange(s->uncharged_, 0);
  return cost == 0 ? Status::Ok() : Charge(cost);
}

Status SortScratch::Charge(uint64_t bytes) {
  used_ += bytes;
  peak_ = std::max(peak_, used_);
  const uint64_t soon = limit_ - limit_ / 4;
  while (used_ > soon) {
    if (spilling_ != nullptr) {
      // A batch is away: written once the job is at the limit, so that the sort of the
      // next one can go on beside the adding.
      if (used_ <= limit_) break;
      STORE_RETURN_IF_ERROR(spilling_->FinishSpill());
      continue;
    }
    EntrySorter* largest = nullptr;
    for (EntrySorter* s : sorters_) {
      if (s->held_.count > 0 && !s->sorted_ && (largest == nullptr || s->memory() > largest->memory())) {
        largest = s;
      }
    }
    if (largest == nullptr) break;
    // A sorter that holds most of the job (a rebuild sorts one index at a time) goes to
    // disk only past the limit, and then at once: what fits in memory stays there.
    if (used_ <= limit_ && 2 * largest->memory() > used_) break;
    STORE_RETURN_IF_ERROR(largest->BeginSpill());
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

  // A source in the heap, with the first 8 bytes of its current entry as one
  // big-endian word: most entries differ there, and the merge then compares two words
  // in hand instead of reaching each entry through its source.
  struct Top {
    uint64_t word = 0;
    size_t source = 0;
  };

  std::vector<Source> sources;
  std::vector<Top> heap;  // the sources that have a current entry
  size_t stride = 0;
  bool started = false;
  uint32_t memory_position = 0;  // with no runs: the next entry in memory

  Top TopOf(size_t source) const {
    Top t;
    t.source = source;
    if (stride >= 8) {
      std::memcpy(&t.word, sources[source].current, 8);
      t.word = __builtin_bswap64(t.word);
    }
    return t;
  }
  bool Less(const Top& a, const Top& b) const {
    if (a.word != b.word) return a.word < b.word;
    const uint8_t* x = sources[a.source].current;
    const uint8_t* y = sources[b.source].current;
    if (stride >= 8) return std::memcmp(x + 8, y + 8, stride - 8) < 0;
    return std::memcmp(x, y, stride) < 0;
  }
  void SiftDown(size_t i) {
    const size_t n = heap.size();
    const Top moving = heap[i];
    for (;;) {
      const size_t l = 2 * i + 1, r = l + 1;
      if (l >= n) break;
      const size_t child = r < n && Less(heap[r], heap[l]) ? r : l;
      if (!Less(heap[child], moving)) break;
      heap[i] = heap[child];
      i = child;
    }
    heap[i] = moving;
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
  if (scratch_.spilling_ == this) {
    (void)spill_sort_.Wait();
    scratch_.Credit(spill_.charged);
    spill_ = Batch{};
    scratch_.spilling_ = nullptr;
  }
  scratch_.Credit(held_.charged);
  held_ = Batch{};
  runs_.clear();
  cursor_.reset();
  count_ = 0;
  sorted_ = false;
}

const uint8_t* EntrySorter::Entry(uint32_t i) const {
  return held_.chunks[i >> kChunkShift].get() + static_cast<size_t>(i & (kChunkEntries - 1)) * stride_;
}

Status EntrySorter::Add(std::string_view key, RecordRef ref) {
  STORE_CHECK(uncharged_ == 0);
  if (held_.count == UINT32_MAX) {  // no more entry numbers: a run of its own now
    if (scratch_.spilling_ != nullptr) STORE_RETURN_IF_ERROR(scratch_.spilling_->FinishSpill());
    STORE_RETURN_IF_ERROR(BeginSpill());
    STORE_RETURN_IF_ERROR(FinishSpill());
  }
  STORE_RETURN_IF_ERROR(AddUncharged(key, ref));
  return Charge();
}

Status EntrySorter::AddUncharged(std::string_view key, RecordRef ref) {
  STORE_CHECK(!sorted_);
  if (key.size() > static_cast<size_t>(key_length_)) return Status(kErrKeyTooLong);
  Batch& b = held_;
  if (b.count == UINT32_MAX) return Status(kErrNoRebuildMemory);
  if ((b.count & (kChunkEntries - 1)) == 0 && (b.count >> kChunkShift) == b.chunks.size()) {
    try {
      const size_t bytes = kChunkEntries * stride_;
      b.chunks.push_back(EntryChunk(scratch_.memory_->Take(bytes), ChunkReturn{scratch_.memory_.get(), bytes}));
    } catch (const std::bad_alloc&) {
      return Status(kErrNoRebuildMemory);
    }
  }
  uint8_t* e = b.chunks[b.count >> kChunkShift].get() + static_cast<size_t>(b.count & (kChunkEntries - 1)) * stride_;
  std::memcpy(e, key.data(), key.size());
  std::memset(e + key.size(), 0, static_cast<size_t>(key_length_) - key.size());
  e[key_length_] = static_cast<uint8_t>(key.size());
  EncodeRef(e + key_length_ + 1, ref);
  if (b.count > 0 && ref <= b.last_ref) b.refs_ascending = false;
  b.last_ref = ref;
  ++b.count;
  ++count_;
  const uint64_t cost = stride_ + kSortBytesPerEntry;
  b.charged += cost;
  uncharged_ += cost;
  return Status::Ok();
}

Status EntrySorter::Charge() { return scratch_.ChargeAdded(); }

Status EntrySorter::BeginSpill() {
  STORE_CHECK(scratch_.spilling_ == nullptr && held_.count > 0);
  spill_ = std::move(held_);
  held_ = Batch{};
  scratch_.spilling_ = this;
  spill_.order = scratch_.memory_->TakeOrder();
  // The batch is the job's alone from here to FinishSpill: nothing else reads or frees it.
  spill_sort_.Start([this] {
    SortMemory& memory = *scratch_.memory_;
    ItemBuffer items = memory.TakeItems();
    const Status sorted = BatchSort(spill_.chunks, stride_, key_length_, spill_.refs_ascending)
                              .Sort(spill_.count, items, spill_.order);
    memory.GiveItems(std::move(items));
    return sorted;
  });
  return Status::Ok();
}

Status EntrySorter::FinishSpill() {
  STORE_CHECK(scratch_.spilling_ == this);
  Status status = spill_sort_.Wait();
  if (status.ok()) status = WriteRun(spill_);
  scratch_.Credit(spill_.charged);
  scratch_.memory_->GiveOrder(std::move(spill_.order));
  spill_ = Batch{};
  scratch_.spilling_ = nullptr;
  return status;
}

Status EntrySorter::WriteRun(const Batch& batch) {
  std::vector<uint8_t> buffer = scratch_.memory_->TakeRunBuffer();
  buffer.reserve(std::min(kRunBuffer, static_cast<size_t>(batch.count) * stride_));
  Run run;
  run.count = batch.count;
  bool first = true;
  auto flush = [&]() -> Status {
    uint64_t offset = 0;
    STORE_RETURN_IF_ERROR(scratch_.Append(buffer, offset));
    if (first) run.offset = offset;
    first = false;
    buffer.clear();
    return Status::Ok();
  };
  const auto entry = [&](uint32_t i) {
    return batch.chunks[i >> kChunkShift].get() + static_cast<size_t>(i & (kChunkEntries - 1)) * stride_;
  };
  for (uint32_t i = 0; i < batch.count; ++i) {
    if (i + 16 < batch.count) __builtin_prefetch(entry(batch.order[i + 16]));
    const uint8_t* e = entry(batch.order[i]);
    buffer.insert(buffer.end(), e, e + stride_);
    if (buffer.size() + stride_ > kRunBuffer) STORE_RETURN_IF_ERROR(flush());
  }
  if (!buffer.empty()) STORE_RETURN_IF_ERROR(flush());
  scratch_.memory_->GiveRunBuffer(std::move(buffer));
  runs_.push_back(run);
  ++scratch_.runs_;
  return Status::Ok();
}

Status EntrySorter::Sort() {
  EntrySorter* self = this;
  return SortSideBySide(std::span<EntrySorter* const>(&self, 1));
}

Status EntrySorter::SortSideBySide(std::span<EntrySorter* const> sorters) {
  // A batch still away is written first: it is a run like the others.
  for (EntrySorter* s : sorters) {
    STORE_CHECK(!s->sorted_);
    if (s->scratch_.spilling_ == s) STORE_RETURN_IF_ERROR(s->FinishSpill());
  }
  std::vector<EntrySorter*> held;
  for (EntrySorter* s : sorters) {
    if (s->held_.count > 0) held.push_back(s);
  }
  std::vector<std::unique_ptr<BatchSort>> sorts;
  for (EntrySorter* s : held) {
    sorts.push_back(std::make_unique<BatchSort>(s->held_.chunks, s->stride_, s->key_length_, s->held_.refs_ascending));
  }
  const auto each = [&](const std::function<Status(size_t)>& job) {
    std::vector<std::function<Status()>> jobs;
    for (size_t i = 0; i < held.size(); ++i) jobs.push_back([&job, i] { return job(i); });
    return RunSideBySide(jobs);
  };
  // The items of every sorter in one buffer: the one the runs' sorts used, where it is
  // large enough.
  std::vector<size_t> first(held.size() + 1, 0);
  for (size_t i = 0; i < held.size(); ++i) first[i + 1] = first[i] + held[i]->held_.count;
  SortMemory* memory = sorters.empty() ? nullptr : sorters[0]->scratch_.memory_.get();
  ItemBuffer all_items;
  if (memory != nullptr) all_items = memory->TakeItems();
  STORE_RETURN_IF_ERROR(all_items.Reserve(first.back()));
  STORE_RETURN_IF_ERROR(
      each([&](size_t i) { return sorts[i]->Prepare(held[i]->held_.count, all_items.data() + first[i]); }));
  // The groups of the radix sort shared out among the threads: each sorter's items split
  // into the groups of their first differing byte, a group larger than a share of all
  // the items split once more, and the groups sorted whole by whichever thread takes
  // them, the largest first.
  std::vector<BatchSort::Task> tasks;
  uint64_t items = 0;
  for (auto& sort : sorts) {
    tasks.push_back(sort->Whole());
    items += tasks.back().n;
  }
  const size_t share = static_cast<size_t>(items / (4 * static_cast<uint64_t>(WorkThreads()))) + 1;
  for (int round = 0; round < 2 && WorkThreads() > 1; ++round) {
    std::vector<BatchSort::Task> large, small;
    for (const BatchSort::Task& t : tasks) (round == 0 || t.n > share ? large : small).push_back(t);
    if (large.empty()) break;
    std::vector<std::vector<BatchSort::Task>> split(large.size());
    std::vector<std::function<Status()>> jobs;
    for (size_t i = 0; i < large.size(); ++i) {
      jobs.push_back([&, i] {
        large[i].sort->Run(large[i], &split[i], 1);
        return Status::Ok();
      });
    }
    STORE_RETURN_IF_ERROR(RunSideBySide(jobs));
    tasks = std::move(small);
    for (const auto& part : split) tasks.insert(tasks.end(), part.begin(), part.end());
  }
  std::sort(tasks.begin(), tasks.end(), [](const BatchSort::Task& x, const BatchSort::Task& y) { return x.n > y.n; });
  std::vector<std::function<Status()>> jobs;
  for (const BatchSort::Task& t : tasks) {
    jobs.push_back([t] {
      t.sort->Run(t);
      return Status::Ok();
    });
  }
  STORE_RETURN_IF_ERROR(RunSideBySide(jobs));
  // The order kept from the runs goes to the largest sorter of its job, where it is not
  // much longer than that needs: the order stays while the entries are read.
  EntrySorter* largest = nullptr;
  for (EntrySorter* s : held) {
    if (s->scratch_.memory_.get() == memory && (largest == nullptr || s->held_.count > largest->held_.count)) {
      largest = s;
    }
  }
  if (largest != nullptr) {
    SortedOrder kept = memory->TakeOrder();
    if (kept.size() <= largest->held_.count + largest->held_.count / 4) largest->held_.order = std::move(kept);
  }
  STORE_RETURN_IF_ERROR(each([&](size_t i) { return sorts[i]->Finish(held[i]->held_.order); }));
  // The sort is over: the items and what was kept for the runs go back to the system
  // before the reading, so that the job's peak is no higher than without them.
  all_items = ItemBuffer();
  if (memory != nullptr) memory->ReleaseSpares();
  for (EntrySorter* s : sorters) STORE_RETURN_IF_ERROR(s->EndSort());
  return Status::Ok();
}

Status EntrySorter::EndSort() {
  // The sort items are gone again; what stays is the order.
  const uint64_t kept = static_cast<uint64_t>(held_.count) * (stride_ + sizeof(uint32_t));
  scratch_.Credit(held_.charged - kept);
  held_.charged = kept;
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
  if (held_.count > 0) {
    Cursor::Source s;
    s.memory = true;
    c.sources.push_back(std::move(s));
  }
  return Status::Ok();
}

Status EntrySorter::Next(bool& more, std::string_view& key, RecordRef& ref) {
  STORE_CHECK(cursor_ != nullptr);
  Cursor& c = *cursor_;
  const uint32_t held = held_.count;
  const SortedOrder& order = held_.order;
  auto give = [&](const uint8_t* e) {
    const size_t length = std::min<size_t>(e[key_length_], static_cast<size_t>(key_length_));
    key = std::string_view(reinterpret_cast<const char*>(e), length);
    ref = DecodeRef(e + key_length_ + 1);
    more = true;
    return Status::Ok();
  };
  if (runs_.empty()) {  // all in memory: nothing to merge
    more = false;
    if (c.memory_position >= held) return Status::Ok();
    // The entries are read out of place: fetch well ahead of need, both ends of each.
    if (c.memory_position + kAhead < held) {
      const uint8_t* ahead = Entry(order[c.memory_position + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + stride_ - 1);
    }
    return give(Entry(order[c.memory_position++]));
  }
  // Moves source s to its next entry (current := null when it has none).
  auto advance = [&](Cursor::Source& s) -> Status {
    if (s.memory) {
      // The entries in memory are read out of place: fetch ahead of need.
      if (s.position + 16 < held) __builtin_prefetch(Entry(order[s.position + 16]));
      s.current = s.position < held ? Entry(order[s.position++]) : nullptr;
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
      if (c.sources[i].current != nullptr) c.heap.push_back(c.TopOf(i));
    }
    for (size_t i = c.heap.size(); i-- > 0;) c.SiftDown(i);
  } else if (!c.heap.empty()) {
    // The entry handed out last was the top's: move that source on.
    const size_t source = c.heap[0].source;
    STORE_RETURN_IF_ERROR(advance(c.sources[source]));
    if (c.sources[source].current == nullptr) {
      c.heap[0] = c.heap.back();
      c.heap.pop_back();
    } else {
      c.heap[0] = c.TopOf(source);
    }
    if (!c.heap.empty()) c.SiftDown(0);
  }
  if (c.heap.empty()) {
    more = false;
    return Status::Ok();
  }
  return give(c.sources[c.heap[0].source].current);
}

Status ForEachRepeatedKey(EntrySorter& keys, const std::function<Status(RecordRef)>& repeated) {
  std::string previous;
  bool first = true;
  return DrainEntries(keys, [&](std::string_view key, RecordRef ref) {
    if (!first && SameKey(key, previous)) return repeated(ref);
    previous.assign(key);
    first = false;
    return Status::Ok();
  });
}

}  // namespace store
