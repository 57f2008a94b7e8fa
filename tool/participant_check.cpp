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

}  // namespace

std::vector<std::string> CheckParticipants(Fileblock* fileblock) {
  std::vector<std::string> findings;
  const int32_t slots = RecordCount(fileblock) + DeletedRecordCount(fileblock);
  std::vector<participant::ParticipantRecord> records(static_cast<std::size_t>(slots) + 1);
  std::vector<bool> live(records.size(), false);
  for (RecordRef ref = 1; ref <= slots; ++ref) {
    RecordRead(fileblock, ref, records[ref].Bytes());
    if (!IsamSuccess) {
      findings.push_back("record " + std::to_string(ref) + " cannot be read: " + IsamErrorText(IsamError));
      continue;
    }
    live[ref] = records[ref].Status() == 0;
  }

  // entries[n][ref]: how many entries of index n point at ref.
  std::array<std::vector<uint8_t>, participant::kParticipantKeyCount + 1> entries;
  for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
    entries[n].assign(records.size(), 0);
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
      if (!live[ref]) {
        findings.push_back(IndexLabel(n) + ": " + shown + " points at record " + std::to_string(ref) +
                           ", which is deleted or unreadable");
        continue;
      }
      if (++entries[n][ref] > 1) {
        findings.push_back(IndexLabel(n) + ": " + Participant(ref, records[ref]) + " has more than one entry");
      }
      const std::string expected = participant::StoredParticipantKey(records[ref], n);
      if (key != expected) {
        findings.push_back(IndexLabel(n) + ": " + Participant(ref, records[ref]) + " has the " + shown +
                           " where its key is " + ReadableKey(n, expected));
      }
    }
    IndexResetPosition(fileblock, n);
  }

  for (RecordRef ref = 1; ref <= slots; ++ref) {
    if (!live[ref]) continue;
    std::string missing;
    for (int n = 1; n <= participant::kParticipantKeyCount; ++n) {
      if (entries[n][ref] == 0) missing += (missing.empty() ? "" : ", ") + IndexLabel(n);
    }
    if (!missing.empty()) findings.push_back(Participant(ref, records[ref]) + " has no entry in " + missing);
    for (const std::string& value : participant::UnstorableValues(records[ref])) {
      findings.push_back(Participant(ref, records[ref]) + ": " + value);
    }
  }
  return findings;
}

}  // namespace tool
