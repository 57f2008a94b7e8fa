// station-driver: a station of shared operation without a screen, for the campaigns of
// real processes on one club folder (tool/stations_campaign_test.cpp). Built with the
// tests, never installed.
//
//   station-driver DIR LOG SEED SECONDS [NAMES [VARIANTS [PAUSE_US [normal]]]]
//
// It starts as the club program does in shared operation (a networked store, the club
// lock shared, the fileblock Arch opened shared, in Save mode unless the last operand is
// "normal") and then, until SECONDS
// have passed, changes participants one at a time as the program's F2, Enter and F3 do,
// through the participant library: under the write lock (StoreLockAll) it looks up
// participant i (a random one of NAMES, tool/sample_participants.h's participant i,
// told by its last name) and adds it when it is absent (as variant v, the sample's
// seed v of 1..VARIANTS: another first name, club, class and scores), changes it to
// another variant or deletes it when it is there, each change one Save-mode unit; a
// random pause of up to PAUSE_US follows each change.
//
// Before each change, under the lock, it appends one line to LOG:
//
//   COUNTER INDEX BEFORE AFTER
//
// COUNTER is the data counter of the station file Arch.LCK as this station found it
// under its write lock (store/internal/station_file.cpp: 8 bytes at offset 24, moved on
// by every finished change): the order in which the write locks were granted. BEFORE is
// the variant found (0: absent), AFTER the one stored (0: deleted). A line is written
// before its change, so a station killed after it may or may not have made it; every
// earlier line's change was on the files when the next line was written.
//
// Exit status: 0 when the time is up, 3 when a store call failed (said on stderr), 4
// when a participant is found in no form this driver stores (a torn change), 2 for bad
// arguments or a start that failed.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "participant/club_lock.h"
#include "participant/participant.h"
#include "participant/participant_store.h"
#include "store/errors.h"
#include "store/isam.h"
#include "tool/participant_row.h"
#include "tool/sample_participants.h"

