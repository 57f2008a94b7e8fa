// Writes the seed corpora of the store's and the console's fuzz harnesses into
// DIR/NAME (fuzz/corpus in the repository): small fileblocks made by the store itself
// (empty, one page, split trees, deleted records and pages, a Save-mode journal left by
// a power cut), data files to rebuild, escape sequences and key scripts. Run it again
// when the store's formats or a harness's input layout change:
//
//   build/fuzz/fuzz_seeds fuzz/corpus
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "fuzz/fuzz_input.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "testing/participant_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// Makes dir with any missing parents first, since a stream does not create directories. A seed of
// the same name is replaced; other files in the directory stay.
void Write(const fs::path& dir, const std::string& name, const Bytes& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lays out an input in the order open_fuzz.cpp reads it. All three blocks are written even when
// empty, because the harness reads three lengths whatever the flags say. The operations carry no
// length: they are simply what is left.
Bytes OpenInput(uint8_t flags, const Bytes& data, const Bytes& index, const Bytes& journal,
                const Bytes& operations) {
  Bytes out{flags};
  fuzz::PutBlock(out, data);
  fuzz::PutBlock(out, index);
  fuzz::PutBlock(out, journal);
  out.insert(out.end(), operations.begin(), operations.end());
  return out;
}

Bytes SomeOperations() {
  Bytes out;
  // The modulus keeps the index off the literal's closing zero. Read as a length byte, 'M' (77)
  // gives 77 % 32 = 13 characters of key text.
  for (int i = 0; i < 64; ++i) out.push_back(static_cast<uint8_t>("KLMNOPQR0123"[i % 12]));
  return out;
}

// File contents as they stand once the fileblock is closed; journal stays empty where no journal
// is collected.
struct Made {
  Bytes data, index, journal;
};

// A fileblock of one 5-character index over 21-byte records, n entries, every
// `removed`-th entry and record removed again.
Made SmallFileblock(int n, int removed, bool save_mode) {
  // Holds the in-memory files, so it must outlive both the fileblock and the reading of the
  // contents at the end.
  store::ScopedFaultFiles files;
  const KeyDefinition keys[] = {{5, false}};
  FileblockCreate("F", 21, 1, keys);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "F", false, false, save_mode, false);
  for (int i = 1; i <= n; ++i) {
    Bytes record(21, 0);
    // Byte 5 lies past the four link bytes, which stay zero as in a live record. Above 255 the
    // value wraps.
    record[5] = static_cast<uint8_t>(i);
    RecordRef ref = 0;
    RecordInsert(fb, ref, record);
    // The product is reduced before the addition: i = 1 gives 10007, i = 143 gives 10001. Since 7
    // and 1000 share no factor, keys stay distinct up to n = 1000, five digits long and not in
    // ascending order.
    IndexInsert(fb, 1, ref, std::to_string(10000 + i * 7 % 1000));
  }
  // With removed = 0 the step would never advance, hence the test. Removing only after all inserts
  // means no freed slot is reused, so i can serve as the record reference, counting on a new
  // fileblock numbering records from 1. The key must be computed exactly as at insertion.
  for (int i = removed; removed > 0 && i <= n; i += removed) {
    IndexRemove(fb, 1, i, std::to_string(10000 + i * 7 % 1000));
    RecordRemove(fb, i);
  }
  FileblockClose(fb);
  return {files->Contents("F.DAT"), files->Contents("F.IX"), files->Contents("F.DIA")};
}

// A participant-like fileblock of n records with their five keys.
Made ParticipantFileblock(int n) {
  store::ScopedFaultFiles files;
  FileblockCreate("F", testing_support::kRecordLength, testing_support::kIndexCount,
                  testing_support::kKeyDefinitions);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "F", false, false, false, false);
  for (int i = 0; i < n; ++i) {
    const Bytes record = testing_support::MakeParticipant(static_cast<uint32_t>(i));
    RecordRef ref = 0;
    RecordInsert(fb, ref, record);
    // Indexes are numbered from 1, and all keys of a record carry the same reference.
    for (int k = 1; k <= testing_support::kIndexCount; ++k) {
      IndexInsert(fb, k, ref, testing_support::StoredParticipantLikeKey(record, k));
    }
  }
  FileblockClose(fb);
  return {files->Contents("F.DAT"), files->Contents("F.IX"), {}};
}

