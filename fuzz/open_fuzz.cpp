// Fuzz harness: a fileblock opened from arbitrary data, index and journal bytes, through
// the in-memory file layer. Every input is opened (in Save mode or not, read-only or
// not, which replays a journal with records), checked by the verifier, and when it
// opens: every index walked both ways, measured and asked for relative positions, a
// key searched, one participant-like insert (record and keys) and one remove made,
// then closed and verified again.
//
// Besides the sanitizers' findings: a walk that gives more entries than the index
// file's pages can hold (it must end with an error), or a debug check of the store
// firing (a damaged file must give an error number, never trip a check).
//
// Input: flags byte, data block, index block, journal block, then the bytes the
// operations take their keys and record from (fuzz_input.h).
//   flags bit 0  an index file is there     bit 2  opened read-only
//         bit 1  a journal is there         bit 3  opened in Save mode
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "testing/fault_files.h"
#include "store/index_shape.h"
#include "store/isam.h"
#include "store/verifier.h"

namespace {

constexpr char kName[] = "F";
constexpr size_t kSmallestPage = 62 * 1 + 564;
constexpr int kMostIndexes = 100;

void StartStore() {
  static bool started = false;
  if (started) return;
  // Eight buffers: pages are evicted and written back often.
  StartRecordStore(0, (1 << 30) | 10000, 0);
  started = IsamSuccess;
  if (!started) fuzz::Finding("the record store does not start");
}

int IndexCount(Fileblock* fb) {
  int n = 0;
  while (n < kMostIndexes) {
    KeyCount(fb, n + 1);
    if (!IsamSuccess) break;
    ++n;
  }
  return n;
}

// Walks index k from one end to the other; the walk must end by itself.
void Walk(Fileblock* fb, int k, bool forwards, size_t most) {
  IndexResetPosition(fb, k);
  RecordRef ref = 0;
  std::string key;
  for (size_t given = 0;; ++given) {
    if (forwards) {
      IndexNext(fb, k, ref, key);
    } else {
      IndexPrevious(fb, k, ref, key);
    }
    if (!IsamSuccess) return;
    if (given > most) fuzz::Finding("a walk gave more entries than the index file's pages hold");
  }
}

void Exercise(Fileblock* fb, fuzz::FuzzInput& in, size_t index_size) {
  const int indexes = IndexCount(fb);
  const size_t most = 62 * (index_size / kSmallestPage + 1);
  const int32_t length = RecordLength(fb);
  for (int k = 1; k <= indexes; ++k) {
    Walk(fb, k, true, most);
    Walk(fb, k, false, most);
    IndexShape shape;
    IndexMeasure(fb, k, shape, true);
    IndexMeasure(fb, k, shape, false);
    const uint16_t scale = in.U16();
    uint16_t pos = 0;
    std::string key = in.Text(in.Byte() % 32);
    RecordRef ref = static_cast<RecordRef>(in.U32());
    EstimateKeyPosition(fb, k, pos, scale, key, ref);
    KeyAtPosition(fb, k, in.U16(), scale, key, ref);
    IndexSearch(fb, k, ref, key);
    IndexFindEntry(fb, k, ref, key, static_cast<int8_t>(in.Byte()));
    IndexNext(fb, k, ref, key);
    IndexPrevious(fb, k, ref, key);
  }
  RecordCount(fb);
  DeletedRecordCount(fb);
  if (length <= 0) return;

  // One insert: a record and a key in every index.
  std::vector<uint8_t> record = in.Take(static_cast<size_t>(length));
  record.resize(static_cast<size_t>(length), 0);
  for (int i = 0; i < 4; ++i) record[i] = 0;  // the store's DeletedLink
  RecordRef added = 0;
  RecordInsert(fb, added, record);
  if (IsamSuccess) {
    for (int k = 1; k <= indexes; ++k) IndexInsert(fb, k, added, in.Text(in.Byte() % 32));
  }
  // One remove: the first entry of each index and a record.
  for (int k = 1; k <= indexes; ++k) {
    RecordRef ref = 0;
    std::string key;
    IndexResetPosition(fb, k);
    IndexNext(fb, k, ref, key);
    if (IsamSuccess) IndexRemove(fb, k, ref, key);
  }
  const RecordRef victim = static_cast<RecordRef>(in.U16());
  std::vector<uint8_t> read(static_cast<size_t>(length));
  RecordRead(fb, victim, read);
  if (IsamSuccess && victim > 0 && read[0] == 0 && read[1] == 0 && read[2] == 0 && read[3] == 0) {
    RecordRemove(fb, victim);
  }
  FileblockFlush(fb);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartStore();
  fuzz::FuzzInput in(data, size);
  const uint8_t flags = in.Byte();
  const std::vector<uint8_t> data_file = in.Block();
  const std::vector<uint8_t> index_file = in.Block();
  const std::vector<uint8_t> journal = in.Block();

  store::ScopedFaultFiles files;
  files->SetContents("F.DAT", data_file);
  if (flags & 1) files->SetContents("F.IX", index_file);
  if (flags & 2) files->SetContents("F.DIA", journal);
  (void)store::VerifyFileblock(kName);

  Fileblock* fb = nullptr;
  FileblockOpen(fb, kName, (flags & 4) != 0, false, (flags & 8) != 0, false);
  if (IsamSuccess) {
    Exercise(fb, in, index_file.size());
    FileblockClose(fb);
    // The in-memory files fail only when told to: a close must succeed.
    if (fb != nullptr) fuzz::Finding("closing failed without a fault of the files");
  }
  (void)store::VerifyFileblock(kName);
  return 0;
}
