// The verifier's checks of a whole fileblock: the data file's header, its deleted chain and
// its live records, then the index file (internal/verifier_index.cpp).
#include "store/verifier.h"

#include <array>
#include <optional>

#include "store/byte_order.h"
#include "store/internal/data_file.h"
#include "store/internal/deleted_slots.h"
#include "store/internal/fileblock_name.h"
#include "store/internal/journal.h"
#include "store/internal/verifier_chain.h"

namespace store {
namespace {

using verify::Findings;
using verify::I;
using verify::N;
using verify::WalkChain;

// The open's key check left its mark in the journal: it refused a change cut off in Save
// mode that it could not finish (journal.h).
bool JournalSaysCutChange(const std::string& journal) {
  // Only the journal's first byte is read. A journal that cannot be opened or read, or is empty,
  // counts as having no mark, so the caller falls back to the plain UpdateFlag wording.
  std::unique_ptr<File> file;
  if (!Files().Open(journal, true, file).ok()) return false;
  uint8_t first = 0;
  return file->ReadAt(0, std::span(&first, 1)).ok() && first == kJournalMarkCutChange;
}

// Leaves index_count at 0 when the header cannot be read or its count is out of range, which makes
// VerifyFileblock skip the index file. A bad RecordLength ends these checks but keeps the count,
// so the indexes are still verified.
void VerifyDataFile(File& file, uint64_t size, bool cut_change, int32_t& index_count, Findings& findings) {
  index_count = 0;
  std::array<uint8_t, kDataHeaderSize> bytes;
  if (size < kDataHeaderSize || !file.ReadAt(0, bytes).ok()) {
    findings.Add("data file: shorter than its 21-byte header");
    return;
  }
  StoreDescriptor data;
  int32_t count = 0;
  uint8_t update_flag = DecodeDataHeader(bytes, data, count);
  // Only the low byte counts, taken as signed: a stored 200 becomes -56 and is refused, while 256
  // becomes 0 and passes as no indexes.
  index_count = static_cast<int8_t>(count & 0xFF);
  if (index_count < 0 || index_count > kMaxIndexes) {
    findings.Add("data file: index count " + I(index_count) + " outside 0..100");
    index_count = 0;
  }
  if (update_flag != 0) {
    findings.Add(cut_change ? "data file: UpdateFlag set: a change cut off in Save mode could not be finished "
                              "when the files were next opened; a rebuild makes the fileblock usable again"
                            : "data file: UpdateFlag set (not closed properly)");
  }
  // Returning here also keeps a RecordLength of 0 out of the division below.
  if (data.size < kMinRecordLength) {
    findings.Add("data file: RecordLength " + N(data.size) + " below 21");
    return;
  }
  // The header takes the place of slot 0, so n slots need n + 1 record lengths. With RecordLength
  // 100, SlotsUsed 12 and a file of 1000 bytes, held is 10, the finding says 1300 are needed, and
  // the later checks stop at slot 9. The sum is made in 64 bits so that the largest SlotsUsed does
  // not wrap to 0.
  uint64_t held = size / data.size;
  uint32_t slots = data.slots_used;
  if (static_cast<uint64_t>(data.slots_used) + 1 > held) {
    findings.Add("data file: " + N(size) + " bytes, SlotsUsed " + N(data.slots_used) +
                 " needs " + N((static_cast<uint64_t>(data.slots_used) + 1) * data.size));
    slots = held == 0 ? 0 : static_cast<uint32_t>(held - 1);
  }
  // Compared with the header's own SlotsUsed, not the reduced slots, so a file cut short does not
  // cause a second finding here.
  if (data.free_count > data.slots_used) {
    findings.Add("data file: FreeCount " + N(data.free_count) + " exceeds SlotsUsed " +
                 N(data.slots_used));
  }
  std::vector<uint8_t> on_chain(slots + 1, 0);
  // The link is the first four bytes of a slot. A failed read gives nullopt, which keeps it apart
  // from a link of 0.
  auto read_link = [&](int32_t slot) -> std::optional<int32_t> {
    std::array<uint8_t, 4> link;
    if (!file.ReadAt(static_cast<uint64_t>(slot) * data.size, link).ok()) return std::nullopt;
    return GetI32(link.data());
  };
  WalkChain("data file", data.first_free, data.free_count, slots, on_chain, read_link, findings);
  // What is live is what the rebuild keeps (deleted_slots.h): a slot outside the deleted
  // chain is a live record, whatever its DeletedLink says.
  DeletedSlots deleted(data.first_free, slots, update_flag != 0, [&](int32_t slot, int32_t& link) {
    const std::optional<int32_t> read = read_link(slot);
    if (!read) return Status(kErrOs);
    link = *read;
    return Status::Ok();
  });
  uint32_t damaged = 0, unreadable = 0;
  int32_t first_damaged = 0, first_unreadable = 0;
  // Nothing in the loop adds a finding, so Full() decides only whether the scan runs at all.
  for (uint32_t r = 1; r <= slots && !findings.Full(); ++r) {
    if (on_chain[r]) continue;
    const int32_t slot = static_cast<int32_t>(r);
    std::optional<int32_t> link = read_link(slot);
    if (!link) {
      if (unreadable++ == 0) first_unreadable = slot;
    } else if (deleted.Judge(slot, *link) == SlotVerdict::kDamagedMark) {
      // Damage is counted and reported once after the loop: slots 4, 9 and 12 give one finding, "3
      // live records (the first 4)", rather than using up the limit on findings.
      if (damaged++ == 0) first_damaged = slot;
    }
  }
  if (damaged > 0) {
    findings.Add("data file: " + N(damaged) + " live records (the first " + I(first_damaged) +
                 ") have a DeletedLink other than 0, though no deleted chain holds them; a rebuild "
                 "keeps them, with the link set to 0");
  }
  if (unreadable > 0) {
    findings.Add("data file: " + N(unreadable) + " records (the first " + I(first_unreadable) + ") cannot be read");
  }
}

}  // namespace

VerifyReport VerifyFileblock(std::string_view name) {
  VerifyReport report;
  FileblockName names = ParseFileblockName(name);
  std::unique_ptr<File> data;
  if (!Files().Open(names.DataFile(), true, data).ok()) {
    report.findings.push_back("data file " + names.DataFile() + " cannot be opened");
    return report;
  }
  uint64_t size = 0;
  if (!data->Size(size).ok()) {
    report.findings.push_back("data file: size cannot be read");
    return report;
  }
  // Set only once the data file is open and its size known; the earlier returns leave it false, so
  // clean() is false too.
  report.opened = true;
  Findings findings(report.findings);
  int32_t index_count = 0;
  VerifyDataFile(*data, size, JournalSaysCutChange(names.JournalFile()), index_count, findings);
  if (index_count == 0) return report;
  std::unique_ptr<File> index;
  if (!Files().Open(names.IndexFile(), true, index).ok()) {
    findings.Add("index file " + names.IndexFile() + " cannot be opened");
    return report;
  }
  VerifyIndexFile(*index, index_count, report.findings);
  return report;
}

}  // namespace store