// The files a power cut leaves in the middle of a Save-mode insert that splits pages:
// a journal holding the before-images.
Made CutSaveModeInsert() {
  store::ScopedFaultFiles files;
  const KeyDefinition keys[] = {{5, false}};
  FileblockCreate("F", 21, 1, keys);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "F", false, false, true, false);
  // Only index entries are made, with no records behind them. 62 entries fill a page, so the 63rd
  // has to split it.
  for (int i = 1; i <= 62; ++i) IndexInsert(fb, 1, i, std::to_string(10000 + i));
  // Set only now, so that the count covers the last insert and not the 62 before it.
  files->CutPowerAfterWrites(3);
  IndexInsert(fb, 1, 63, "10063");
  // Closed before Reboot(), while the files still fail, so that closing cannot complete the insert
  // and settle the journal.
  FileblockClose(fb);
  files->Reboot();
  return {files->Contents("F.DAT"), files->Contents("F.IX"), files->Contents("F.DIA")};
}

void OpenSeeds(const fs::path& dir) {
  const Bytes ops = SomeOperations();
  // The entry counts sit around the 62 a page holds: 40 fit in one leaf, 63 force a split, 700
  // need at least 12 leaves. The flags are those of open_fuzz.cpp, so 1 | 2 offers index and
  // journal without Save mode.
  const struct {
    const char* name;
    Made made;
    uint8_t flags;
  } seeds[] = {
      {"empty", SmallFileblock(0, 0, false), 1},
      {"one-leaf", SmallFileblock(40, 0, false), 1},
      {"split", SmallFileblock(63, 0, false), 1},
      {"many-leaves", SmallFileblock(700, 0, false), 1},
      {"removed", SmallFileblock(200, 3, false), 1},
      {"save-mode", SmallFileblock(100, 7, true), 1 | 2 | 8},
      {"journal-to-replay", CutSaveModeInsert(), 1 | 2},
      {"participants", ParticipantFileblock(70), 1},
      {"read-only", SmallFileblock(63, 5, false), 1 | 4},
  };
  for (const auto& seed : seeds) {
    Write(dir, seed.name, OpenInput(seed.flags, seed.made.data, seed.made.index, seed.made.journal, ops));
  }
}

void RebuildSeeds(const fs::path& dir) {
  Bytes participants = ParticipantFileblock(40).data;
  // Record 3 deleted, and a duplicate name at the end.
  participants[3 * testing_support::kRecordLength] = 0xFF;
  // Record r starts at r times the record length, so this copies record 1; the slot before it
  // holds no record. Appended, it brings the same keys a second time.
  const Bytes duplicate(participants.begin() + testing_support::kRecordLength,
                        participants.begin() + 2 * testing_support::kRecordLength);
  participants.insert(participants.end(), duplicate.begin(), duplicate.end());
  // Flags as in rebuild_fuzz.cpp. With bits 1 and 2 set, bit 3 chooses the value the harness puts
  // in byte 20 of the copy.
  const struct {
    const char* name;
    uint8_t flags;
    Bytes data;
  } seeds[] = {
      {"participants", 1, participants},
      {"participants-from-save", 1 | 2, participants},
      {"participants-stale-save", 1 | 2 | 4, participants},
      {"participants-unclean-beside-save", 1 | 2 | 4 | 8, participants},
      {"participants-old-index", 1 | 16, participants},
      {"participants-no-room", 1 | 32, participants},
      {"small", 0, SmallFileblock(80, 9, false).data},
      {"small-from-save", 2, SmallFileblock(30, 0, false).data},
      {"empty", 1, {}},
  };
  for (const auto& seed : seeds) {
    // No length goes before the data: the harness takes the whole rest as the file.
    Bytes input{seed.flags};
    input.insert(input.end(), seed.data.begin(), seed.data.end());
    Write(dir, seed.name, input);
  }
}

