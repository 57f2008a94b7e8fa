#include "tool/participant_check.h"

#include <array>

#include "participant/participant.h"
#include "participant/participant_values.h"
#include "store/errors.h"
#include "text/cp437.h"
#include "text/message_text.h"
#include "tool/key_text.h"
#include "tool/participant_changes.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

std::string IndexLabel(int n) { return "index " + std::to_string(n) + " (" + std::string(IndexName(n)) + ")"; }

// The name as a message shows it: a damaged record's control characters escaped.
std::string Participant(RecordRef ref, const participant::ParticipantRecord& record) {
  return "record " + std::to_string(ref) + " (" +
         text::ShownInMessage(text::InterchangeToUtf8(record.LastName()) + ", " +
                              text::InterchangeToUtf8(record.FirstName())) +
         ")";
}

// What the check keeps of each record slot while the indexes are walked: not the record
// (180 bytes) but whether it is live and a fingerprint of each key it should have in each
// index, with a count of the entries found for it. An entry whose key's fingerprint
// differs, and every finding that names a participant, reads the record again, so the
// words are exact; equal fingerprints are taken for equal keys (64 bits of hash).
struct SlotState {
  std::array<uint64_t, participant::kParticipantKeyCount> key{};
  std::array<uint8_t, participant::kParticipantKeyCount> entries{};
  bool live = false;
};

uint64_t Fingerprint(std::string_view key) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a, 64 bits
  for (const char c : key) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return h ^ key.size();
}

// The record at ref, read again to name it in a finding.
participant::ParticipantRecord RecordAt(Fileblock* fileblock, RecordRef ref) {
  participant::ParticipantRecord record;
  RecordRead(fileblock, ref, record.Bytes());
  return record;
}

}  // namespace

std::vector<std::string> CheckParticipants(Fileblock* fileblock) {
  std::vector<std::string> findings;
  const int32_t slots = RecordCount(fileblock) + DeletedRecordCount(fileblock);
  std::vector<SlotState> state(static_cast<std::size_t>(slots) + 1);
  // Deleted is what the deleted chain holds; a record outside it with a DeletedLink other
  // than 0 (the store's verifier names it) is live, as the rebuild keeps it.
  std::vector<RecordRef> chain;
  DeletedChain(fileblock, chain);
  // A chain that cannot be followed to its end leaves the DeletedLink to decide.
  std::vector<bool> on_chain(state.size(), !IsamSuccess);
  if (!IsamSuccess) findings.push_back("the deleted chain cannot be read: " + IsamErrorText(IsamError));
  for (const RecordRef ref : chain) {
    if (ref >= 1 && ref <= slots) on_chain[static_cast<std::size_t>(ref)] = true;
  }
  participant::ParticipantRecord record;
  for (RecordRef ref = 1; ref <= slots; ++ref) {
    RecordRead(fileblock, ref, record.Bytes());
    if (!IsamSuccess) {
      findings.push_back("record " + std::to_string(ref) + " cannot be read: " + IsamErrorText(IsamError));
      continue;
    }
    SlotState& slot = state[static_cast<std::size_t>(ref)];
    slot.live = record.Status() == 0 || !on_chain[static_cast<std::size_t>(ref)];
    if (!slot.live) continue;
    for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
      slot.key[static_cast<std::size_t>(n - 1)] = Fingerprint(StoredParticipantKey(record, n));
    }
  }

  for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
    const std::size_t at = static_cast<std::size_t>(n - 1);
    const int64_t limit = static_cast<int64_t>(KeyCount(fileblock, n)) + slots + 1;
    IndexResetPosition(fileblock, n);
    for (int64_t steps = 0;; ++steps) {
      RecordRef ref = 0;
      std::string key;
      IndexNext(fileblock, n, ref, key);
      if (!IsamSuccess) {
        if (IsamError != store::kErrNoNext) {
          findings.push_back(IndexLabel(n) + " cannot be walked to its end: " + IsamErrorText(IsamError));
        }
        break;
      }
      if (steps >= limit) {
        findings.push_back(IndexLabel(n) + " yields more entries than it counts and the data file has records");
        break;
      }
      const std::string shown = "entry " + ReadableKey(n, key);
      if (ref < 1 || ref > slots) {
        findings.push_back(IndexLabel(n) + ": " + shown + " points at record " + std::to_string(ref) +
                           ", outside the data file");
        continue;
      }
      SlotState& slot = state[static_cast<std::size_t>(ref)];
      if (!slot.live) {
        findings.push_back(IndexLabel(n) + ": " + shown + " points at record " + std::to_string(ref) +
                           ", which is deleted or unreadable");
        continue;
      }
      if (slot.entries[at] < 255) ++slot.entries[at];
      if (slot.entries[at] == 2) {
        findings.push_back(IndexLabel(n) + ": " + Participant(ref, RecordAt(fileblock, ref)) + " has more than one entry");
      }
      if (Fingerprint(key) != slot.key[at]) {
        const participant::ParticipantRecord stored = RecordAt(fileblock, ref);
        const std::string expected = StoredParticipantKey(stored, n);
        if (key != expected) {
          findings.push_back(IndexLabel(n) + ": " + Participant(ref, stored) + " has the " + shown +
                             " where its key is " + ReadableKey(n, expected));
        }
      }
    }
    IndexResetPosition(fileblock, n);
  }

  for (RecordRef ref = 1; ref <= slots; ++ref) {
    const SlotState& slot = state[static_cast<std::size_t>(ref)];
    if (!slot.live) continue;
    std::string missing;
    for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
      if (slot.entries[static_cast<std::size_t>(n - 1)] == 0) missing += (missing.empty() ? "" : ", ") + IndexLabel(n);
    }
    // The record read again: to name it, and for the values the form could store.
    const participant::ParticipantRecord again = RecordAt(fileblock, ref);
    if (!missing.empty()) findings.push_back(Participant(ref, again) + " has no entry in " + missing);
    for (const std::string& value : participant::UnstorableValues(again)) {
      findings.push_back(Participant(ref, again) + ": " + value);
    }
  }
  return findings;
}

}  // namespace tool
