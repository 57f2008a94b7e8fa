// The page buffer pool.
//
// The buffers form a circle in recency order. H (head_) is the least recently used
// buffer, H's next the most recently used; following next from there leads to ever less
// recently used buffers and back to H. Victims are always H. The buffers are made as
// they are first needed, up to the pool's size (until then every victim is a new buffer):
// a short program pays for the buffers it uses, not for setting up and walking tens of
// thousands.
//
// Invariants:
//  (1) A buffer with an owner is in the lookup table under (owner, KeyNumber, page
//      number), and nothing else is: lookups never walk the circle.
//  (2) Free buffers are least recently used after every reorder, so they are reused
//      before any cached page is evicted.
//  (3) In Save mode a journaled buffer never reaches the index file before the journal
//      is committed (WriteBuffer, FreePage).
//  (4) The changed buffers and the journaled buffers are each in a list of their own
//      (changed_, journaled_), so that flushing a fileblock's pages and clearing the
//      journaled flags after a commit cost what they touch, not a walk of every buffer.
//  (5) The circle's order of the owned buffers is the order of their last Touch
//      (touched_at), so a list can be put in recency order without walking the circle.
#include "store/internal/page_pool.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "store/internal/journal.h"
#include "store/internal/save_unit.h"
#include "store/internal/slots.h"

namespace store {
namespace {

struct BufferState {
  int next = 0;
  int previous = 0;
  Fileblock* owner = nullptr;  // null: the buffer is free
  int32_t page_no = 0;
  int key_number = 0;
  bool changed = false;
  bool journaled = false;
  int changed_at = -1;         // place in Pool::changed_ while changed
  int journaled_at = -1;       // place in Pool::journaled_ while journaled
  uint64_t touched_at = 0;     // the pool's clock at the last Touch (5)
  uint32_t generation = 0;     // a new one at every Assign and Drop: PageRefs of before die
};

// Generations count on across pools, so a PageRef of a released pool never matches.
uint32_t g_generation = 0;

// Where each cached page is: per owner and KeyNumber, the buffer of every page number,
// in chunks of kChunkPages allocated when a page of their range is first cached. A lookup
// is two array indexings (the issue of a hash was its cost on every page access); the
// memory is 4 bytes per page number of the ranges in use, bounded by the index file's size.
class PageTable {
 public:
  static constexpr int kChunkPages = 256;

  int Find(const Fileblock* owner, int key_number, int32_t page_no) const {
    const Owner* o = OwnerOf(owner);
    if (o == nullptr || key_number < 0 || static_cast<size_t>(key_number) >= o->keys.size() ||
        page_no < 0) {
      return -1;
    }
    const auto& chunks = o->keys[static_cast<size_t>(key_number)];
    const size_t c = static_cast<size_t>(page_no) / kChunkPages;
    if (c >= chunks.size() || !chunks[c]) return -1;
    return (*chunks[c])[static_cast<size_t>(page_no) % kChunkPages];
  }

  void Insert(const Fileblock* owner, int key_number, int32_t page_no, int b) {
    Owner* o = OwnerOf(owner);
    if (o == nullptr) {
      owners_.push_back(Owner{owner, 0, {}});
      o = &owners_.back();
      last_ = owners_.size() - 1;
    }
    if (o->keys.size() <= static_cast<size_t>(key_number)) o->keys.resize(key_number + 1);
    auto& chunks = o->keys[static_cast<size_t>(key_number)];
    const size_t c = static_cast<size_t>(page_no) / kChunkPages;
    if (chunks.size() <= c) chunks.resize(c + 1);
    if (!chunks[c]) {
      chunks[c] = std::make_unique<Chunk>();
      chunks[c]->fill(-1);
    }
    (*chunks[c])[static_cast<size_t>(page_no) % kChunkPages] = b;
    ++o->pages;
  }

