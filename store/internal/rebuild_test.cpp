#include "store/internal/rebuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "store/byte_order.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "testing/fault_files.h"
#include "store/internal/rebuild_test_support.h"
#include "testing/participant_records.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::ExpectHolds;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;
using testing_support::LiveRecords;
using testing_support::MakeDataFile;
using testing_support::MakeParticipant;
using testing_support::ParticipantLikeKey;
using testing_support::Record;
using testing_support::RebuildParticipants;

// The record at position i of the vector becomes record i + 1 once MakeDataFile has inserted it,
// so deleting slot 3 takes out records[2].
std::vector<Record> Participants(uint32_t n) {
  std::vector<Record> records;
  for (uint32_t i = 0; i < n; ++i) records.push_back(MakeParticipant(i));
  return records;
}

std::vector<uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class RebuildTest : public testing_support::FileblockTest {
 protected:
  // The progress procedures set by these tests capture locals by reference. Clearing the procedure
  // here keeps a later rebuild from calling into a test body that has ended, even when an
  // assertion left the test early.
  void TearDown() override {
    SetRebuildProgressProc(nullptr);
    FileblockTest::TearDown();
  }

  // After a refusal no further store call is made, so IsamError still holds the error of the open
  // and the caller may check it next. A fileblock that does open is closed again.
  bool OpenRefused() {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, false, false);
    if (IsamSuccess) FileblockClose(fb);
    return fb == nullptr;
  }
};

TEST_F(RebuildTest, DropsDeletedSlotsAndRenumbersInTheOldOrder) {
  const std::vector<Record> records = Participants(5);
  // Old records 1, 2, 4 and 5 must come out as records 1 to 4. ExpectHolds is called with its
  // default of no deleted slots, so a slot 3 merely carried over as deleted would fail the test.
  MakeDataFile("Arch", records, {3});
  files_->SetContents("Arch.MSG", Bytes("an older report"));

  RebuildParticipants("Arch");
  ASSERT_TRUE(IsamSuccess) << IsamError;

  ExpectHolds("Arch", LiveRecords(records, {3}));
  EXPECT_FALSE(files_->Has("Arch.SAV"));
  EXPECT_FALSE(files_->Has("Arch~.IX"));
  // Nothing was dropped: the message file of an earlier rebuild stays as it was.
  EXPECT_EQ(files_->Contents("Arch.MSG"), Bytes("an older report"));
}

// A record whose key duplicates an entry of an index without duplicates: reported in
// the message file exactly as stored, and removed from the data file and every index.
// The key of the report is the key as built, before the Total Score reversal.
// The threads the sorts run on change no byte and no call: the same writes, commits and
// files on one thread as on several, with the keys through runs on disk.
TEST_F(RebuildTest, TheThreadsChangeNoWriteOfTheRebuild) {
  std::vector<Record> records = Participants(3000);
  records[2000] = records[10];  // a duplicate, dropped
  store::SetRebuildBuffersForTesting(4096, 16 << 10);
  std::map<std::string, Record> files[2];
  uint64_t writes[2] = {}, commits[2] = {};
  for (int run = 0; run < 2; ++run) {
    SetStoreThreads(run == 0 ? 1 : 4);
    MakeDataFile("Arch", records, {7, 8});
    files_->ResetCounters();
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    writes[run] = files_->writes();
    commits[run] = files_->commits();
    for (const char* name : {"Arch.DAT", "Arch.IX", "Arch.MSG"}) files[run][name] = files_->Contents(name);
    files_->SetContents("Arch.MSG", {});
  }
  SetStoreThreads(1);
  store::SetRebuildBuffersForTesting(0, 0);
  EXPECT_EQ(writes[0], writes[1]);
  EXPECT_EQ(commits[0], commits[1]);
  EXPECT_TRUE(files[0] == files[1]) << "the files differ";
}