void KeyDecoderSeeds(const fs::path& dir) {
  // Characters below 0x80 stand for themselves in this harness, so sequences can be written as
  // text. Going through a C string, the text cannot contain a zero byte; seeds that need one are
  // given as Bytes.
  const auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  // The literal is split because a hex escape would otherwise swallow the following e as a digit.
  Write(dir, "typed", text("Smith\x7f" "e\xff"));
  Write(dir, "csi-keys", text("\x1b[15~\x1b[1;5D\x1b[Z\x1b[3~\x1b[H\x1b[1~\xff"));
  Write(dir, "ss3-keys", text("\x1bOP\x1bOH\x1bOF\xff"));
  Write(dir, "modified", text("\x1b[13;5u\x1b[27;5;13~\x1b[127;5u\x1b[97;3u\x1b[27;2;65~\xff"));
  Write(dir, "alt", text("\x1bx\x1b" "1\x1b\x1b\xff\x1b\xff\x1b[\xff\x1bO\xff"));
  Write(dir, "codes", Bytes{0x80, 0x09, 0x80, 0x02, 0x81, 0x08, 0x80, 0x52, 0x80, 0x63, 0xFF});
  // The two bytes after the lead come low byte first: C0 AC 20 is U+20AC, and C1 00 F6 is 0x10000
  // | 0xF600 = U+1F600.
  Write(dir, "unicode", Bytes{0xC0, 0xE9, 0x00, 0xC0, 0xAB, 0x00, 0xC0, 0xAC, 0x20, 0xC1, 0x00, 0xF6, 0xFF});
  Write(dir, "long-sequence", text("\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17;18;19;20;21;22;23;24;"
                                   "25;26;27;28;29;30;31;32;33;34~x\xff"));
}

// Key-script bytes (key_script.h) for the key of table position i.
uint8_t TableKey(int i) { return static_cast<uint8_t>(0x60 + i); }

void EntrySeeds(const fs::path& dir) {
  // Positions count from 0 in kScriptKeys, so reordering that table changes what these seeds
  // press. Enter at 28 becomes the byte 0x7C.
  const uint8_t kDown = TableKey(16), kEnter = TableKey(28), kCtrlJ = TableKey(41), kEsc = TableKey(30);
  const uint8_t kLeft = TableKey(13), kDel = TableKey(19), kBackspace = TableKey(31), kIns = TableKey(18);
  const uint8_t kF10 = TableKey(9), kPgDn = TableKey(17), kHome = TableKey(10), kEnd = TableKey(15);
  // Inverse of the script's typed characters: 'S' (0x53) becomes 0x33. Only characters 0x20 to
  // 0x7F fit; others would land in the ranges of other steps.
  const auto typed = [](const std::string& s) {
    Bytes out;
    for (char c : s) out.push_back(static_cast<uint8_t>(c - 0x20));
    return out;
  };
  const auto join = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  Write(dir, "fill-every-field",
        join({{1, 0}, typed("Smith"), {kEnter}, typed("12 Main St."), {kEnter}, typed("long text to scroll"),
              {kEnter}, typed("S4V1A2"), {kEnter, 0x20, kEnter}, typed("Y"), {kEnter}, typed("450"),
              {kEnter}, typed("-123"), {kEnter, kCtrlJ}}));
  Write(dir, "editing-keys",
        join({{0, 0}, typed("abcdef"), {kLeft, kLeft, kDel, kBackspace, kIns}, typed("XY"),
              {kHome, kEnd, kDown, kEsc}}));
  Write(dir, "out-of-range", join({{2, 6}, typed("999"), {kEnter, kCtrlJ, kEsc}}));
  Write(dir, "wrap-and-leave", join({{2, 8}, {kPgDn, kF10, kDown, kDown, kEnter, kCtrlJ}}));
  // Cells are zero-based here: 20, 7 clicks at column 21, row 8.
  Write(dir, "clicks", join({{1, 3}, {0xE0, 20, 7, 0xE0, 25, 9, 0xF0, 10, 10}, typed("Q"), {kCtrlJ}}));
  Write(dir, "high-characters", join({{0, 0}, {0xC0, 0x82, 0xC0, 0x80, 0xC0, 0xE1, 0xC0, 0xFF}, {kCtrlJ}}));
  // The 0xFE drag runs from (21, 8) to (31, 10); the 0xFF one from (21, 10) through (26, 10) to
  // (41, 10).
  Write(dir, "wheel-and-drags",
        join({{1, 3}, {0xFC, 20, 7, 0xFD, 20, 7, 0xFE, 20, 7, 30, 9, 0xFF, 20, 9, 25, 9, 40, 9}, {kCtrlJ}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds CORPUS_DIR\n");
    return 2;
  }
  // The fileblock builders need a running store, so it starts before the first of them and stops
  // after all seeds are written.
  StartRecordStore(0, 10000, 0);
  const fs::path root = argv[1];
  OpenSeeds(root / "open");
  RebuildSeeds(root / "rebuild");
  KeyDecoderSeeds(root / "key_decoder");
  EntrySeeds(root / "entry");
  StopRecordStore();
  return 0;
}