  void Erase(const Fileblock* owner, int key_number, int32_t page_no) {
    Owner* o = OwnerOf(owner);
    auto& chunks = o->keys[static_cast<size_t>(key_number)];
    (*chunks[static_cast<size_t>(page_no) / kChunkPages])[static_cast<size_t>(page_no) % kChunkPages] = -1;
    // An owner without pages goes: a fileblock opened later may get the same address.
    if (--o->pages == 0) {
      const size_t at = static_cast<size_t>(o - owners_.data());
      owners_[at] = std::move(owners_.back());
      owners_.pop_back();
      last_ = 0;
    }
  }

 private:
  using Chunk = std::array<int, kChunkPages>;
  struct Owner {
    const Fileblock* owner;
    uint32_t pages;  // cached pages of this owner
    std::vector<std::vector<std::unique_ptr<Chunk>>> keys;  // [KeyNumber][chunk]
  };

  // Usually one fileblock is open; the last one found is tried first.
  const Owner* OwnerOf(const Fileblock* owner) const {
    if (last_ < owners_.size() && owners_[last_].owner == owner) return &owners_[last_];
    for (size_t i = 0; i < owners_.size(); ++i) {
      if (owners_[i].owner == owner) {
        last_ = i;
        return &owners_[i];
      }
    }
    return nullptr;
  }
  Owner* OwnerOf(const Fileblock* owner) {
    return const_cast<Owner*>(static_cast<const PageTable*>(this)->OwnerOf(owner));
  }

  std::vector<Owner> owners_;
  mutable size_t last_ = 0;
};

// Bytes per buffer counted against the budget for the lookup table's chunks.
constexpr uint32_t kLookupBytes = 64;

// The page images come zero-filled from calloc: an untouched buffer costs no memory until
// it is first used, so a large pool starts at once. IndexPage is an aggregate of plain
// integers, whose all-zero bytes are its empty state.
struct FreeMemoryDeleter {
  void operator()(IndexPage* p) const { std::free(p); }
};
using PageArray = std::unique_ptr<IndexPage[], FreeMemoryDeleter>;

class Pool {
 public:
  // Room for count buffers; one is made.
  Pool(PageArray pages, uint32_t count) : pages_(std::move(pages)), count_(count) {
    state_.reserve(count);  // no buffer moves as more are made (and none is touched yet)
    state_.emplace_back();
    state_[0].next = state_[0].previous = 0;
    head_ = 0;
    free_count_ = 1;
    first_free_ = 0;
  }

  uint32_t size() const { return count_; }
  uint32_t made() const { return static_cast<uint32_t>(state_.size()); }

  // H, unless another buffer may still be made: then that new one, placed as H (least
  // recently used, free). Buffers not made yet count as free since the start, so they
  // go before any buffer freed since, as a pool made whole at the start would take them.
  int Victim() {
    if (state_.size() >= count_) return head_;
    const int b = static_cast<int>(state_.size());
    state_.emplace_back();
    InsertBefore(b, state_[head_].next);
    head_ = b;
    if (free_count_++ == 0) first_free_ = b;
    return b;
  }

  int BufferOf(const IndexPage* page) const { return static_cast<int>(page - pages_.get()); }
  IndexPage* PageOf(int b) { return &pages_[b]; }
  BufferState& State(int b) { return state_[b]; }

  int Find(const Fileblock& fb, int key_number, int32_t page_no) const {
    return lookup_.Find(&fb, key_number, page_no);
  }

  // Makes b most recently used.
  void Touch(int b) {
    state_[b].touched_at = ++clock_;
    if (b == state_[head_].next) return;
    ++epoch_;
    if (b == head_) {
      head_ = state_[head_].previous;  // the old H becomes H's next
      return;
    }
    Unlink(b);
    InsertBefore(b, state_[head_].next);
  }