// A record whose key duplicates an entry of an index without duplicates: reported in
// the message file exactly as stored, and removed from the data file and every index.
// The key of the report is the key as built, before the Total Score reversal.
TEST_F(RebuildTest, LaterDuplicateIsReportedByteForByteAndRemoved) {
  // One case for each index made unique in turn. The key is written out by hand rather than taken
  // from the key builder, so the report is checked against known text: a score of 777 is built as
  // five characters, with two leading blanks.
  struct Case {
    int unique_index;
    std::string key;  // as built for the duplicate
  };
  const Case cases[] = {
      {1, testing_support::PadOrCut("ROBIN", 20) + testing_support::PadOrCut("HOOD", 10)},
      {2, "  777"},
      {3, "NOTTINGHAM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unique_index);
    std::array<KeyDefinition, 5> definitions = kKeyDefinitions;
    // Only the index under test refuses duplicates. The vector counts from 0 and the indexes from
    // 1, hence i + 1.
    for (int i = 0; i < 5; ++i) definitions[i].allow_duplicates = (i + 1 != c.unique_index);
    const Record first = MakeParticipant("ROBIN", "HOOD", "NOTTINGHAM", 1, "SHERWOOD", 777);
    // The later record shares with the first only the field behind the unique index. In case 2 it
    // is LITTLE JOHN of YORK with the same 777, so its entries in the other indexes differ from
    // those of the first and can be looked for separately.
    const Record later = MakeParticipant(c.unique_index == 1 ? "ROBIN" : "LITTLE",
                                         c.unique_index == 1 ? "HOOD" : "JOHN",
                                         c.unique_index == 3 ? "NOTTINGHAM" : "YORK", 2,
                                         "GREENWOOD", c.unique_index == 2 ? 777 : 12);
    // The first holder of the key is record 2 and the duplicate is record 4. Record 5 follows to
    // show what happens to the numbers after a dropped record.
    const std::vector<Record> records = {MakeParticipant(1), first, MakeParticipant(2), later,
                                         MakeParticipant(3)};
    MakeDataFile("Arch", records);
    files_->SetContents("Arch.MSG", Bytes("an older report, longer than the new one will be"));

    RebuildParticipants("Arch", definitions);
    ASSERT_TRUE(IsamSuccess) << IsamError;

    std::vector<uint8_t> expected = Bytes("Key " + c.key + "\nwith Number " +
                                          std::to_string(c.unique_index) +
                                          " duplicate!\nDump follows\n");
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(files_->Contents("Arch.MSG"), expected);

    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, false, false);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    // Unlike a slot deleted before the rebuild, the duplicate is still counted as a deleted slot:
    // it was copied into the new data file first and removed only when its key was refused. Five
    // slots therefore give 4 live records and 1 deleted.
    EXPECT_EQ(RecordCount(fb), 4);
    EXPECT_EQ(DeletedRecordCount(fb), 1);
    for (int key = 1; key <= 5; ++key) {
      EXPECT_EQ(KeyCount(fb, key), 4) << "index " << key;
      // In the index without duplicates the later key is the first record's entry.
      if (key != c.unique_index) {
        EXPECT_FALSE(IndexHasEntry(fb, key, 4, testing_support::StoredParticipantLikeKey(later, key)))
            << "index " << key;
      }
      EXPECT_TRUE(IndexHasEntry(fb, key, 2, testing_support::StoredParticipantLikeKey(first, key)))
          << "index " << key;
    }
    // Record 5 keeps its number, because removing a duplicate does not move the records behind it.
    Record slot(kRecordLength);
    RecordRead(fb, 5, slot);
    EXPECT_EQ(slot, records[4]);
    FileblockClose(fb);
    EXPECT_TRUE(store::VerifyFileblock("Arch").clean());
  }
}

