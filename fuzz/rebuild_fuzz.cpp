// Fuzz harness: the rebuild over an arbitrary data file (and, as the flags say, a save
// file, an old index file and an old message file beside it), through the in-memory
// file layer, with the participant layout and keys or a small layout of its own.
//
// Besides the sanitizers' findings: a rebuild that succeeds must leave a fileblock that
// opens, passes the verifier and holds no more records than the old file had slots; a
// rebuild that refuses to start (9540, 10413, 10410, 10075) must have changed no file.
//
// Input: flags byte, then the data file.
//   flags bit 0  participant layout (180 bytes, five keys), else 24 bytes, two keys
//         bit 1  the data file lies as the save file (an interrupted rebuild)
//         bit 2  and a copy stays as the data file too (marked clean or not, bit 3)
//         bit 4  an old index file (the data file's bytes) lies beside it
//         bit 5  the free space is short (a few kilobytes)
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "testing/participant_records.h"

namespace {

constexpr char kName[] = "R";
constexpr int32_t kSmallLength = 24;
// The rebuild stores index 2's keys through ReverseSortKey with maximum 5, as the
// participant fileblock's Total Score index needs: its key length must be 5 or more.
constexpr KeyDefinition kSmallKeys[] = {{8, false}, {5, true}};

std::string SmallKey(std::span<const uint8_t> record, int key_number) {
  // The bytes after the DeletedLink, up to a zero, as the keys.
  const size_t from = key_number == 1 ? 4 : 12;
  const size_t most = key_number == 1 ? 8 : 5;
  std::string key;
  for (size_t i = from; i < from + most && i < record.size() && record[i] != 0; ++i) {
    key += static_cast<char>(record[i]);
  }
  return key;
}

std::map<std::string, std::vector<uint8_t>> Files(const store::FaultFiles& files) {
  std::map<std::string, std::vector<uint8_t>> out;
  for (const std::string& name : files.Names()) out[name] = files.Contents(name);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = false;
  if (!started) {
    StartRecordStore(0, (1 << 30) | 10000, 0);
    started = IsamSuccess;
    if (!started) fuzz::Finding("the record store does not start");
  }
  fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  const std::vector<uint8_t> bytes = in.Rest();
  const bool participants = (flags & 1) != 0;
  const int32_t length = participants ? testing_support::kRecordLength : kSmallLength;

  store::ScopedFaultFiles files;
  if (flags & 2) {
    files->SetContents("R.SAV", bytes);
    if (flags & 4) {
      std::vector<uint8_t> copy = bytes;
      if (copy.size() > 20) copy[20] = (flags & 8) ? 1 : 0;
      files->SetContents("R.DAT", copy);
    }
  } else {
    files->SetContents("R.DAT", bytes);
  }
  if (flags & 16) files->SetContents("R.IX", bytes);
  if (flags & 32) files->SetFreeSpace(4096 + bytes.size());
  const auto before = Files(*files);

  if (participants) {
    FileblockRebuild(kName, length, testing_support::kIndexCount, testing_support::kKeyDefinitions,
                     testing_support::ParticipantLikeKey);
  } else {
    FileblockRebuild(kName, length, 2, kSmallKeys, SmallKey);
  }
  const int error = IsamError;
  if (error == store::kErrMessageFileBase + store::kTextErrorLink ||
      error == store::kErrStaleSaveFile || error == store::kErrNothingToRebuild ||
      (error == store::kErrShortWrite && Files(*files) == before)) {
    if (Files(*files) != before) fuzz::Finding("a rebuild that refused to start changed a file");
    return 0;
  }
  if (error != 0) {
    fuzz::Finding(("a rebuild from in-memory files without faults failed: " + std::to_string(error)).c_str());
  }

  const store::VerifyReport report = store::VerifyFileblock(kName);
  if (!report.clean()) fuzz::Finding("a rebuilt fileblock does not pass the verifier");
  Fileblock* fb = nullptr;
  FileblockOpen(fb, kName, false, false, false, false);
  if (!IsamSuccess) fuzz::Finding("a rebuilt fileblock does not open");
  const uint64_t slots = bytes.size() / static_cast<uint64_t>(length);
  if (static_cast<uint64_t>(RecordCount(fb)) > slots) fuzz::Finding("a rebuild made records");
  FileblockClose(fb);
  if (fb != nullptr) fuzz::Finding("closing a rebuilt fileblock failed");
  return 0;
}