  // Every owned buffer, least recently used first, touched once: owned buffers keep their
  // order and free buffers end up least recently used.
  void Reorder() {
    std::vector<int> order;
    order.reserve(made());
    int b = head_;
    for (uint32_t i = 0; i < made(); ++i, b = state_[b].previous) order.push_back(b);
    for (int x : order) {
      if (state_[x].owner != nullptr) Touch(x);
    }
    ++epoch_;
    // The free buffers now run from H towards the most recent: count them.
    free_count_ = 0;
    first_free_ = -1;
    for (int f = head_; free_count_ < made() && state_[f].owner == nullptr; f = state_[f].previous) {
      first_free_ = f;
      ++free_count_;
    }
  }

  void Assign(int b, Fileblock& fb, int key_number, int32_t page_no) {
    BufferState& s = state_[b];
    if (s.owner != nullptr) {
      lookup_.Erase(s.owner, s.key_number, s.page_no);
    } else if (--free_count_ == 0) {
      first_free_ = -1;
    }
    s.owner = &fb;
    s.key_number = key_number;
    s.page_no = page_no;
    SetChanged(b, false);
    SetJournaled(b, false);
    s.generation = ++g_generation;
    ++epoch_;
    lookup_.Insert(&fb, key_number, page_no, b);
  }

  // Frees H where it stands (a victim whose read failed): it is the least recently used.
  void FreeHead() {
    if (state_[head_].owner == nullptr) return;
    Drop(head_);
    if (free_count_++ == 0) first_free_ = head_;
  }

  // Frees b and moves it where a full Reorder would: behind every owned buffer, ahead of
  // the buffers that were free already. With none free, b becomes H, the next victim.
  void FreeOne(int b) {
    Drop(b);
    if (free_count_ > 0) {
      if (state_[first_free_].previous != b) {
        Unlink(b);
        InsertBefore(b, first_free_);
      }
    } else if (b != head_) {
      Unlink(b);
      InsertBefore(b, state_[head_].next);
      head_ = b;
    }
    first_free_ = b;
    ++free_count_;
  }

  // Frees b without moving it; Reorder must follow.
  void Release(int b) {
    if (state_[b].owner != nullptr) Drop(b);
  }

  int head() const { return head_; }

  // Changes with every change of any buffer's place or page.
  uint64_t epoch() const { return epoch_; }

  // Buffer b holds what it held at generation, and no more than `others` other buffers
  // were used more recently.
  bool RecentAndUnchanged(int b, uint32_t generation, int others) const {
    if (b < 0 || static_cast<uint32_t>(b) >= made()) return false;
    if (state_[b].owner == nullptr || state_[b].generation != generation) return false;
    int x = state_[head_].next;
    for (int i = 0; i <= others && static_cast<uint32_t>(i) < made(); ++i, x = state_[x].next) {
      if (x == b) return true;
    }
    return false;
  }

  // Changed and journaled flags, each kept with its list (4).
  void SetChanged(int b, bool on) {
    Mark(b, on, &BufferState::changed, &BufferState::changed_at, changed_);
  }
  void SetJournaled(int b, bool on) {
    Mark(b, on, &BufferState::journaled, &BufferState::journaled_at, journaled_);
  }
  const std::vector<int>& changed() const { return changed_; }
  const std::vector<int>& journaled() const { return journaled_; }

  // Visits every buffer from the most recently used to H.
  template <typename F>
  void ForEachRecentFirst(F f) {
    int b = state_[head_].next;
    for (uint32_t i = 0; i < made(); ++i, b = state_[b].next) f(b);
  }