// A live record whose DeletedLink a damaged byte made other than 0 lies on no deleted
// chain: the verifier calls it live, DeletedChain leaves it out, and the rebuild keeps
// it (with its link 0 again) and counts it, where it used to drop it unseen. In a data
// file not closed properly the slots deleted since its close (their links on the disk,
// the header's chain without them) stay deleted, and are counted too.
TEST_F(RebuildTest, ALiveRecordWithADamagedMarkIsKeptAndCounted) {
  const std::vector<Record> records = Participants(10);
  struct Case {
    const char* what;
    int32_t link;       // record 5's DeletedLink after the damage (0: none)
    bool unclean;       // records 8 and 9 deleted since the last close
    int32_t kept;       // RebuildSummary
    int32_t since;
  };
  const Case cases[] = {
      {"a link outside the slots", 0x00000100, false, 1, 0},
      {"a link naming a deleted slot", 3, false, 1, 0},
      {"a link naming a live record", 2, false, 1, 0},
      {"a link whose end is no chain's, file unclean", 0x01000000, true, 1, 2},
      {"no damage, file unclean", 0, true, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeDataFile("Arch", records, {3, 6});
    std::set<RecordRef> deleted = {3, 6};
    if (c.unclean) {
      Fileblock* fb = nullptr;
      FileblockOpen(fb, "Arch", false, false, false, false);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      RecordRemove(fb, 8);
      RecordRemove(fb, 9);
      const std::vector<uint8_t> crashed = files_->Contents("Arch.DAT");  // as a kill leaves it
      FileblockClose(fb);
      files_->SetContents("Arch.DAT", crashed);
      deleted.insert({8, 9});
    }
    std::vector<uint8_t> data = files_->Contents("Arch.DAT");
    if (c.link != 0) store::PutI32(&data[5 * kRecordLength], c.link);
    files_->SetContents("Arch.DAT", data);
    const store::VerifyReport report = store::VerifyFileblock("Arch");
    const bool told = !report.findings.empty() &&
                      std::find_if(report.findings.begin(), report.findings.end(), [](const std::string& f) {
                        return f.find("live records (the first 5) have a DeletedLink other than 0") != std::string::npos;
                      }) != report.findings.end();
    EXPECT_EQ(told, c.link != 0) << (report.findings.empty() ? "" : report.findings.back());
    if (!c.unclean) {
      Fileblock* fb = nullptr;
      FileblockOpen(fb, "Arch", false, false, false, false);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      std::vector<RecordRef> chain;
      DeletedChain(fb, chain);
      EXPECT_EQ(chain, (std::vector<RecordRef>{6, 3}));
      FileblockClose(fb);
    }

    RebuildSummary summary;
    FileblockRebuild("Arch", kRecordLength, testing_support::kIndexCount, kKeyDefinitions, ParticipantLikeKey,
                     summary);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(summary.keptDamagedMarks, c.kept);
    EXPECT_EQ(summary.firstKeptDamaged, c.kept > 0 ? 4 : 0) << "record 5 is the fourth one kept";
    EXPECT_EQ(summary.deletedSinceClose, c.since);
    ExpectHolds("Arch", LiveRecords(records, deleted));
  }
}

// A failure writing the message file is the text-file error n as 9500 + n (n the Linux
// error number); the record stays, and the next rebuild reports it.
TEST_F(RebuildTest, MessageFileFailureIsATextFileError) {
  std::vector<Record> records = Participants(10);
  records.push_back(records[1]);
  struct Case {
    void (store::FaultFiles::*arm)(int, store::Fault);
    store::Fault fault;
    int16_t error;
  };
  const Case cases[] = {
      {&store::FaultFiles::FailOpen, store::Fault::kIoError, 9505},
      {&store::FaultFiles::FailOpen, store::Fault::kNotReady, 9506},
      {&store::FaultFiles::FailOpen, store::Fault::kTooManyFiles, 9524},
      {&store::FaultFiles::FailWrite, store::Fault::kIoError, 9505},
      {&store::FaultFiles::FailWrite, store::Fault::kDiskFull, 9528},
      {&store::FaultFiles::FailCommit, store::Fault::kIoError, 9505},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    MakeDataFile("Arch", records);
    // Armed just before the duplicate is met: the message file is the next file
    // created, written and committed.
    SetRebuildProgressProc([&](int key, int32_t count, int32_t, std::span<const uint8_t>) {
      if (key == 1 && count == 10) ((*files_).*c.arm)(1, c.fault);
      return true;
    });
    RebuildParticipants("Arch");
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kFailure);
    files_->ClearFaults();
    EXPECT_TRUE(OpenRefused());

    SetRebuildProgressProc(nullptr);
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ExpectHolds("Arch", std::vector<Record>(records.begin(), records.end() - 1), 1);
    EXPECT_TRUE(files_->Has("Arch.MSG"));
  }
}

TEST_F(RebuildTest, NeitherDataNorSaveFileIsAnExpectedCondition) {
  RebuildParticipants("Arch");
  EXPECT_EQ(IsamError, 10410);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kExpected);
  EXPECT_TRUE(files_->Names().empty());
}

