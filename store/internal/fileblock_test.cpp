/*
 * Checks how fileblocks are created, opened, closed and refused, and how the store starts and
 * stops, mostly by comparing the bytes on disk with the expected layout. The fixture tests make a
 * small fileblock in a temporary directory, read or alter its files as plain byte vectors, and
 * then go through the public calls again. Those calls report through the shared IsamSuccess and
 * IsamError, which describe the latest call, so a test must look at them before it makes another
 * one. The offsets and sizes written out here are the disk format itself: a layout change that
 * breaks them also makes existing files unreadable. The StoreStateTest cases use no fixture
 * because they start and stop the store themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "store/isam.h"
#include "store/byte_order.h"
#include "store/errors.h"
#include "store/internal/fileblock.h"
#include "store/internal/page_pool.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using testing_support::FileBytes;
using testing_support::WriteFileBytes;

// The participant fileblock's key lengths, as a store-only fixture.
const std::vector<KeyDefinition> kFiveKeys = {{30, false}, {5, true}, {15, true}, {10, true}, {26, true}};

// GoogleTest builds a new fixture object for each test, so files left by one test cannot affect
// another. Within a test the default base name "Arch" is used again and again, and a second Create
// therefore works over the files of the first.
class FileblockTest : public ::testing::Test {
 protected:
  std::string Name(const std::string& base = "Arch") const { return dir_.File(base); }
  std::string File(const std::string& base) const { return dir_.File(base); }
  bool Exists(const std::string& base) const { return std::filesystem::exists(File(base)); }

  // The index count is taken from the definitions, so the two cannot disagree here; tests of a
  // mismatch call FileblockCreate directly. The ASSERT ends only this helper when it fails, and
  // the calling test goes on.
  void Create(int32_t length = 180, const std::vector<KeyDefinition>& keys = kFiveKeys) {
    FileblockCreate(Name(), length, static_cast<int16_t>(keys.size()), keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  // Makes no check of its own: a failed open leaves fb as it was, so the caller gets null and can
  // still read the reason in IsamError.
  Fileblock* Open(bool save_mode = false, bool read_only = false) {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, Name(), read_only, false, save_mode, false);
    return fb;
  }

  testing_support::StoreSession session_;
  testing_support::TempDir dir_;
};

// Spells out the numbers instead of calling the encoders, so that a mistake made alike in writing
// and reading cannot hide.
TEST_F(FileblockTest, CreatedFilesAreLaidOutByteForByte) {
  Create();
  const std::vector<uint8_t> data = FileBytes(File("Arch.DAT"));
  // The header fills one whole record length, here 180 bytes, and a new fileblock has no records
  // after it. The size is asserted first because the lines below index into the vector.
  ASSERT_EQ(data.size(), 180u);
  // In order: no freed record (-1), no free count, no slots used, the record length and the index
  // count.
  EXPECT_EQ(GetI32(&data[0]), -1);
  EXPECT_EQ(GetU32(&data[4]), 0u);
  EXPECT_EQ(GetU32(&data[8]), 0u);
  EXPECT_EQ(GetU32(&data[12]), 180u);
  EXPECT_EQ(GetI32(&data[16]), 5);
  // Byte 20 is the UpdateFlag, so this loop also proves that a new fileblock is marked clean.
  for (size_t i = 20; i < data.size(); ++i) ASSERT_EQ(data[i], 0) << "byte " << i;

  const std::vector<uint8_t> index = FileBytes(File("Arch.IX"));
  // Only slot 0 exists in a new index file, and its size is the sum of the five page sizes: 2424 +
  // 874 + 1494 + 1184 + 2176 = 8152.
  ASSERT_EQ(index.size(), 8152u);
  struct Header { uint32_t offset, page_size; bool duplicates; };
  // A page size is 62 × key length + 564, so key length 30 gives 2424 and 5 gives 874. Each offset
  // is the sum of the page sizes before it: the third header starts at 2424 + 874 = 3298.
  const Header headers[] = {{0, 2424, false}, {2424, 874, true}, {3298, 1494, true},
                            {4792, 1184, true}, {5976, 2176, true}};
  for (const Header& h : headers) {
    SCOPED_TRACE(h.offset);
    const uint8_t* p = &index[h.offset];
    EXPECT_EQ(GetI32(p + 0), -1);          // FirstFree
    EXPECT_EQ(GetU32(p + 4), 0u);          // FreeCount
    EXPECT_EQ(GetU32(p + 8), 0u);          // SlotsUsed
    EXPECT_EQ(GetU32(p + 12), h.page_size);
    EXPECT_EQ(GetI32(p + 16), 0);          // RootPage
    EXPECT_EQ(p[20], h.duplicates ? 1 : 0);
    EXPECT_EQ(p[21], 0);
    EXPECT_EQ(GetU32(p + 22), 0u);         // EntryCount
    for (uint32_t i = 26; i < h.page_size; ++i) ASSERT_EQ(p[i], 0);
  }
}

// The pairs of cases sit on both sides of each limit: 20 and 21, 65535 and 65536, 100 and 101
// indexes. Length 20 with 101 indexes breaks two rules at once and fixes which error wins, the one
// for the index count.
TEST_F(FileblockTest, CreateChecksEveryArgumentBeforeTouchingAFile) {
  struct Case {
    int32_t length;
    int16_t count;
    std::vector<KeyDefinition> keys;
    int16_t error;
  };
  const std::vector<KeyDefinition> hundred(100, KeyDefinition{1, true});
  std::vector<KeyDefinition> bad_last = kFiveKeys;
  // Only the last of the five definitions is wrong, so a check that stopped early would let it
  // through.
  bad_last[4].length = 31;
  const Case cases[] = {
      {21, 0, {}, 0},
      {20, 0, {}, kErrRecordTooShort},
      {-180, 0, {}, kErrRecordTooShort},
      {65535, 0, {}, 0},
      {65536, 0, {}, kErrRebuildRecordLength},
      {21, 100, hundred, 0},
      {21, 101, std::vector<KeyDefinition>(101, KeyDefinition{1, true}), kErrTooManyIndexes},
      {20, 101, std::vector<KeyDefinition>(101, KeyDefinition{1, true}), kErrTooManyIndexes},
      {21, -1, hundred, kErrTooManyIndexes},
      {21, 5, bad_last, kErrBadKeyLength},
      {21, 1, {{0, false}}, kErrBadKeyLength},
      {21, 6, kFiveKeys, kErrBadKeyLength},  // fewer definitions than indexes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "length " << c.length << " count " << c.count);
    Create();
    // Opening in Save mode and closing leaves a journal behind. That gives the refused calls a
    // third file to leave alone and the accepted ones a journal to erase.
    Fileblock* fb = Open(true);
    ASSERT_NE(fb, nullptr);
    FileblockClose(fb);
    const auto data = FileBytes(File("Arch.DAT"));
    const auto index = FileBytes(File("Arch.IX"));
    FileblockCreate(Name(), c.length, c.count, c.keys);
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(IsamSuccess, c.error == 0);
    if (c.error != 0) {
      EXPECT_EQ(FileBytes(File("Arch.DAT")), data);
      EXPECT_EQ(FileBytes(File("Arch.IX")), index);
      EXPECT_TRUE(Exists("Arch.DIA"));
      continue;
    }
    EXPECT_FALSE(Exists("Arch.DIA"));
    EXPECT_EQ(FileBytes(File("Arch.DAT")).size(), static_cast<size_t>(c.length));
    // With no indexes there must be no index file at all, so the one left by the Create above has
    // to go as well.
    EXPECT_EQ(Exists("Arch.IX"), c.count > 0);
    fb = Open();
    ASSERT_NE(fb, nullptr) << IsamError;
    EXPECT_EQ(fb->index_count, c.count);
    EXPECT_EQ(fb->index.is_open(), c.count > 0);
    FileblockClose(fb);
  }
}

// The second Create uses another record length and a single key, so leftovers of the old 180-byte
// and 8152-byte files would show in the sizes. The journal goes because its content belongs to the
// replaced records.
TEST_F(FileblockTest, CreateOverAnExistingFileblockKeepsItsSaveAndMessageFiles) {
  Create();
  WriteFileBytes(File("Arch.SAV"), {1, 2, 3});
  WriteFileBytes(File("Arch.MSG"), {4});
  WriteFileBytes(File("Arch.DIA"), {0});
  Create(40, {{4, false}});
  EXPECT_EQ(FileBytes(File("Arch.DAT")).size(), 40u);
  // One index of key length 4 has a region of 4 × 62 + 564 = 812 bytes, and slot 0 is the whole
  // file.
  EXPECT_EQ(FileBytes(File("Arch.IX")).size(), 4u * 62 + 564);
  EXPECT_FALSE(Exists("Arch.DIA"));
  EXPECT_EQ(FileBytes(File("Arch.SAV")), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(FileBytes(File("Arch.MSG")), (std::vector<uint8_t>{4}));
}

// Creating over a fileblock keeps who may read its files, and links the user made to
// keep them elsewhere: the files they point to are emptied and filled instead. A file
// of its own is replaced, so that a hard link to it (a copy kept under another name)
// keeps the old contents.
TEST_F(FileblockTest, CreateOverAnExistingFileblockKeepsItsBitsAndItsLinks) {
  namespace fs = std::filesystem;
  Create();
  fs::create_directory(File("elsewhere"));
  // Moves the index file away and puts a link in its place, while the data file below gets a
  // second hard link. One Create thus meets both kinds of link and must treat them differently.
  fs::rename(File("Arch.IX"), File("elsewhere/index"));
  fs::create_symlink(File("elsewhere/index"), File("Arch.IX"));
  fs::permissions(File("Arch.DAT"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_hard_link(File("Arch.DAT"), File("kept.DAT"));
  const std::vector<uint8_t> kept = FileBytes(File("kept.DAT"));
  Create(40, {{4, false}});
  EXPECT_TRUE(fs::is_symlink(File("Arch.IX")));
  EXPECT_EQ(FileBytes(File("elsewhere/index")).size(), 4u * 62 + 564);
  EXPECT_EQ(fs::status(File("Arch.DAT")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FileBytes(File("Arch.DAT")).size(), 40u);
  EXPECT_EQ(FileBytes(File("kept.DAT")), kept);
  // Sizes alone would not show that the index was written through the link correctly; the open
  // reads its header by the linked name.
  Fileblock* fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError;
  FileblockClose(fb);
}

TEST_F(FileblockTest, NamePartsChooseTheFilesOfEachKind) {
  // The part before the semicolon names the data file and the part after it the index file, with
  // the blanks around each dropped. Five definitions are passed for one index: having more than
  // needed is allowed, having fewer is not.
  FileblockCreate(" " + Name() + " ; " + Name("Other") + " ", 21, 1, kFiveKeys);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_TRUE(Exists("Arch.DAT"));
  EXPECT_TRUE(Exists("Other.IX"));
  EXPECT_FALSE(Exists("Arch.IX"));
  Fileblock* fb = nullptr;
  FileblockOpen(fb, " " + Name() + " ; " + Name("Other") + " ", false, false, true, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(fb->data.name, File("Arch.DAT"));
  EXPECT_EQ(fb->index.name, File("Other.IX"));
  // The journal takes its name from the data part, not from the index part.
  EXPECT_EQ(fb->journal.name, File("Arch.DIA"));
  EXPECT_TRUE(Exists("Arch.DIA"));
  FileblockClose(fb);
}

TEST_F(FileblockTest, TheJournalLivesWithSaveModeAndGoesWithoutIt) {
  Create();
  struct Step {
    const char* what;
    bool save_mode, read_only;
    int16_t error;
    bool journal_after;
  };
  // The steps run in order on the same files, and each starts from the journal the one before it
  // left. Moving or removing a step changes what the later ones test.
  const Step steps[] = {
      {"normal open without a journal", false, false, 0, false},
      {"save mode creates it", true, false, 0, true},
      {"read-only open passes an empty journal by and leaves it", false, true, 0, true},
      {"save mode finds it again", true, false, 0, true},
      {"normal open erases it", false, false, 0, false},
      {"read-only without a journal", false, true, 0, false},
  };
  for (const Step& s : steps) {
    Fileblock* fb = Open(s.save_mode, s.read_only);
    EXPECT_EQ(IsamError, s.error) << s.what;
    if (s.error == 0) {
      ASSERT_NE(fb, nullptr) << s.what;
      EXPECT_EQ(fb->journal.is_open(), s.save_mode) << s.what;
      FileblockClose(fb);
      ASSERT_TRUE(IsamSuccess) << s.what;
    } else {
      EXPECT_EQ(fb, nullptr) << s.what;
    }
    EXPECT_EQ(Exists("Arch.DIA"), s.journal_after) << s.what;
    if (s.journal_after) {
      // A journal without records is one byte long, so this also shows that opening and closing
      // added nothing to it.
      EXPECT_EQ(FileBytes(File("Arch.DIA")).size(), 1u) << s.what;
    }
  }
}

// Bad files never crash an open and are never written by it: each gives its number and
// every file is left byte for byte as it was, no journal left behind in Save mode.
TEST_F(FileblockTest, DamagedHeadersAreRefusedWithoutWritingAnything) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>& data, std::vector<uint8_t>& index)> damage;
    int16_t error;
  };
  // Data header offsets used: 8 SlotsUsed, 12 record length, 16 index count, 20 UpdateFlag. Page
  // size 2425 fails because 2425 - 564 = 1861 is no multiple of 62, while 564 and 2486 are exact
  // but mean key lengths 0 and 31. The cut at 5990 falls inside the fifth header, which covers
  // 5976 to 6001. Offset 2424 + 8 is SlotsUsed of the second index.
  const Case cases[] = {
      {"UpdateFlag 1", [](auto& d, auto&) { d[20] = 1; }, kErrNotClosed},
      {"data file shorter than its header", [](auto& d, auto&) { d.resize(20); }, kErrShortRead},
      {"empty data file", [](auto& d, auto&) { d.clear(); }, kErrShortRead},
      {"101 indexes", [](auto& d, auto&) { PutI32(&d[16], 101); }, kErrHeaderIndexCount},
      {"255 indexes in the low byte", [](auto& d, auto&) { PutI32(&d[16], -1); }, kErrHeaderIndexCount},
      {"record length 20", [](auto& d, auto&) { PutU32(&d[12], 20); }, kErrRecordTooShort},
      {"record length 0", [](auto& d, auto&) { PutU32(&d[12], 0); }, kErrRecordTooShort},
      {"negative record length", [](auto& d, auto&) { PutI32(&d[12], -180); }, kErrRecordTooShort},
      {"record length 2^30", [](auto& d, auto&) { PutU32(&d[12], 1u << 30); }, kErrRebuildRecordLength},
      {"page size not exact", [](auto&, auto& x) { PutU32(&x[12], 2425); }, kErrPageSizeInexact},
      {"page size below the base", [](auto&, auto& x) { PutU32(&x[12], 100); }, kErrPageSizeInexact},
      {"key length 0", [](auto&, auto& x) { PutU32(&x[12], 564); }, kErrKeyLengthRange},
      {"key length 31", [](auto&, auto& x) { PutU32(&x[12], 31 * 62 + 564); }, kErrKeyLengthRange},
      {"index file cut inside a header", [](auto&, auto& x) { x.resize(5990); }, kErrNotClosed},
      // The next record or page would be written a gigabyte past the end of the file.
      {"data SlotsUsed past the records", [](auto& d, auto&) { PutU32(&d[8], 6000000); },
       kErrNotClosed},
      {"index SlotsUsed past the slots", [](auto&, auto& x) { PutU32(&x[2424 + 8], 130000); },
       kErrNotClosed},
      {"index file missing", [](auto&, auto& x) { x.clear(); }, kErrNotClosed},
  };
  for (const Case& c : cases) {
    for (bool save_mode : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (save_mode ? " (Save mode)" : ""));
      // Makes whole files again for each pass, since the damage of the pass before is still on
      // disk. It also clears the way for the journal check at the end.
      Create();
      std::vector<uint8_t> data = FileBytes(File("Arch.DAT"));
      std::vector<uint8_t> index = FileBytes(File("Arch.IX"));
      c.damage(data, index);
      WriteFileBytes(File("Arch.DAT"), data);
      // An emptied index vector stands for a missing file, not for one of zero bytes, so the file
      // is removed.
      if (index.empty()) {
        std::filesystem::remove(File("Arch.IX"));
      } else {
        WriteFileBytes(File("Arch.IX"), index);
      }
      Fileblock* fb = nullptr;
      FileblockOpen(fb, Name(), false, false, save_mode, false);
      EXPECT_FALSE(IsamSuccess);
      EXPECT_EQ(IsamError, c.error);
      EXPECT_EQ(fb, nullptr);
      EXPECT_EQ(FileBytes(File("Arch.DAT")), data);
      EXPECT_EQ(Exists("Arch.IX"), !index.empty());
      if (!index.empty()) {
        EXPECT_EQ(FileBytes(File("Arch.IX")), index);
      }
      EXPECT_FALSE(Exists("Arch.DIA"));
    }
  }
}

TEST_F(FileblockTest, ATruncatedLastRecordReadsAsAnErrorAndTheOthersStayReadable) {
  Create(40, {});
  Fileblock* fb = Open();
  std::vector<uint8_t> record(40, 0x5A);
  PutI32(record.data(), 0);
  RecordRef ref = 0;
  for (int i = 0; i < 3; ++i) RecordInsert(fb, ref, record);
  FileblockClose(fb);
  std::vector<uint8_t> data = FileBytes(File("Arch.DAT"));
  // The header and three records of 40 bytes make 160 bytes. Cutting 7 leaves 153, so record 3
  // keeps only 33 of its 40 bytes, while the header still counts three slots. The open must accept
  // this part of a slot, or the two whole records would be out of reach.
  data.resize(data.size() - 7);
  WriteFileBytes(File("Arch.DAT"), data);

  fb = Open();
  ASSERT_NE(fb, nullptr) << IsamError;
  std::vector<uint8_t> got(40);
  RecordRead(fb, 3, got);
  EXPECT_EQ(IsamError, kErrShortRead);
  RecordRead(fb, 2, got);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(got, record);
  FileblockClose(fb);
  // Reading, even with an error, must not mark the fileblock as changed: the close writes nothing
  // and the cut file stays as it was.
  EXPECT_EQ(FileBytes(File("Arch.DAT")), data);
}

TEST_F(FileblockTest, HandlesAreCheckedBeforeTheyAreUsed) {
  Create();
  Fileblock* fb = Open();
  ASSERT_NE(fb, nullptr);
  // FileblockClose sets its argument to null, so the old address has to be copied first to test a
  // handle used after its close.
  Fileblock* stale = fb;
  FileblockClose(fb);
  EXPECT_EQ(fb, nullptr);
  // Aligned and sized like a real Fileblock, so the address looks plausible although no open ever
  // returned it.
  alignas(Fileblock) uint8_t garbage[sizeof(Fileblock)] = {};
  struct Case {
    const char* what;
    Fileblock* handle;
    int16_t error;
  };
  const Case cases[] = {
      {"null", nullptr, kErrBadHandle},
      {"closed", stale, kErrBadHandle},
      {"never opened", reinterpret_cast<Fileblock*>(garbage), kErrBadHandle},
  };
  for (const Case& c : cases) {
    RecordCount(c.handle);
    EXPECT_EQ(IsamError, c.error) << c.what;
    FileblockFlush(c.handle);
    EXPECT_EQ(IsamError, c.error) << c.what;
    EXPECT_EQ(FileblockLocked(c.handle), false);
    EXPECT_EQ(IsamError, c.error) << c.what;
  }
  // fb has been null since the first close. Closing a null handle gives kErrNotOpen, unlike the
  // calls above, which give kErrBadHandle for null.
  FileblockClose(fb);
  EXPECT_EQ(IsamError, kErrNotOpen);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kFailure);
}

// A missing fileblock is reported as kExpected and not as kFailure, so that a caller can tell it
// from real trouble.
TEST_F(FileblockTest, OpeningAMissingFileblockIsAnExpectedCondition) {
  Fileblock* fb = Open();
  EXPECT_EQ(fb, nullptr);
  EXPECT_EQ(IsamError, kErrFileNotFound);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kExpected);
  Fileblock* in_save_mode = Open(true);
  EXPECT_EQ(in_save_mode, nullptr);
  EXPECT_FALSE(Exists("Arch.DIA"));  // the journal this open created went with it
}

TEST_F(FileblockTest, ReadOnlyFileblocksRefuseChangesAsTryAgain) {
  Create(40, {});
  Fileblock* fb = nullptr;
  // Save mode is asked for as well, and all-read-only overrides it: the handle has save_mode off
  // and no journal is made.
  FileblockOpen(fb, Name(), false, true, true, false);  // allReadOnly: read-only, no Save mode
  ASSERT_NE(fb, nullptr) << IsamError;
  EXPECT_FALSE(fb->save_mode);
  EXPECT_FALSE(Exists("Arch.DIA"));
  const auto before = FileBytes(File("Arch.DAT"));
  std::vector<uint8_t> record(40, 0);
  RecordRef ref = 0;
  RecordInsert(fb, ref, record);
  // The refusal comes from the insert, not from the close, which still succeeds and leaves the
  // data file untouched.
  EXPECT_EQ(IsamError, kErrReadOnlyOs);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kTryAgain);
  FileblockClose(fb);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(FileBytes(File("Arch.DAT")), before);
}

TEST(StoreStateTest, CallsNeedAStartedStoreAndStartsDoNotNest) {
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "nothing", false, false, false, false);
  EXPECT_EQ(IsamError, kErrNotStarted);
  StopRecordStore();
  EXPECT_EQ(IsamError, kErrNotStarted);
  // The result false alone could also be a true answer; only IsamError shows that the store was
  // not started.
  EXPECT_EQ(NetworkInUse(), false);
  EXPECT_EQ(IsamError, kErrNotStarted);

  uint32_t buffers = StartRecordStore(0, 10000, 0);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // The low 16 bits of the result hold the number of page buffers, at least 8 after a successful
  // start; the high 16 bits are 0 here.
  EXPECT_GE(buffers & 0xFFFF, 8u);
  EXPECT_EQ(buffers >> 16, 0u);
  // A second start is refused with 0 and leaves the first one running, which the successful stop
  // below confirms. One stop is therefore enough, however many starts were tried.
  EXPECT_EQ(StartRecordStore(0, 10000, 0), 0u);
  EXPECT_EQ(IsamError, kErrStarted);
  StopRecordStore();
  EXPECT_TRUE(IsamSuccess);
}

TEST(StoreStateTest, TooLittleMemoryForEightBuffersLeavesTheStoreStopped) {
  // Pretends there is room for 7 buffers, one fewer than the smallest pool the store accepts.
  SetFreeMemoryForTesting(7 * static_cast<int64_t>(kBufferBytes));
  EXPECT_EQ(StartRecordStore(0, 0, 0), 0u);
  EXPECT_EQ(IsamError, kErrTooFewBuffers);
  // Ends the pretence before the next start. The setting outlives this test, so leaving it in
  // place would make later starts in the same process fail.
  SetFreeMemoryForTesting(-1);
  // The error from this stop is the proof that the failed start left nothing running.
  StopRecordStore();
  EXPECT_EQ(IsamError, kErrNotStarted);
  // Bit 30 of heapToLeave limits the pool to 8 buffers.
  EXPECT_EQ(StartRecordStore(0, (1 << 30) | 10000, 0), 8u);
  StopRecordStore();
  EXPECT_TRUE(IsamSuccess);
}

TEST(StoreStateTest, StopClosesEveryOpenFileblock) {
  testing_support::TempDir dir;
  StartRecordStore(0, 10000, 0);
  std::vector<uint8_t> record(30, 0);
  for (const char* name : {"A", "B"}) {
    FileblockCreate(dir.File(name), 30, 0, {});
    // The handle goes out of scope without a close, so from here on only the store itself can
    // still close the fileblock.
    Fileblock* fb = nullptr;
    FileblockOpen(fb, dir.File(name), false, false, false, false);
    RecordRef ref = 0;
    RecordInsert(fb, ref, record);
    // The first insert has already put UpdateFlag 1 in the file on disk, before any flush or
    // close. Without this check, the zero found after the stop could mean that the flag was never
    // set.
    ASSERT_EQ(FileBytes(dir.File(std::string(name) + ".DAT"))[20], 1);
  }
  StopRecordStore();
  EXPECT_TRUE(IsamSuccess) << IsamError;
  for (const char* name : {"A.DAT", "B.DAT"}) {
    const auto bytes = FileBytes(dir.File(name));
    // Flag 0 together with SlotsUsed 1 shows a full close: the header was written with the new
    // record counted and then marked clean.
    EXPECT_EQ(bytes[20], 0) << name;
    EXPECT_EQ(GetU32(&bytes[8]), 1u) << name;
  }
}

}  // namespace
}  // namespace store
