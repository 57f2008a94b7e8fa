// Which record slots of a data file are deleted, for the readers that judge every slot:
// the rebuild (what it copies), the verifier and DeletedChain (what check calls live).
//
// A slot is deleted when the deleted chain holds it: the chain from the header's
// FirstFree along the DeletedLinks, as far as they lead to slots whose links are not 0.
// A slot outside that chain whose DeletedLink is not 0 is a live record whose mark was
// damaged (a flipped byte): it is no deleted slot, and the rebuild keeps it.
//
// Except in a data file that was not closed properly (UpdateFlag 1): outside Save mode
// the header reaches the file only at a flush or close, so the slots deleted since then
// hold their links on the device while the header's chain does not name them. There a
// slot outside the header's chain counts as deleted when its links lead, through slots
// whose links are not 0 and without a cycle, to the end of a chain (-1) or into the
// header's chain: a chain the lost header would have named. Any other link is a damaged
// mark, as in a file closed properly.
//
// Reads: the header's chain once (at most one read per slot), then, for an unclean file,
// one read per slot along the links of each slot outside it, each slot's verdict kept.
// A link that cannot be read ends the chain there, and status() keeps the first such
// failure: a reader that must not guess fails with it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "store/errors.h"

namespace store {

enum class SlotVerdict : uint8_t {
  kLive,           // DeletedLink 0
  kDeleted,        // on the header's deleted chain
  kDeletedSince,   // unclean file only: on a chain the header lost, deleted since the close
  kDamagedMark,    // DeletedLink not 0, on no deleted chain: a live record
};

class DeletedSlots {
 public:
  // Reads the DeletedLink of slot (1..slots) into link.
  using ReadLink = std::function<Status(int32_t slot, int32_t& link)>;

  // slots: the record slots of the file (1..slots). first_free: the header's FirstFree.
  DeletedSlots(int32_t first_free, uint32_t slots, bool unclean, ReadLink read_link);

  // The verdict on slot (1..slots), whose DeletedLink is link.
  SlotVerdict Judge(int32_t slot, int32_t link);
  // The slots of the header's chain, in chain order.
  const std::vector<int32_t>& chain() const { return chain_; }
  // The first failure to read a link, or ok.
  Status status() const { return status_; }

 private:
  enum State : uint8_t { kUnknown, kOnChain, kLeadsToChain, kLeadsNowhere, kVisiting };
  State Follow(int32_t slot, int32_t link);
  bool Read(int32_t slot, int32_t& link);
  bool InRange(int64_t slot) const { return slot >= 1 && slot <= static_cast<int64_t>(slots_); }

  uint32_t slots_;
  bool unclean_;
  ReadLink read_link_;
  std::vector<uint8_t> state_;  // State per slot
  std::vector<int32_t> chain_;
  Status status_;
};

}  // namespace store