 private:
  void Drop(int b) {
    BufferState& s = state_[b];
    lookup_.Erase(s.owner, s.key_number, s.page_no);
    s.owner = nullptr;
    SetChanged(b, false);
    SetJournaled(b, false);
    s.generation = ++g_generation;
    ++epoch_;
  }
  // Sets a flag and keeps the list of the buffers that have it: O(1) both ways.
  void Mark(int b, bool on, bool BufferState::*flag, int BufferState::*at, std::vector<int>& list) {
    BufferState& s = state_[b];
    if (s.*flag == on) return;
    s.*flag = on;
    if (on) {
      s.*at = static_cast<int>(list.size());
      list.push_back(b);
      return;
    }
    const int last = list.back();
    list[static_cast<size_t>(s.*at)] = last;
    state_[last].*at = s.*at;
    list.pop_back();
    s.*at = -1;
  }
  void Unlink(int b) {
    state_[state_[b].previous].next = state_[b].next;
    state_[state_[b].next].previous = state_[b].previous;
  }
  void InsertBefore(int b, int at) {
    int before = state_[at].previous;
    state_[b].previous = before;
    state_[b].next = at;
    state_[before].next = b;
    state_[at].previous = b;
  }

  PageArray pages_;
  uint32_t count_;                  // buffers the pool may make
  std::vector<BufferState> state_;  // of the buffers made so far
  PageTable lookup_;
  int head_ = 0;
  uint64_t epoch_ = 1;  // PageRefs start from 0, before any epoch
  uint64_t clock_ = 0;  // counts Touches (5)
  std::vector<int> changed_;
  std::vector<int> journaled_;
  // Invariant (2) kept in O(1): the free buffers are the free_count_ least recently used,
  // first_free_ the most recent of them (-1 when none is free).
  uint32_t free_count_ = 0;
  int first_free_ = -1;
};

std::unique_ptr<Pool> g_pool;
int64_t g_free_memory_for_testing = -1;

// Memory the system could still give this process, in bytes.
uint64_t FreeMemory() {
  if (g_free_memory_for_testing >= 0) return static_cast<uint64_t>(g_free_memory_for_testing);
  std::ifstream meminfo("/proc/meminfo");
  std::string name;
  uint64_t kilobytes = 0;
  std::string unit;
  while (meminfo >> name >> kilobytes >> unit) {
    if (name == "MemAvailable:") return kilobytes * 1024;
  }
  return kPoolBudgetBytes;  // unknown: assume the budget is there
}

// Writes a buffer's page. Invariant (3): commit the journal first when it protects the page.
Status WriteBuffer(int b) {
  BufferState& s = g_pool->State(b);
  Fileblock& fb = *s.owner;
  if (fb.save_mode && s.journaled) STORE_RETURN_IF_ERROR(JournalCommit(fb));
  STORE_CHECK(JournalAllowsWrite(fb, PageId{s.key_number, s.page_no}));
  g_pool->SetChanged(b, false);
  Status status = WritePage(fb, s.key_number, s.page_no, *g_pool->PageOf(b));
  if (!status.ok()) g_pool->SetChanged(b, true);
  return status;
}

// The least recently used buffer (or a new one), written first when it holds a changed page.
Status TakeVictim(int& b) {
  b = g_pool->Victim();
  if (g_pool->State(b).owner != nullptr && g_pool->State(b).changed) {
    STORE_RETURN_IF_ERROR(WriteBuffer(b));
  }
  return Status::Ok();
}

// The buffer of a page, checking the pointer rule on the way.
int BufferOf(const PageRef& page) { return g_pool->BufferOf(&*page); }

}  // namespace

PageRef MakePageRef(IndexPage* page, [[maybe_unused]] uint32_t generation) {
  PageRef ref;
  ref.page_ = page;
#if STORE_CHECKS
  ref.generation_ = generation;
  ref.checked_at_ = g_pool->epoch();
#endif
  return ref;
}

#if STORE_CHECKS
void PageRef::Check() const {
  STORE_CHECK(page_ != nullptr);
  STORE_CHECK(g_pool != nullptr);
  if (checked_at_ == g_pool->epoch()) return;  // nothing moved since the last check
  STORE_CHECK(g_pool->RecentAndUnchanged(g_pool->BufferOf(page_), generation_,
                                         kPagesAPageRefOutlives));
  checked_at_ = g_pool->epoch();
}
#endif

const uint32_t kBufferBytes = sizeof(IndexPage) + sizeof(BufferState) + kLookupBytes;

Status StartPool(int32_t heap_to_leave, uint32_t& buffers) {
  buffers = 0;
  if (g_pool) return Status(kErrStarted);
  uint64_t limit = kPoolBudgetBytes / kBufferBytes;
  if (heap_to_leave & (1 << 30)) {
    heap_to_leave &= ~(1 << 30);
    limit = 8;
  }
  uint64_t keep = heap_to_leave > 0 ? static_cast<uint64_t>(heap_to_leave) : 0;
  uint64_t free_memory = FreeMemory();
  uint64_t count = free_memory > keep ? (free_memory - keep) / kBufferBytes : 0;
  if (count > limit) count = limit;
  if (count > 0xFFFF) count = 0xFFFF;  // the count is returned in 16 bits
  if (count < 8) return Status(kErrTooFewBuffers);
  PageArray pages(static_cast<IndexPage*>(std::calloc(count, sizeof(IndexPage))));
  if (!pages) return Status(kErrTooFewBuffers);
  try {
    g_pool = std::make_unique<Pool>(std::move(pages), static_cast<uint32_t>(count));
  } catch (const std::bad_alloc&) {
    g_pool.reset();
    return Status(kErrTooFewBuffers);
  }
  buffers = static_cast<uint32_t>(count);
  return Status::Ok();
}

void ReleasePool() { g_pool.reset(); }

uint32_t PoolBufferCount() { return g_pool ? g_pool->size() : 0; }

void SetFreeMemoryForTesting(int64_t bytes) { g_free_memory_for_testing = bytes; }

Status GetPage(Fileblock& fb, int key_number, int32_t page_no, PageRef& page) {
  if (!g_pool) return Status(kErrNotStarted);
  int b = g_pool->Find(fb, key_number, page_no);
  if (b < 0) {
    STORE_RETURN_IF_ERROR(TakeVictim(b));
    Status read = ReadPage(fb, key_number, page_no, *g_pool->PageOf(b));
    if (!read.ok()) {
      g_pool->FreeHead();  // its old page is gone from the image
      return read;
    }
    g_pool->Assign(b, fb, key_number, page_no);
  }
  g_pool->Touch(b);
  page = MakePageRef(g_pool->PageOf(b), g_pool->State(b).generation);
  return Status::Ok();
}

Status NewPage(Fileblock& fb, int key_number, int32_t& page_no, PageRef& page) {
  if (!g_pool) return Status(kErrNotStarted);
  int b = 0;
  STORE_RETURN_IF_ERROR(TakeVictim(b));
  int32_t number = 0;
  STORE_RETURN_IF_ERROR(AllocateSlot(fb, key_number, number));
  g_pool->Assign(b, fb, key_number, number);
  // A page taken from the free chain must not overwrite its DeletedLink on disk before
  // the journal that can restore the chain is committed.
  if (fb.save_mode && fb.descriptors[key_number].last_allocation_reused) {
    g_pool->SetJournaled(b, true);
  }
  g_pool->Touch(b);
  page_no = number;
  page = MakePageRef(g_pool->PageOf(b), g_pool->State(b).generation);
  return Status::Ok();
}

void MarkPageChanged(const PageRef& page) { g_pool->SetChanged(BufferOf(page), true); }

Status FreePage(Fileblock& fb, const PageRef& page) {
  int b = BufferOf(page);
  BufferState& s = g_pool->State(b);
  if (InSaveUnit(fb)) {
    // The DeletedLink waits for the unit's end, after its journal (save_unit.h).
    STORE_RETURN_IF_ERROR(ReleasePageInUnit(fb, s.key_number, s.page_no));
  } else {
    if (fb.save_mode && s.journaled) STORE_RETURN_IF_ERROR(JournalCommit(fb));
    STORE_CHECK(JournalAllowsWrite(fb, PageId{s.key_number, s.page_no}));
    STORE_RETURN_IF_ERROR(ReleaseSlot(fb, s.key_number, s.page_no));
  }
  g_pool->FreeOne(b);
  return Status::Ok();
}

Status FlushPages(Fileblock& fb, bool release) {
  if (!g_pool) return Status::Ok();
  if (!release) {
    // Only the changed buffers, most recently used first as a walk of the circle would
    // meet them (5).
    std::vector<int> mine;
    for (int b : g_pool->changed()) {
      if (g_pool->State(b).owner == &fb) mine.push_back(b);
    }
    std::sort(mine.begin(), mine.end(), [](int a, int b) {
      return g_pool->State(a).touched_at > g_pool->State(b).touched_at;
    });
    for (int b : mine) STORE_RETURN_IF_ERROR(WriteBuffer(b));
    return Status::Ok();
  }
  // Outside Save mode the order of the writes matters to nothing but the file system:
  // in the file's order, which costs it least.
  Status result;
  if (!fb.save_mode) {
    std::vector<int> mine;
    for (int b : g_pool->changed()) {
      if (g_pool->State(b).owner == &fb) mine.push_back(b);
    }
    // A page lies at its number's slot, at its index's place in the slot.
    std::sort(mine.begin(), mine.end(), [&fb](int a, int b) {
      const BufferState& x = g_pool->State(a);
      const BufferState& y = g_pool->State(b);
      if (x.page_no != y.page_no) return x.page_no < y.page_no;
      return fb.descriptors[x.key_number].key_offset < fb.descriptors[y.key_number].key_offset;
    });
    // The disk is set to work on what is written every megabyte or so, so that the
    // commit after the flush has less left to wait for (a hint: the commit alone makes
    // the pages durable).
    constexpr uint64_t kWritebackBytes = 4 << 20;
    uint64_t from = 0, to = 0;
    for (int b : mine) {
      const BufferState& s = g_pool->State(b);
      const uint64_t at = static_cast<uint64_t>(s.page_no) * fb.slot_size + fb.descriptors[s.key_number].key_offset;
      result = WriteBuffer(b);
      if (!result.ok()) break;
      if (to == 0) from = at;
      to = at + fb.descriptors[s.key_number].size;
      if (to - from >= kWritebackBytes) {
        fb.index.file->StartWriteback(from, to - from);
        to = 0;
      }
    }
    if (result.ok() && to > from) fb.index.file->StartWriteback(from, to - from);
  }
  g_pool->ForEachRecentFirst([&](int b) {
    if (!result.ok() || g_pool->State(b).owner != &fb) return;
    if (g_pool->State(b).changed) result = WriteBuffer(b);
    if (result.ok() && release) g_pool->Release(b);
  });
  if (release) g_pool->Reorder();
  return result;
}

void DiscardPages(Fileblock& fb) {
  if (!g_pool) return;
  g_pool->ForEachRecentFirst([&](int b) {
    if (g_pool->State(b).owner == &fb) g_pool->Release(b);
  });
  g_pool->Reorder();
}

int32_t PageNumberOf(const PageRef& page) { return g_pool->State(BufferOf(page)).page_no; }
int PageKeyNumberOf(const PageRef& page) { return g_pool->State(BufferOf(page)).key_number; }
void SetPageJournaled(const PageRef& page, bool journaled) {
  g_pool->SetJournaled(BufferOf(page), journaled);
}
void ClearJournaledFlags(const Fileblock& fb) {
  if (!g_pool) return;
  // A copy: clearing a flag takes the buffer out of the list.
  const std::vector<int> journaled = g_pool->journaled();
  for (int b : journaled) {
    if (g_pool->State(b).owner == &fb) g_pool->SetJournaled(b, false);
  }
}

}  // namespace store
