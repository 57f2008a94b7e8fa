// Slots of the data file (records) and of the index file (pages), with their deleted
// chains. Both chains are stacks: the most recently freed slot is reused first. A freed
// slot's first 4 bytes (DeletedLink) hold the next freed slot, or -1 at the end.
//
// Descriptor 0 is the data file: slot n at n × RecordLength. Descriptor i ≥ 1 is index i:
// page p at p × SlotSize + KeyOffset(i); a new page beyond SlotCount first extends the
// index file by one zero-filled IndexSlot.
#pragma once

#include <cstdint>

#include "store/errors.h"
#include "store/internal/fileblock.h"

namespace store {

uint64_t SlotPosition(const Fileblock& fb, int descriptor, int32_t slot);

// Takes a slot: the head of the deleted chain, else SlotsUsed + 1 (extending the index
// file when needed). Marks the header changed; sets LastAllocationReused. Nothing is
// written to a data slot; on failure the descriptor is as before.
Status AllocateSlot(Fileblock& fb, int descriptor, int32_t& slot);

// Makes the index file hold IndexSlots 0..slots (SlotCount := slots), every new slot
// zero; nothing when it holds them already. A failure leaves SlotCount as it was.
Status ExtendIndexFile(Fileblock& fb, uint32_t slots);

// While it lives, the index file is lengthened kLengthenAheadSlots slots at a time
// rather than a slot at a time (a bulk load inserting into a filled index takes
// thousands of new pages one by one, each a call to lengthen the file); at its end the
// file is cut back to where it ended before or SlotCount ends, whichever is later, so
// that it ends as one lengthened slot by slot would. Should that fail, the file stays
// longer, which an open and a check accept (a failed operation may leave it so).
inline constexpr uint32_t kLengthenAheadSlots = 256;
class LengthenAhead {
 public:
  explicit LengthenAhead(Fileblock& fb);
  ~LengthenAhead();
  LengthenAhead(const LengthenAhead&) = delete;
  LengthenAhead& operator=(const LengthenAhead&) = delete;

 private:
  Fileblock& fb_;
  uint64_t size_before_ = 0;
  bool active_ = false;
};

// AllocateSlot's second way only: SlotsUsed + 1, whatever the deleted chain holds.
Status AppendSlot(Fileblock& fb, int descriptor, int32_t& slot);

// Pushes slot on the deleted chain (writes its DeletedLink). A failed write leaves the
// descriptor unchanged.
Status ReleaseSlot(Fileblock& fb, int descriptor, int32_t slot);
// ReleaseSlot without the write: link receives the DeletedLink the caller must write
// into the slot before the descriptor's header reaches the file.
Status ReleaseSlotHeld(Fileblock& fb, int descriptor, int32_t slot, int32_t& link);

}  // namespace store