// What an interrupted rebuild leaves beside the save file; the save file always wins.
TEST_F(RebuildTest, SaveFileOfAnUnfinishedRebuildIsRecovered) {
  const std::vector<Record> records = Participants(40);
  MakeDataFile("Arch", records, {7, 8, 40});
  const std::vector<uint8_t> original = files_->Contents("Arch.DAT");
  // Each pair is a file name and its bytes, except "nothing", which is only a label for the case
  // with the save file alone. The second data file is three whole record lengths of zeros, so a
  // length that divides evenly must not make it win over the save file.
  const std::vector<std::tuple<const char*, std::vector<uint8_t>>> leftovers = {
      {"nothing", {}},
      {"Arch.DAT", Bytes("a data file cut short")},
      {"Arch.DAT", std::vector<uint8_t>(kRecordLength * 3, 0)},
      {"Arch~.IX", Bytes("a working index file cut short")},
  };
  for (const auto& [file, bytes] : leftovers) {
    SCOPED_TRACE(file);
    // Everything from the previous case is erased first, so the save file and one leftover are all
    // that the rebuild finds.
    for (const std::string& name : files_->Names()) (void)store::Files().Erase(name);
    files_->SetContents("Arch.SAV", original);
    if (std::string(file) != "nothing") files_->SetContents(file, bytes);

    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ExpectHolds("Arch", LiveRecords(records, {7, 8, 40}));
    EXPECT_FALSE(files_->Has("Arch.SAV"));
  }
}

TEST_F(RebuildTest, ProgressIsReportedPerRecordReadAndPerRecordPerIndex) {
  const std::vector<Record> records = Participants(5);
  MakeDataFile("Arch", records, {3});
  std::vector<std::array<int32_t, 3>> calls;
  std::vector<Record> seen;
  SetRebuildProgressProc([&](int key, int32_t count, int32_t written, std::span<const uint8_t> r) {
    calls.push_back({key, count, written});
    seen.emplace_back(r.begin(), r.end());
    return true;
  });

  RebuildParticipants("Arch");
  ASSERT_TRUE(IsamSuccess) << IsamError;

  std::vector<std::array<int32_t, 3>> expected = {{0, 1, 1}, {0, 2, 2}, {0, 3, 2}, {0, 4, 3},
                                                  {0, 5, 4}};
  for (int key = 1; key <= 5; ++key) {
    for (int32_t ref = 1; ref <= 4; ++ref) expected.push_back({key, ref, ref});
  }
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen[1], records[1]);
  EXPECT_EQ(seen[2].size(), static_cast<size_t>(kRecordLength));  // the deleted slot as read
  EXPECT_EQ(seen[5 + 4 + 2], records[3]);                        // index 2, record 3 = old 4

  // A procedure that needs no record gets the same calls, the passes per index without
  // the records, and the same files; the copy still hands each record read.
  const auto index_file = files_->Contents("Arch.IX");
  const auto data_file = files_->Contents("Arch.DAT");
  MakeDataFile("Arch", records, {3});
  calls.clear();
  seen.clear();
  SetRebuildProgressProc(
      [&](int key, int32_t count, int32_t written, std::span<const uint8_t> r) {
        calls.push_back({key, count, written});
        seen.emplace_back(r.begin(), r.end());
        return true;
      },
      RebuildRecords::kNotNeeded);
  RebuildParticipants("Arch");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(seen.size(), expected.size());
  EXPECT_EQ(seen[1], records[1]);
  EXPECT_TRUE(seen[5 + 4 + 2].empty());
  EXPECT_TRUE(files_->Contents("Arch.IX") == index_file);
  EXPECT_TRUE(files_->Contents("Arch.DAT") == data_file);
}

TEST_F(RebuildTest, ProgressProcedureStopsTheRebuildAndTheNextOneRecovers) {
  const std::vector<Record> records = Participants(30);
  for (const std::array<int32_t, 2> stop : {std::array<int32_t, 2>{0, 1}, {0, 17}, {1, 30},
                                            {3, 12}, {5, 30}}) {
    SCOPED_TRACE(testing::Message() << "key " << stop[0] << " count " << stop[1]);
    MakeDataFile("Arch", records);
    SetRebuildProgressProc([stop](int key, int32_t count, int32_t, std::span<const uint8_t>) {
      return !(key == stop[0] && count == stop[1]);
    });
    RebuildParticipants("Arch");
    EXPECT_EQ(IsamError, 10460);
    // The new data file is left marked unclean.
    EXPECT_EQ(files_->Contents("Arch.DAT").at(20), 1);
    EXPECT_TRUE(OpenRefused());
    EXPECT_EQ(IsamError, 10010);

    SetRebuildProgressProc(nullptr);
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ExpectHolds("Arch", records);
  }
}