namespace {

constexpr off_t kDataCounterOffset = 24;  // in NAME.LCK, station_file.cpp
constexpr std::size_t kLastNameKeyPart = 20;

[[noreturn]] void Fail(int status, const std::string& what) {
  std::fprintf(stderr, "station-driver: %s\n", what.c_str());
  std::exit(status);
}

[[noreturn]] void FailStore(const std::string& what) {
  Fail(3, what + ": " + std::to_string(IsamError) + " " + std::string(store::ErrorText(IsamError)));
}

// Participant index as variant (the sample's seed) variant.
participant::ParticipantRecord SampleRecord(std::uint32_t index, std::uint32_t variant) {
  static const tool::ColumnMap columns = [] {
    std::vector<std::string> header = tool::ParticipantColumns();
    header.pop_back();  // total: not typed
    std::string error;
    return *tool::ColumnMap::FromHeader(header, error);
  }();
  participant::ParticipantRecord record;
  std::vector<std::string> errors;
  if (!tool::RowToParticipant(columns, tool::MakeSampleParticipant(index, variant).typed, record, errors)) {
    Fail(2, "sample participant " + std::to_string(index) + " refused");
  }
  return record;
}

uint64_t DataCounter(int station_file) {
  uint8_t bytes[8] = {};
  if (pread(station_file, bytes, sizeof bytes, kDataCounterOffset) != static_cast<ssize_t>(sizeof bytes)) return 0;
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

struct Found {
  RecordRef ref = 0;
  participant::ParticipantRecord record;
  bool present = false;
};

// Participant index by its last name: the first key of index 1 at or above the last name
// padded with blanks.
Found Look(Fileblock* fb, std::uint32_t index) {
  const std::string prefix =
      participant::ParticipantKey(SampleRecord(index, 1), participant::kKeyLastName).substr(0, kLastNameKeyPart);
  std::string key = prefix + std::string(10, ' ');
  Found found;
  IndexSearch(fb, participant::kKeyLastName, found.ref, key);
  if (!IsamSuccess) {
    if (IsamError == store::kErrNoKeyAbove) return found;
    FailStore("IndexSearch");
  }
  if (key.compare(0, prefix.size(), prefix) != 0) return found;
  RecordRead(fb, found.ref, found.record.Bytes());
  if (!IsamSuccess) FailStore("RecordRead");
  found.present = true;
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) Fail(2, "usage: station-driver DIR LOG SEED SECONDS [NAMES [VARIANTS [PAUSE_US [normal]]]]");
  const std::string log_name = argv[2];
  std::mt19937 random(static_cast<std::uint32_t>(std::stoul(argv[3])));
  const auto seconds = std::chrono::milliseconds(static_cast<long>(1000 * std::stod(argv[4])));
  const std::uint32_t names = argc > 5 ? static_cast<std::uint32_t>(std::stoul(argv[5])) : 40;
  const std::uint32_t variants = argc > 6 ? static_cast<std::uint32_t>(std::stoul(argv[6])) : 3;
  const unsigned pause_us = argc > 7 ? static_cast<unsigned>(std::stoul(argv[7])) : 0;
  const bool save_mode = !(argc > 8 && std::string(argv[8]) == "normal");
  if (chdir(argv[1]) != 0) Fail(2, std::string("cannot enter ") + argv[1]);
  const int log = open(log_name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (log < 0) Fail(2, "cannot open " + log_name);

  StartRecordStore(1, 10000, 0);
  if (!IsamSuccess) FailStore("StartRecordStore");
  participant::CheckReplaysWithParticipantKeys();
  participant::ClubLock lock;
  if (lock.Acquire(participant::kParticipantFileblock, true) != participant::ClubLock::Outcome::kHeld) {
    Fail(2, lock.message());
  }
  Fileblock* fb = nullptr;
  FileblockOpen(fb, participant::kParticipantFileblock, false, false, save_mode, true);
  if (!IsamSuccess) FailStore("FileblockOpen");
  const int station_file = open("Arch.LCK", O_RDONLY | O_CLOEXEC);
  if (station_file < 0) Fail(2, "no Arch.LCK");

  const auto end = std::chrono::steady_clock::now() + seconds;
  int changes = 0;
  while (std::chrono::steady_clock::now() < end) {
    const std::uint32_t index = static_cast<std::uint32_t>(random() % names);
    StoreLockAll();
    if (!IsamSuccess) {
      if (IsamErrorKind() == store::ErrorKind::kTryAgain) continue;  // another station holds it for long: try again
      FailStore("StoreLockAll");
    }
    const uint64_t counter = DataCounter(station_file);
    const Found found = Look(fb, index);
    std::uint32_t before = 0;
    if (found.present) {
      for (std::uint32_t v = 1; v <= variants && before == 0; ++v) {
        if (participant::SameParticipant(found.record, SampleRecord(index, v))) before = v;
      }
      if (before == 0) Fail(4, "participant " + std::to_string(index) + " is in no form stored");
    }
    std::uint32_t after = 0;
    if (before == 0) {
      after = 1 + static_cast<std::uint32_t>(random() % variants);
    } else if (variants > 1 && random() % 2 == 0) {
      after = 1 + static_cast<std::uint32_t>(random() % (variants - 1));
      if (after >= before) ++after;
    }
    const std::string line = std::to_string(counter) + " " + std::to_string(index) + " " + std::to_string(before) +
                             " " + std::to_string(after) + "\n";
    if (write(log, line.data(), line.size()) != static_cast<ssize_t>(line.size())) Fail(2, "cannot write the log");

    participant::ChangeUnit unit(fb);
    bool ok = true;
    if (before == 0) {
      const participant::ParticipantRecord added = SampleRecord(index, after);
      ok = participant::InsertParticipant(fb, added, participant::KeysOf(added), participant::PlainStep).complete;
    } else if (after == 0) {
      ok = participant::RemoveParticipant(fb, found.ref, participant::KeysOf(found.record), participant::PlainStep)
               .complete;
    } else {
      // As the program's Modify: the record rewritten, then each key that changed replaced.
      const participant::ParticipantRecord changed = SampleRecord(index, after);
      const participant::ParticipantKeys old_keys = participant::KeysOf(found.record);
      const participant::ParticipantKeys new_keys = participant::KeysOf(changed);
      RecordRewrite(fb, found.ref, changed.Bytes());
      ok = IsamSuccess;
      for (int k = 1; ok && k <= participant::kParticipantKeyCount; ++k) {
        if (old_keys[k] == new_keys[k]) continue;
        participant::RemoveParticipantKey(fb, old_keys[k], found.ref, k);
        if (IsamSuccess) participant::InsertParticipantKey(fb, new_keys[k], found.ref, k);
        ok = IsamSuccess;
      }
    }
    if (!ok) FailStore("the change of participant " + std::to_string(index));
    if (!unit.End(true)) FailStore("SaveUnitEnd");
    StoreUnlockAll();
    if (!IsamSuccess) FailStore("StoreUnlockAll");
    ++changes;
    if (pause_us > 0) std::this_thread::sleep_for(std::chrono::microseconds(random() % pause_us));
  }
  FileblockClose(fb);
  if (!IsamSuccess) FailStore("FileblockClose");
  StopRecordStore();
  std::printf("%d changes\n", changes);
  return 0;
}
