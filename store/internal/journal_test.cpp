#include "store/internal/journal.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "store/isam.h"
#include "store/byte_order.h"
#include "testing/fault_files.h"
#include "store/internal/save_mode_test_support.h"
#include "testing/store_session.h"

namespace store {
namespace {

using save_test::Digest;
using save_test::Picture;

constexpr char kName[] = "J";
constexpr char kJournal[] = "J.DIA";
constexpr char kIndex[] = "J.IX";
constexpr int32_t kLength = 40;
const std::array<KeyDefinition, 1> kOneKey = {{{5, false}}};

std::vector<uint8_t> Record(int serial) {
  std::vector<uint8_t> r(kLength, 0);
  PutI32(r.data() + 4, serial);
  return r;
}

std::string Key(int n) {
  std::string k = std::to_string(10000 + n).substr(1);  // four digits, in order
  return k;
}

// A fileblock "J" with one index of key length 5 over in-memory files, closed.
class JournalTest : public testing_support::FileblockTest {
 protected:
  void SetUp() override {
    FileblockTest::SetUp();
    Create(kName, kLength, kOneKey);
  }

  // Adds records 1..n with keys in order, outside Save mode.
  void Fill(int n) {
    Open(false);
    for (int i = 1; i <= n; ++i) {
      RecordRef ref = 0;
      RecordInsert(fb_, ref, Record(i));
      IndexInsert(fb_, 1, ref, Key(i));
      ASSERT_TRUE(IsamSuccess) << IsamError;
    }
    Close();
  }
  // Simulates a machine that stopped after the k-th write from now, and restarts it.
  void CrashAfter(int k) {
    files_->CutPowerAfterWrites(k);
  }
  size_t JournalSize() const { return files_->Contents(kJournal).size(); }
  // Runs call in Save mode once to count its writes, then again from the same files with
  // the power cut right after its last write (everything but the emptying of the journal
  // reaches the disk), and reboots.
  void CutAfterTheLastWriteOf(const std::function<void()>& call) {
    const FileImages snapshot = Snapshot();
    Open(true);
    files_->ResetCounters();
    call();
    ASSERT_TRUE(IsamSuccess) << IsamError;
    const int writes = static_cast<int>(files_->writes());
    Close();
    Restore(snapshot);
    Open(true);
    CrashAfter(writes);
    call();
    Reboot();
  }
  int32_t DeletedPages() { return static_cast<int32_t>(fb_->descriptors[1].free_count); }
};

TEST_F(JournalTest, SuccessfulIndexInsertLeavesAOneByteJournalAndTheChangeOnDisk) {
  Open(true);
  EXPECT_EQ(JournalSize(), 1u);
  IndexInsert(fb_, 1, 7, "SMITH");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(JournalSize(), 1u);
  // What is on disk, without the pool: the verifier and a picture read the files.
  EXPECT_NE(Picture(kName).find("SMITH/7"), std::string::npos);
  Close();
  EXPECT_EQ(JournalSize(), 1u) << "the closed journal stays, one byte long";
}

TEST_F(JournalTest, EachJournaledCallCommitsThreeTimesAndARewriteOnce) {
  Fill(3);
  Open(true);
  struct Case {
    const char* call;
    std::function<void()> run;
    uint64_t commits;
  };
  RecordRef ref = 0;
  const Case cases[] = {
      {"RecordInsert", [&] { RecordInsert(fb_, ref, Record(9)); }, 3},
      {"IndexInsert", [&] { IndexInsert(fb_, 1, ref, Key(9)); }, 3},
      {"IndexRemove", [&] { IndexRemove(fb_, 1, ref, Key(9)); }, 3},
      {"RecordRewrite", [&] { RecordRewrite(fb_, ref, Record(10)); }, 1},
      {"RecordRemove", [&] { RecordRemove(fb_, ref); }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    files_->ResetCounters();
    c.run();
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(files_->commits(), c.commits);
    EXPECT_EQ(JournalSize(), 1u);
  }
}

TEST_F(JournalTest, JournalRecordsAreLaidOutByteForByte) {
  Fill(3);
  std::vector<uint8_t> index_before = files_->Contents(kIndex);
  Open(true);
  // The first write of the removal is the journal's whole batch, committed; the second
  // writes the page. The machine stops after that.
  CrashAfter(2);
  IndexRemove(fb_, 1, 2, Key(2));
  Reboot();
  std::vector<uint8_t> journal = files_->Contents(kJournal);

  std::vector<uint8_t> expected(1, journal.empty() ? 0 : journal[0]);
  auto u16 = [&](uint16_t v) {
    expected.push_back(static_cast<uint8_t>(v & 0xFF));
    expected.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto i32 = [&](int32_t v) {
    for (int i = 0; i < 4; ++i) expected.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  };
  u16(1000);  // the index header as it was, no link
  u16(1);
  expected.insert(expected.end(), index_before.begin(), index_before.begin() + kIndexHeaderSize);
  i32(-2);
  u16(3);  // the before-image of the root, page 1: three items of 5 + 9 bytes
  u16(1);
  u16(0);
  uint64_t page = PageSizeFor(5);  // slot size of a one-index file: page 1 starts there
  expected.insert(expected.end(), index_before.begin() + page + 6,
                  index_before.begin() + page + 6 + 3 * 14);
  i32(1);
  i32(0);
  EXPECT_EQ(journal, expected);
}

// The call runs once to count its writes, then again from the same files with the power
// cut right after its last write, the truncation of the journal, before that is
// committed: every change and every before-image is then on disk.
TEST_F(JournalTest, InterruptedIndexInsertIsUndoneAtTheNextOpenEntryCountIncluded) {
  Fill(62);  // a full root: the next insertion splits it
  std::string before = Picture(kName);
  ASSERT_NO_FATAL_FAILURE(CutAfterTheLastWriteOf([&] { IndexInsert(fb_, 1, 63, Key(63)); }));
  EXPECT_GT(JournalSize(), 1u);
  EXPECT_NE(Digest(Picture(kName)), Digest(before)) << "the split reached the index file";
  Open(true);
  EXPECT_EQ(JournalSize(), 1u);
  EXPECT_EQ(KeyCount(fb_, 1), 62);
  Close();
  EXPECT_EQ(Digest(Picture(kName)), Digest(before));
}

// A power cut may keep the header an insertion wrote and lose the zero-filled slots it
// added to the file. The replay gives the header back its page count; the pages added
// after it must extend the file again, not land past its end where they cannot be read.
TEST_F(JournalTest, PagesAddedAfterAReplayedSplitExtendTheFileAgain) {
  Fill(62);  // a full root: the next insertion splits it, adding two slots
  const size_t size_before = files_->Contents(kIndex).size();
  ASSERT_NO_FATAL_FAILURE(CutAfterTheLastWriteOf([&] { IndexInsert(fb_, 1, 63, Key(63)); }));
  std::vector<uint8_t> index = files_->Contents(kIndex);
  ASSERT_GT(index.size(), size_before);
  index.resize(size_before);  // the header and page 1 survive, the new slots do not
  files_->SetContents(kIndex, index);

  Open(true);
  ASSERT_EQ(KeyCount(fb_, 1), 62);
  IndexInsert(fb_, 1, 63, Key(63));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  Close();
  Open(false);
  RecordRef ref = 0;
  std::string key;
  int entries = 0;
  for (IndexNext(fb_, 1, ref, key); IsamSuccess; IndexNext(fb_, 1, ref, key)) ++entries;
  EXPECT_EQ(IsamError, kErrNoNext);
  EXPECT_EQ(entries, 63);
}

// Removing a record overwrites its DeletedLink; the undo gives it back its 0, or the
// record would look deleted to a rebuild.
TEST_F(JournalTest, InterruptedRecordRemoveGivesTheRecordItsDeletedLinkBack) {
  Fill(3);
  std::string before = Picture(kName);
  ASSERT_NO_FATAL_FAILURE(CutAfterTheLastWriteOf([&] { RecordRemove(fb_, 2); }));
  Open(true);
  std::vector<uint8_t> record(kLength);
  RecordRead(fb_, 2, record);
  EXPECT_EQ(record, Record(2));
  EXPECT_EQ(RecordCount(fb_), 3);
  Close();
  EXPECT_EQ(Digest(Picture(kName)), Digest(before));
}

// A header damaged in the file, its deleted chain starting outside its slots, is one no
// replay would take back from the journal: a Save-mode call meeting it fails, undone, as
// a call that meets damage in the chain does, and changes no file.
TEST_F(JournalTest, AHeaderDamagedInTheFileFailsTheSaveModeCallAndChangesNothing) {
  Fill(3);
  Open(false);
  const uint64_t index_header = fb_->descriptors[1].key_offset;
  Close();
  const FileImages good = Snapshot();
  struct Case {
    const char* what;
    const char* file;
    uint64_t at;
    int32_t first_free;
    std::function<void()> call;
    int16_t error;
  };
  const Case cases[] = {
      {"data header, chain at the header", "J.DAT", 0, 0, [&] { RecordRemove(fb_, 2); }, kErrRemoveUndone},
      {"data header, chain past the slots", "J.DAT", 0, 4, [&] { RecordRemove(fb_, 2); }, kErrRemoveUndone},
      {"index header, chain at the header", kIndex, index_header, 0,
       [&] { IndexInsert(fb_, 1, 3, Key(9)); }, kErrIndexInsertUndone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(good);
    std::vector<uint8_t> bytes = files_->Contents(c.file);
    PutI32(bytes.data() + c.at, c.first_free);
    files_->SetContents(c.file, bytes);
    const FileImages damaged = Snapshot();
    Open(true);
    c.call();
    EXPECT_FALSE(IsamSuccess);
    EXPECT_EQ(IsamError, c.error);
    Close();
    const FileImages after = Snapshot();
    for (const auto& [name, image] : damaged) EXPECT_EQ(after.at(name), image) << name;
  }
  Restore(good);
}

// A record appended by an insertion that is then undone lies past the restored
// SlotsUsed. A rebuild copies every slot of the data file, so the undo cuts the file back
// to its slots, or the record (perhaps torn by a power cut) would come back.
TEST_F(JournalTest, UndoneRecordInsertLeavesNoSlotPastTheEndForARebuild) {
  Fill(3);
  const size_t data_size = 4 * kLength;  // the header slot and records 1..3
  ASSERT_EQ(files_->Contents("J.DAT").size(), data_size);
  auto snapshot = Snapshot();
  Open(true);
  files_->ResetCounters();
  RecordRef ref = 0;
  RecordInsert(fb_, ref, Record(9));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_EQ(files_->writes(), 4u) << "the journal, the record, the header, the emptied journal";
  Close();

  struct Case {
    const char* what;
    std::function<void()> fault;
    bool power_cut;
  };
  const Case cases[] = {
      {"the record write stores a part", [&] { files_->FailWrite(2, Fault::kDiskFull); }, false},
      {"the header write fails", [&] { files_->FailWrite(3, Fault::kIoError); }, false},
      {"emptying the journal fails", [&] { files_->FailWrite(4, Fault::kIoError); }, false},
      {"the power goes before the emptied journal is committed",
       [&] { CrashAfter(4); }, true},
  };
  const BuildKeyProc key_of = [](std::span<const uint8_t> record, int) {
    return Key(GetI32(record.data() + 4));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restore(snapshot);
    Open(true);
    c.fault();
    RecordInsert(fb_, ref, Record(9));
    if (c.power_cut) {
      Reboot();
      ASSERT_GT(files_->Contents("J.DAT").size(), data_size) << "the record reached the disk";
      Open(true);
    } else {
      EXPECT_EQ(IsamError, kErrInsertUndone);
    }
    EXPECT_EQ(RecordCount(fb_), 3);
    Close();
    EXPECT_EQ(files_->Contents("J.DAT").size(), data_size);
    FileblockRebuild(kName, kLength, 1, kOneKey, key_of);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Open(false);
    EXPECT_EQ(RecordCount(fb_), 3) << "the rebuild brought the undone record back";
    Close();
  }
}

// An insertion that takes several pages from the free chain (a leaf split and a new
// root), undone: the whole chain comes back, link by link, not only its first page.
TEST_F(JournalTest, UndoRestoresEveryLinkOfTheFreeChainNotOnlyTheFirst) {
  Fill(100);  // a root over leaves
  Open(false);
  for (int i = 1; i <= 60; ++i) IndexRemove(fb_, 1, i, Key(i));  // back to one page
  for (int i = 101; i <= 122; ++i) IndexInsert(fb_, 1, i, Key(i));  // a full root again
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_EQ(KeyCount(fb_, 1), 62);
  Close();
  std::string before = Picture(kName);
  auto snapshot = Snapshot();
  Open(true);
  int32_t free_before = DeletedPages();
  ASSERT_GE(free_before, 2) << before;
  files_->ResetCounters();
  IndexInsert(fb_, 1, 123, Key(123));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_EQ(DeletedPages(), free_before - 2) << "both new pages came from the chain";
  int writes = static_cast<int>(files_->writes());
  Close();

  Restore(snapshot);
  Open(true);
  CrashAfter(writes);
  IndexInsert(fb_, 1, 123, Key(123));
  Reboot();
  Open(true);
  Close();
  EXPECT_EQ(Digest(Picture(kName)), Digest(before));
}

// Replay applies the records in file order, and the last header record of an index is
// the one its header keeps (journal.cpp, (2)). The journals here are of the form the
// format allows: a header image other than the starting one (one naming a page of the
// free chain with the link that page must get back, as a unit that takes several pages
// writes them), then the starting header. Applied in any other order, the header would
// end as the other image says.
TEST_F(JournalTest, ReplayAppliesTheRecordsInFileOrderSoTheLastHeaderStays) {
  Fill(100);  // a root over leaves
  Open(false);
  for (int i = 1; i <= 60; ++i) IndexRemove(fb_, 1, i, Key(i));  // pages freed
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_GE(DeletedPages(), 2);
  Close();
  const std::vector<uint8_t> index = files_->Contents(kIndex);
  const uint64_t slot = PageSizeFor(5);  // slot size of a one-index file
  const int32_t first = GetI32(index.data());  // the header's FirstFree
  const int32_t second = GetI32(index.data() + first * slot);
  const int32_t second_link = GetI32(index.data() + second * slot);
  ASSERT_GT(second, 0);
  auto header_record = [&](std::function<void(uint8_t* image)> change, int32_t link) {
    std::vector<uint8_t> r(34, 0);
    PutU16(r.data(), 1000);
    PutU16(r.data() + 2, 1);
    std::copy_n(index.begin(), kIndexHeaderSize, r.begin() + 4);
    change(r.data() + 4);
    PutI32(r.data() + 30, link);
    return r;
  };
  const auto as_found = header_record([](uint8_t*) {}, -2);
  struct Case {
    const char* what;
    std::vector<uint8_t> earlier;
  };
  const Case cases[] = {
      {"another entry count", header_record([](uint8_t* image) { PutI32(image + 22, 7); }, -2)},
      {"the chain's second page, with its link",
       header_record([&](uint8_t* image) { PutI32(image, second); }, second_link)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> journal(1, 0);
    journal.insert(journal.end(), c.earlier.begin(), c.earlier.end());
    journal.insert(journal.end(), as_found.begin(), as_found.end());
    files_->SetContents(kJournal, journal);
    Open(true);
    EXPECT_EQ(JournalSize(), 1u);
    EXPECT_EQ(KeyCount(fb_, 1), 40);
    Close();
    EXPECT_EQ(files_->Contents(kIndex), index);
  }
}

TEST_F(JournalTest, DamagedJournalFailsTheOpenWith10180AndChangesNothing) {
  Fill(3);
  Open(true);
  Close();
  std::vector<uint8_t> index = files_->Contents(kIndex);
  auto page_record = [](int key, int count, int32_t page) {
    std::vector<uint8_t> r(1 + 6 + count * 14 + 8, 0);  // items of zeros: empty keys
    PutU16(r.data() + 1, static_cast<uint16_t>(count));
    PutU16(r.data() + 3, static_cast<uint16_t>(key));
    PutI32(r.data() + 1 + 6 + count * 14, page);
    return r;
  };
  auto header_record = [&](int key, int32_t first_free, int32_t link) {
    std::vector<uint8_t> r(1 + 34, 0);
    PutU16(r.data() + 1, 1000);
    PutU16(r.data() + 3, static_cast<uint16_t>(key));
    std::copy_n(index.begin(), kIndexHeaderSize, r.begin() + 5);
    PutI32(r.data() + 5, first_free);
    PutI32(r.data() + 31, link);
    return r;
  };
  std::vector<uint8_t> bad_key_byte = page_record(1, 1, 1);
  bad_key_byte[1 + 6 + 8] = 6;  // a key length byte above the index's 5
  struct Case {
    const char* what;
    std::vector<uint8_t> journal;
  };
  const Case cases[] = {
      {"record type 500", {0, 0xF4, 0x01, 0, 0}},
      {"record type 0", {0, 0, 0, 1, 0}},
      {"page of key 2 of 1", page_record(2, 1, 1)},
      {"page number 0", page_record(1, 1, 0)},
      {"page past the file", page_record(1, 1, 99)},
      {"key length byte", bad_key_byte},
      {"header of key 3", header_record(3, -1, -2)},
      {"link into slot 40", header_record(1, 40, -1)},
      {"more pages than the file", [&] {
         auto r = header_record(1, -1, -2);
         PutU32(r.data() + 5 + 8, 50);  // SlotsUsed
         return r;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_->SetContents(kJournal, c.journal);
    FileblockOpen(fb_, kName, false, false, true, false);
    EXPECT_EQ(IsamError, kErrReplayFailed);
    EXPECT_EQ(fb_, nullptr);
    EXPECT_EQ(files_->Contents(kJournal), c.journal) << "the journal waits for the next open";
    EXPECT_EQ(files_->Contents(kIndex), index);
  }
}

TEST_F(JournalTest, ReplayStopsAtTheEndWordAndIgnoresARecordCutShort) {
  Fill(3);
  std::vector<uint8_t> index = files_->Contents(kIndex);
  std::vector<uint8_t> end_word = {0, 0xD0, 0x07, 0xF4, 0x01};  // 2000, then garbage
  std::vector<uint8_t> cut_short = {0, 3, 0, 1, 0, 0, 0, 9, 9};
  for (const auto& journal : {end_word, cut_short}) {
    files_->SetContents(kJournal, journal);
    Open(true);
    EXPECT_EQ(JournalSize(), 1u);
    Close();
    EXPECT_EQ(files_->Contents(kIndex), index);
  }
}

TEST_F(JournalTest, OpeningWithoutSaveModeErasesTheJournalAfterReplayingIt) {
  Fill(3);
  Open(true);
  Close();
  ASSERT_TRUE(files_->Has(kJournal));
  Open(false);
  EXPECT_FALSE(files_->Has(kJournal));
  Close();

  // A journal with records (the index header as it was, with an entry count of 0) is
  // replayed before it goes.
  std::vector<uint8_t> index = files_->Contents(kIndex);
  std::vector<uint8_t> journal(1 + 34, 0);
  PutU16(journal.data() + 1, 1000);
  PutU16(journal.data() + 3, 1);
  std::copy_n(index.begin(), kIndexHeaderSize, journal.begin() + 5);
  PutI32(journal.data() + 5 + 22, 0);
  PutI32(journal.data() + 31, -2);
  files_->SetContents(kJournal, journal);
  Open(false);
  EXPECT_FALSE(files_->Has(kJournal));
  EXPECT_EQ(KeyCount(fb_, 1), 0);
}

// A read-only open reads a fileblock beside the empty journal every Save-mode session
// leaves, writing nothing, and refuses one whose journal holds records to put in place.
TEST_F(JournalTest, ReadOnlyOpenPassesAnEmptyJournalByAndRefusesOneWithRecords) {
  Fill(3);
  Open(true);
  Close();
  ASSERT_EQ(JournalSize(), 1u);
  files_->ResetCounters();
  FileblockOpen(fb_, kName, true, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(KeyCount(fb_, 1), 3);
  Close();
  EXPECT_EQ(files_->writes(), 0u);
  EXPECT_EQ(JournalSize(), 1u) << "the journal stays for the next Save-mode session";

  std::vector<uint8_t> index = files_->Contents(kIndex);
  std::vector<uint8_t> journal(1 + 34, 0);
  PutU16(journal.data() + 1, 1000);
  PutU16(journal.data() + 3, 1);
  std::copy_n(index.begin(), kIndexHeaderSize, journal.begin() + 5);
  files_->SetContents(kJournal, journal);
  FileblockOpen(fb_, kName, true, false, false, false);
  EXPECT_EQ(IsamError, kErrJournalReadOnly);
  EXPECT_EQ(fb_, nullptr);
  EXPECT_EQ(files_->Contents(kJournal), journal);
  EXPECT_EQ(files_->writes(), 0u);
}

TEST(IsamErrorKindTest, SortsNumbersIntoWhatTheCallerShouldDo) {
  using enum ErrorKind;
  const std::pair<int16_t, ErrorKind> cases[] = {
      {0, kNone},         {10250, kExpected}, {10003, kUndone},   {10110, kTryAgain},
      {10010, kFailure},  {10180, kFailure},  {10001, kUndone},   {9903, kExpected},
  };
  for (auto [error, kind] : cases) {
    IsamError = error;
    EXPECT_EQ(IsamErrorKind(), kind) << error;
  }
  IsamError = 0;
}

}  // namespace
}  // namespace store