TEST_F(RebuildTest, BadArgumentsLeaveEveryFileAlone) {
  MakeDataFile("Arch", Participants(3));
  const std::vector<uint8_t> data = files_->Contents("Arch.DAT");
  const std::vector<uint8_t> index = files_->Contents("Arch.IX");
  std::array<KeyDefinition, 5> zero_length = kKeyDefinitions;
  zero_length[3].length = 0;
  std::array<KeyDefinition, 5> too_long = kKeyDefinitions;
  too_long[0].length = 31;
  struct Case {
    int32_t record_length;
    int16_t index_count;
    std::span<const KeyDefinition> definitions;
    bool with_key_builder;
    int16_t error;
  };
  // Each row spoils one argument and leaves the others valid. The row with 6 indexes passes only
  // five definitions, and the last row passes an empty key builder.
  const Case cases[] = {
      {65536, 5, kKeyDefinitions, true, 10412},
      {20, 5, kKeyDefinitions, true, 10020},
      {180, 101, kKeyDefinitions, true, 10050},
      {180, -1, kKeyDefinitions, true, 10050},
      {180, 5, zero_length, true, 10055},
      {180, 5, too_long, true, 10055},
      {180, 6, kKeyDefinitions, true, 10055},
      {180, 5, kKeyDefinitions, false, 10055},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    FileblockRebuild("Arch", c.record_length, c.index_count, c.definitions,
                     c.with_key_builder ? BuildKeyProc(ParticipantLikeKey) : BuildKeyProc());
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(files_->Contents("Arch.DAT"), data);
    EXPECT_EQ(files_->Contents("Arch.IX"), index);
    // No save file may appear, which shows that the arguments are refused before the data file is
    // set aside.
    EXPECT_FALSE(files_->Has("Arch.SAV"));
  }
}

TEST_F(RebuildTest, NotStartedStoreIs10455) {
  StopRecordStore();
  RebuildParticipants("Arch");
  EXPECT_EQ(IsamError, 10455);
  // Starts the store again so that the fixture's TearDown finds it running, as it was when the
  // test began.
  StartRecordStore(0, 10000, 0);
}

// The rename across devices fails; the data file is then copied to the save file.
class CrossDeviceFiles : public store::FileServices {
 public:
  // Only a reference to the inner services is kept, so they must outlive this object.
  explicit CrossDeviceFiles(store::FileServices& inner) : inner_(inner) {}
  store::Status Create(const std::string& n, std::unique_ptr<store::File>& out) override {
    return inner_.Create(n, out);
  }
  store::Status Open(const std::string& n, bool ro, std::unique_ptr<store::File>& out) override {
    return inner_.Open(n, ro, out);
  }
  store::Status Erase(const std::string& n) override { return inner_.Erase(n); }
  // Refuses a rename between the two pretended devices and passes every other one on. Arch.DAT to
  // other/Keep.SAV fails this way, while a rename within one device still works.
  store::Status Rename(const std::string& from, const std::string& to) override {
    if (Device(from) != Device(to)) return store::Status(store::kErrPathNotFound);
    return inner_.Rename(from, to);
  }
  store::Status Exists(const std::string& n, bool& exists) override {
    return inner_.Exists(n, exists);
  }

 private:
  static std::string Device(const std::string& name) {
    return name.rfind("other/", 0) == 0 ? "other" : "here";
  }
  store::FileServices& inner_;
};

