// Save-mode units (contract in save_unit.h).
//
// Invariants kept here:
//  (1) Every data-file write of a unit comes after the journal that restores what it
//      overwrites is committed (step 3 follows step 1), and a rewrite after the index
//      changes are committed (step 3 follows step 2).
//  (2) The journal is emptied only after every file the unit wrote is committed.
//  (3) A unit that failed holds nothing: its records, before-images and held writes are
//      gone with the undo, and only its depth stays until the outermost EndUnit.
#include "store/internal/save_unit.h"

#include <algorithm>

#include "store/byte_order.h"
#include "store/internal/check.h"
#include "store/internal/data_file.h"
#include "store/internal/index_file.h"
#include "store/internal/journal.h"
#include "store/internal/page_pool.h"
#include "store/internal/slots.h"

namespace store {
namespace {

constexpr size_t kFullJournalBytes = 4u << 20;

// Descriptor 0 is the data file's and k from 1 on is index k's. The unit's list can be shorter
// than the fileblock's, so an index past its end counts as untouched.
bool Touched(const SaveModeState& unit, size_t k) {
  return k < unit.descriptors.size() && unit.descriptors[k].touched;
}

// Steps 1 to 3 of a kept unit's end (save_unit.h).
Status WriteUnit(Fileblock& fb) {
  SaveModeState& unit = fb.save_state;
  STORE_RETURN_IF_ERROR(JournalCommit(fb));
  bool index_changed = false;
  for (size_t k = 1; k < fb.descriptors.size(); ++k) index_changed |= Touched(unit, k);
  // A unit that touched no index, such as a rewrite outside every key, skips the index file and
  // its commit altogether.
  if (index_changed) {
    STORE_RETURN_IF_ERROR(FlushPages(fb, false));
    // Pages the unit freed and then took again have left this map, so no link lands on a page in
    // use.
    for (const auto& [page, link] : unit.freed_pages) {
      STORE_CHECK(JournalAllowsWrite(fb, page));  // (1)
      uint8_t bytes[4];
      PutI32(bytes, link);
      STORE_RETURN_IF_ERROR(
          fb.index.file->WriteAt(SlotPosition(fb, page.key_number, page.page_no), bytes));
    }
    for (int k = 1; k <= fb.index_count; ++k) {
      if (fb.index_descriptor(k).header_changed) STORE_RETURN_IF_ERROR(WriteIndexHeader(fb, k));
    }
    STORE_RETURN_IF_ERROR(fb.index.file->Commit());
  }
  if (!Touched(unit, 0) && unit.data_writes.empty()) return Status::Ok();
  STORE_CHECK(JournalCommitted(fb));  // (1)
  // Set before the first write, so that a write failing partway already counts as data written
  // when the unit is undone.
  unit.data_written = true;
  // Held order matters: where one slot has several writes, the last must win, as it does in
  // ReadThroughUnit.
  for (const PendingDataWrite& write : unit.data_writes) {
    STORE_RETURN_IF_ERROR(fb.data.file->WriteAt(SlotPosition(fb, 0, write.ref), write.bytes));
  }
  if (fb.data_descriptor().header_changed) STORE_RETURN_IF_ERROR(WriteDataHeader(fb));
  return fb.data.file->Commit();
}

}  // namespace

bool InSaveUnit(const Fileblock& fb) {
  return fb.save_mode && fb.save_state.active && fb.save_state.depth > 0;
}

Status UnitTakesChanges(const Fileblock& fb) {
  return InSaveUnit(fb) && fb.save_state.failed ? Status(kErrUnitUndone) : Status::Ok();
}

// The call's own error is not passed on: the caller gets what JournalAbandon makes of
// undone_error.
Status EndCallInUnit(Fileblock& fb, Status status, int16_t undone_error) {
  if (status.ok()) return status;
  return JournalAbandon(fb, undone_error);
}

Status BeginUnit(Fileblock& fb) {
  if (!fb.save_mode) return Status::Ok();
  SaveModeState& unit = fb.save_state;
  if (InSaveUnit(fb)) {
    // Counted even when the unit has failed, so that each nested EndUnit still finds its
    // BeginUnit.
    ++unit.depth;
    return Status::Ok();
  }
  unit = SaveModeState{};
  unit.active = true;
  unit.depth = 1;
  return Status::Ok();
}

Status EndUnit(Fileblock& fb, bool keep) {
  if (!InSaveUnit(fb)) return Status::Ok();
  SaveModeState& unit = fb.save_state;
  if (unit.depth > 1) {
    --unit.depth;
    if (keep || unit.failed) return Status::Ok();
    // kErrUnitUndone here means the undo worked, which is what keep false asked for, so it becomes
    // Ok; another code passes through. At depth 2, EndUnit(false) gives Ok and leaves depth 1, and
    // a later EndUnit(true) gives 10005.
    Status undone = JournalAbandon(fb, kErrUnitUndone);
    return undone.code() == kErrUnitUndone ? Status::Ok() : undone;
  }
  if (unit.failed) {
    unit = SaveModeState{};
    return keep ? Status(kErrUnitUndone) : Status::Ok();
  }
  if (!keep) {
    // No call failed here; the error status is handed in so that JournalFinish undoes the unit
    // instead of completing it.
    Status undone = JournalFinish(fb, Status(kErrUnitUndone), kErrUnitUndone);
    return undone.code() == kErrUnitUndone ? Status::Ok() : undone;
  }
  Status written = WriteUnit(fb);
  return JournalFinish(fb, written, kErrUnitUndone);  // step 4, or the undo (2)
}

bool UnitFull(const Fileblock& fb) {
  if (!InSaveUnit(fb)) return false;
  const SaveModeState& unit = fb.save_state;
  // With 100 buffers the unit is full at 25 journaled pages (25 * 4 >= 100). The floor of 8 makes
  // 2 pages the lowest limit, so a tiny or empty pool does not make a unit full before it has
  // journaled anything.
  return unit.journaled_pages.size() * 4 >= std::max<uint32_t>(PoolBufferCount(), 8) ||
         unit.records.size() >= kFullJournalBytes;
}

Status AbandonUnitAtClose(Fileblock& fb) {
  if (!InSaveUnit(fb)) return Status::Ok();
  // The undo has already run, so only the leftover state is dropped, whatever its depth.
  if (fb.save_state.failed) {
    fb.save_state = SaveModeState{};
    return Status::Ok();
  }
  Status undone = JournalFinish(fb, Status(kErrUnitUndone), kErrUnitUndone);
  return undone.code() == kErrUnitUndone ? Status::Ok() : undone;
}

Status ReleasePageInUnit(Fileblock& fb, int key_number, int32_t page_no) {
  int32_t link = 0;
  STORE_RETURN_IF_ERROR(ReleaseSlotHeld(fb, key_number, page_no, link));
  // Recorded only once the release succeeded; a page freed, taken and freed again keeps its newest
  // link.
  fb.save_state.freed_pages[PageId{key_number, page_no}] = link;
  return Status::Ok();
}

bool HeldPageLink(const Fileblock& fb, int key_number, int32_t page_no, int32_t& link) {
  if (!InSaveUnit(fb)) return false;
  const auto& freed = fb.save_state.freed_pages;
  const auto it = freed.find(PageId{key_number, page_no});
  if (it == freed.end()) return false;
  link = it->second;
  return true;
}

void TakeHeldPage(Fileblock& fb, int key_number, int32_t page_no) {
  // Were the entry left, WriteUnit would put the old link over the first 4 bytes of the reused
  // page, after FlushPages had written it.
  fb.save_state.freed_pages.erase(PageId{key_number, page_no});
}

void HoldDataWrite(Fileblock& fb, int32_t ref, std::span<const uint8_t> bytes,
                   std::vector<uint8_t> before) {
  // The bytes are copied, so the caller's buffer need not outlive the call.
  fb.save_state.data_writes.push_back(
      PendingDataWrite{ref, std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(before)});
}

bool HoldsDataWrites(const Fileblock& fb) {
  return InSaveUnit(fb) && !fb.save_state.data_writes.empty();
}

Status ReadThroughUnit(Fileblock& fb, int32_t ref, std::span<uint8_t> out) {
  const std::vector<PendingDataWrite>& writes = fb.save_state.data_writes;
  // The last whole record the unit wrote there, else the file; then the links after it.
  size_t from = 0;
  bool whole = false;
  // Backwards, to find the newest write that covers all of out. For a 100-byte read of a slot with
  // held writes of 4, 100 and 4 bytes, the middle one is the base and only the last is laid over
  // it. A 4-byte read takes the newest write, link or record.
  for (size_t i = writes.size(); i-- > 0;) {
    if (writes[i].ref == ref && writes[i].bytes.size() >= out.size()) {
      from = i;
      whole = true;
      break;
    }
  }
  if (whole) {
    std::copy_n(writes[from].bytes.begin(), out.size(), out.begin());
    ++from;
  } else {
    STORE_RETURN_IF_ERROR(fb.data.file->ReadAt(SlotPosition(fb, 0, ref), out));
  }
  for (size_t i = from; i < writes.size(); ++i) {
    if (writes[i].ref != ref) continue;
    const size_t n = std::min(writes[i].bytes.size(), out.size());
    std::copy_n(writes[i].bytes.begin(), n, out.begin());
  }
  return Status::Ok();
}

bool RewriteNeedsBefore(const Fileblock& fb, int32_t ref) {
  const SaveModeState& unit = fb.save_state;
  // slots_used may have grown in the unit, so a touched descriptor gives its starting count. If
  // that was 10, slot 11 was appended by the unit and has no old bytes to keep.
  const uint32_t slots_before = Touched(unit, 0) ? unit.descriptors[0].header_before.slots_used
                                                 : fb.descriptors[0].slots_used;
  if (ref < 1 || static_cast<uint32_t>(ref) > slots_before) return false;
  for (const PendingDataWrite& write : unit.data_writes) {
    // Held writes with an empty before, such as links, do not count; once one write has kept the
    // old bytes, later rewrites must not replace them with the unit's own.
    if (write.ref == ref && !write.before.empty()) return false;
  }
  return true;
}

}  // namespace store
