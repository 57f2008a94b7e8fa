#include "store/internal/deleted_slots.h"

#include <utility>

namespace store {

DeletedSlots::DeletedSlots(int32_t first_free, uint32_t slots, bool unclean, ReadLink read_link)
    : slots_(slots), unclean_(unclean), read_link_(std::move(read_link)), state_(static_cast<size_t>(slots) + 1, kUnknown) {
  // The header's chain: each slot once, up to a link that is not a deleted slot's.
  for (int32_t slot = first_free; InRange(slot) && state_[static_cast<size_t>(slot)] == kUnknown;) {
    int32_t link = 0;
    if (!Read(slot, link) || link == 0) break;  // a live record the chain runs into is no part of it
    state_[static_cast<size_t>(slot)] = kOnChain;
    chain_.push_back(slot);
    slot = link;
  }
}

bool DeletedSlots::Read(int32_t slot, int32_t& link) {
  const Status read = read_link_(slot, link);
  if (read.ok()) return true;
  if (status_.ok()) status_ = read;
  return false;
}

SlotVerdict DeletedSlots::Judge(int32_t slot, int32_t link) {
  if (link == 0) return SlotVerdict::kLive;
  if (!InRange(slot)) return SlotVerdict::kDamagedMark;
  if (state_[static_cast<size_t>(slot)] == kOnChain) return SlotVerdict::kDeleted;
  if (!unclean_) return SlotVerdict::kDamagedMark;
  return Follow(slot, link) == kLeadsToChain ? SlotVerdict::kDeletedSince : SlotVerdict::kDamagedMark;
}

// Where the links from slot lead: to the end of a chain or into the header's chain, or
// nowhere (a link 0 or outside the slots, a cycle, a link that cannot be read). Every
// slot passed takes the verdict, so no slot is followed twice.
DeletedSlots::State DeletedSlots::Follow(int32_t slot, int32_t link) {
  std::vector<int32_t> path;
  State verdict = kLeadsNowhere;
  for (;;) {
    uint8_t& state = state_[static_cast<size_t>(slot)];
    if (state == kOnChain || state == kLeadsToChain) {
      verdict = kLeadsToChain;
      break;
    }
    if (state == kLeadsNowhere || state == kVisiting) break;  // known, or a cycle
    state = kVisiting;
    path.push_back(slot);
    if (link == -1) {
      verdict = kLeadsToChain;
      break;
    }
    if (link == 0 || !InRange(link)) break;
    slot = link;
    if (state_[static_cast<size_t>(slot)] != kUnknown) continue;  // its verdict, or a cycle
    if (!Read(slot, link) || link == 0) break;  // unreadable, or a live record
  }
  for (int32_t passed : path) state_[static_cast<size_t>(passed)] = verdict;
  return verdict;
}

}  // namespace store