TEST_F(RebuildTest, SavePartOnAnotherDeviceIsCopiedInPieces) {
  CrossDeviceFiles cross(*files_);
  store::SetFileServices(&cross);
  // Puts the fixture's file services back even when an assertion returns early. It is declared
  // after cross and so destroyed before it, which means the store never points at a destroyed
  // object.
  struct Restore {
    store::FaultFiles& files;
    ~Restore() { store::SetFileServices(&files); }
  } restore{*files_};
  const std::vector<Record> records = Participants(400);  // more than one copy piece
  MakeDataFile("Arch", records, {2});

  // A failed copy leaves the data file with its records, marked unclean before the
  // copy began (so that a save file is never found beside a clean data file), and no
  // save file, nor any part of one.
  std::vector<uint8_t> marked = files_->Contents("Arch.DAT");
  marked[20] = 1;
  files_->FailWrite(3, store::Fault::kIoError);  // the mark, the first piece, the second
  RebuildParticipants("Arch;;other/Keep");
  EXPECT_EQ(IsamError, 10140);
  EXPECT_EQ(files_->Contents("Arch.DAT"), marked);
  // Looks for the prefix and not for Keep.SAV alone, so a partial copy under a working name would
  // be found too.
  for (const std::string& file : files_->Names()) EXPECT_NE(file.rfind("other/", 0), 0u) << file;
  EXPECT_TRUE(OpenRefused());

  files_->ClearFaults();
  RebuildParticipants("Arch;;other/Keep");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ExpectHolds("Arch", LiveRecords(records, {2}));
  EXPECT_FALSE(files_->Has("other/Keep.SAV"));
}

TEST_F(RebuildTest, SaveNameFollowsTheSavePartUnlessItIsTheIndexPart) {
  const std::vector<Record> records = Participants(3);
  const std::tuple<const char*, const char*> cases[] = {
      {"Arch;Keys;Keep", "Keep.SAV"},
      {"Arch;Keys;Keys", "Arch.SAV"},
      {"Arch;Keys", "Arch.SAV"},
  };
  for (const auto& [name, save] : cases) {
    SCOPED_TRACE(name);
    MakeDataFile(name, records);
    SetRebuildProgressProc([&, save = std::string(save)](int key, int32_t, int32_t,
                                                       std::span<const uint8_t>) {
      if (key == 0) {
        EXPECT_TRUE(files_->Has(save));
      }
      return true;
    });
    RebuildParticipants(name);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    ExpectHolds(name, records);
    EXPECT_TRUE(files_->Has("Keys.IX"));
    EXPECT_FALSE(files_->Has(save));
  }
}

// An index file name at the length limit leaves no room for a working name: the index
// is built in place, and the UpdateFlag alone keeps a failed rebuild from being opened.
TEST_F(RebuildTest, IndexAtTheNameLengthLimitIsBuiltInPlace) {
  const std::string index_part(61, 'K');
  const std::string name = "Arch;" + index_part;
  const std::vector<Record> records = Participants(20);
  MakeDataFile(name, records, {4});
  SetRebuildProgressProc([&](int key, int32_t count, int32_t, std::span<const uint8_t>) {
    if (key == 1 && count == 1) {
      for (const std::string& file : files_->Names()) {
        EXPECT_EQ(file.find('~'), std::string::npos) << file;
      }
    }
    return !(key == 2 && count == 10);
  });
  RebuildParticipants(name);
  EXPECT_EQ(IsamError, 10460);
  EXPECT_TRUE(files_->Has(index_part + ".IX"));
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  EXPECT_EQ(IsamError, 10010);

  SetRebuildProgressProc(nullptr);
  RebuildParticipants(name);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ExpectHolds(name, LiveRecords(records, {4}));
}

// Works without the fixture, so it starts and stops the store itself and uses real files in a
// temporary directory.
TEST(RebuildOnDisk, RebuildsThroughTheOperatingSystemsFiles) {
  testing_support::TempDir dir;
  StartRecordStore(0, 10000, 0);
  const std::string name = dir.File("Arch");
  std::vector<Record> records = Participants(50);
  records.push_back(records[10]);  // a duplicate name, dropped
  MakeDataFile(name, records, {5});
  RebuildParticipants(name);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // Of 51 records, slot 5 was deleted beforehand and the last one is a duplicate, which leaves 49
  // live. The duplicate is also the one deleted slot of the rebuilt file.
  std::vector<Record> expected = LiveRecords(records, {5});
  expected.pop_back();
  ExpectHolds(name, expected, 1);
  EXPECT_FALSE(FileExists(dir.File("Arch.SAV")));
  EXPECT_FALSE(FileExists(dir.File("Arch~.IX")));
  EXPECT_TRUE(FileExists(dir.File("Arch.MSG")));
  StopRecordStore();
}

}  // namespace
