// Save-mode units: what a unit costs, what its calls see, how it ends (kept, given up,
// failed, nested, closed), and that the journal it leaves after a crash is one that any
// reader of the journal format replays to the state before the unit.
#include "store/internal/save_unit.h"

#include <gtest/gtest.h>

#include <functional>

#include "store/byte_order.h"
#include "store/internal/save_unit_test_support.h"
#include "testing/store_session.h"

namespace store::unit_test {
namespace {

constexpr char kJournal[] = "Arch.DIA";
constexpr char kData[] = "Arch.DAT";
constexpr char kIndex[] = "Arch.IX";

class SaveUnitTest : public testing_support::FileblockTest {
 protected:
  void SetUp() override {
    FileblockTest::SetUp();
    Create(kName, kRecordLength, kKeyDefinitions);
  }
  // Participants 0..n-1 added outside Save mode.
  void Fill(int n) {
    Open(false);
    for (int i = 0; i < n; ++i) ASSERT_EQ(RunUnit(fb_, {UnitKind::kAdd, static_cast<uint32_t>(i)}, state_), 0);
    Close();
  }
  size_t JournalSize() const { return files_->Contents(kJournal).size(); }
  // The whole fileblock, each participant whole (closes and reopens it).
  Participants Whole() {
    Close();
    Participants p = ReadParticipants(kName);
    Open(true);
    return p;
  }

  UnitState state_;
};

TEST_F(SaveUnitTest, AParticipantsChangeCommitsFourTimesWhateverItsCalls) {
  Fill(100);  // roots over leaves in every index
  Open(true);
  struct Case {
    const char* what;
    UnitOp op;
    uint64_t commits;
  };
  const Case cases[] = {
      {"add: a record and five keys", {UnitKind::kAdd, 500}, 4},
      {"change outside the keys: the rewrite alone", {UnitKind::kModify, 500, 32}, 1},
      {"change of the name and the total", {UnitKind::kModify, 500, 3}, 4},
      {"delete: five keys and the record", {UnitKind::kDelete, 500}, 4},
      {"add into the slot just freed", {UnitKind::kAdd, 501}, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    files_->ResetCounters();
    ASSERT_EQ(RunUnit(fb_, c.op, state_), 0);
    EXPECT_EQ(files_->commits(), c.commits);
    EXPECT_EQ(JournalSize(), 1u);
  }
  EXPECT_EQ(Whole().problem, "");
}

TEST_F(SaveUnitTest, ManyParticipantsInOneUnitCommitOnce) {
  Fill(10);
  Open(true);
  files_->ResetCounters();
  SaveUnitBegin(fb_);
  RecordRef ref = 0;
  for (uint32_t p = 100; p < 400; ++p) {
    ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, p}, state_, ref)) << IsamError;
  }
  EXPECT_EQ(files_->commits(), 0u) << "nothing reaches a file before the unit ends";
  EXPECT_FALSE(SaveUnitFull(fb_)) << "the default pool holds far more";
  SaveUnitEnd(fb_, true);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(files_->commits(), 4u);
  EXPECT_EQ(RecordCount(fb_), 310);
  EXPECT_EQ(Whole().problem, "");
}

// A failure in the middle undoes every call of the unit, those that went well included;
// the unit takes no more changes and reports the failure at its end; the next unit
// starts afresh. Expected outcomes (a key too long, an entry present) change nothing and
// leave the unit going.
TEST_F(SaveUnitTest, AFailedCallUndoesTheWholeUnitAndTheUnitRefusesMore) {
  Fill(70);
  const std::string before = Picture(kName);
  Open(true);
  SaveUnitBegin(fb_);
  RecordRef ref = 0;
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 200}, state_, ref));
  IndexInsert(fb_, 2, ref, "123456");
  EXPECT_EQ(IsamError, kErrKeyTooLong);
  IndexInsert(fb_, 1, ref + 1, KeyOf(ParticipantVersion(200, 0), 1));
  EXPECT_EQ(IsamError, kErrEntryPresent);
  EXPECT_EQ(RecordCount(fb_), 71) << "the unit goes on";
  files_->FailRead(1, Fault::kIoError);
  RecordRewrite(fb_, 5, ParticipantVersion(4, 2));  // reads the old record for an undo
  EXPECT_EQ(IsamError, kErrUnitUndone);
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kUndone);
  EXPECT_EQ(RecordCount(fb_), 70) << "the counts are as before the unit";
  EXPECT_EQ(KeyCount(fb_, 1), 70);
  RecordInsert(fb_, ref, ParticipantVersion(201, 0));
  EXPECT_EQ(IsamError, kErrUnitUndone);
  SaveUnitEnd(fb_, true);
  EXPECT_EQ(IsamError, kErrUnitUndone);
  EXPECT_EQ(JournalSize(), 1u);
  EXPECT_EQ(Picture(kName), before);

  // A unit whose own end fails: its journal's write is the first.
  SaveUnitBegin(fb_);
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 200}, state_, ref));
  files_->FailWrite(1, Fault::kDiskFull);
  SaveUnitEnd(fb_, true);
  EXPECT_EQ(IsamError, kErrUnitUndone);
  EXPECT_EQ(Picture(kName), before);
  EXPECT_EQ(RecordCount(fb_), 70);

  ASSERT_EQ(RunUnit(fb_, {UnitKind::kAdd, 200}, state_), 0) << "the next unit goes through";
  EXPECT_EQ(Whole().problem, "");
}

TEST_F(SaveUnitTest, GivingUpAUnitUndoesItAndAnInnerUnitGivesUpTheWhole) {
  Fill(70);
  const std::string before = Picture(kName);
  Open(true);
  RecordRef ref = 0;

  SaveUnitBegin(fb_);
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 300}, state_, ref));
  SaveUnitEnd(fb_, false);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(RecordCount(fb_), 70);
  EXPECT_EQ(Picture(kName), before);

  SaveUnitBegin(fb_);
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 301}, state_, ref));
  SaveUnitBegin(fb_);
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 302}, state_, ref));
  SaveUnitEnd(fb_, true);  // inner: nothing is written yet
  EXPECT_EQ(Picture(kName), before);
  SaveUnitBegin(fb_);
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 303}, state_, ref));
  SaveUnitEnd(fb_, false);  // inner, given up: the whole unit goes
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(RecordCount(fb_), 70);
  SaveUnitEnd(fb_, true);
  EXPECT_EQ(IsamError, kErrUnitUndone);
  EXPECT_EQ(Picture(kName), before);
  EXPECT_EQ(JournalSize(), 1u);
}

// The unit's own records read as its calls left them, before anything is on disk.
TEST_F(SaveUnitTest, RecordsReadInsideTheUnitAreAsItsCallsLeftThem) {
  Fill(5);
  Open(true);
  const std::vector<uint8_t> on_disk = files_->Contents(kData);
  SaveUnitBegin(fb_);
  RecordRef added = 0;
  RecordInsert(fb_, added, ParticipantVersion(50, 0));
  RecordRewrite(fb_, 2, ParticipantVersion(1, 3));
  RecordRemove(fb_, 4);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(files_->Contents(kData), on_disk);
  std::vector<uint8_t> record(kRecordLength);
  RecordRead(fb_, added, record);
  EXPECT_EQ(record, ParticipantVersion(50, 0));
  RecordRead(fb_, 2, record);
  EXPECT_EQ(record, ParticipantVersion(1, 3));
  RecordRead(fb_, 4, record);
  EXPECT_EQ(GetI32(record.data()), -1) << "deleted: its DeletedLink ends the chain";
  SaveUnitEnd(fb_, false);
  RecordRead(fb_, 2, record);
  EXPECT_EQ(record, ParticipantVersion(1, 0));
  EXPECT_EQ(files_->Contents(kData), on_disk);
}

// The undo of a removal gives the record back by its DeletedLink alone, so a unit must
// not write another record over the slot it freed.
TEST_F(SaveUnitTest, AnAddAfterADeleteInOneUnitAppendsAndBothAreUndone) {
  Fill(5);
  const std::string before = Picture(kName);
  Open(true);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "given up");
    SaveUnitBegin(fb_);
    RecordRemove(fb_, 3);
    RecordRef ref = 0;
    RecordInsert(fb_, ref, ParticipantVersion(60, 0));
    EXPECT_EQ(ref, 6);
    SaveUnitEnd(fb_, keep);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    if (!keep) {
      EXPECT_EQ(Picture(kName), before);
    }
  }
  EXPECT_EQ(DeletedRecordCount(fb_), 1);
  RecordRef ref = 0;
  RecordInsert(fb_, ref, ParticipantVersion(61, 0));
  EXPECT_EQ(ref, 3) << "outside the unit the freed slot is reused";
}

// A record the unit adds into a deleted slot and deletes again: undone, or cut off by a
// crash, the slot is back on the deleted chain with its old link, not made to look live.
TEST_F(SaveUnitTest, ARecordAddedAndDeletedInOneUnitLeavesTheDeletedChainAsItWas) {
  Fill(6);
  Open(true);
  ASSERT_EQ(RunUnit(fb_, {UnitKind::kDelete, 1}, state_), 0);  // record 2
  ASSERT_EQ(RunUnit(fb_, {UnitKind::kDelete, 4}, state_), 0);  // record 5, the chain's head
  Close();
  const std::string before = Picture(kName);
  const auto snapshot = Snapshot();
  auto run = [&](bool keep) {
    SaveUnitBegin(fb_);
    RecordRef ref = 0;
    RecordInsert(fb_, ref, ParticipantVersion(70, 0));  // takes slot 5 from the chain
    EXPECT_EQ(ref, 5);
    RecordRemove(fb_, ref);
    RecordInsert(fb_, ref, ParticipantVersion(71, 0));  // appends: 5 is the unit's own
    EXPECT_EQ(ref, 7);
    SaveUnitEnd(fb_, keep);
  };
  Open(true);
  run(false);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  Close();
  EXPECT_EQ(Picture(kName), before);
  EXPECT_TRUE(VerifyFileblock(kName).clean());

  Open(true);
  files_->ResetCounters();
  run(true);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const int writes = static_cast<int>(files_->writes());
  Close();
  for (int k = 1; k <= writes; ++k) {
    SCOPED_TRACE("cut after write " + N(k));
    Restore(snapshot);
    Open(true);
    files_->CutPowerAfterWrites(k);
    run(true);
    Reboot();
    Open(true);
    Close();
    EXPECT_TRUE(VerifyFileblock(kName).clean());
    EXPECT_EQ(ReadParticipants(kName).problem, "");
  }
}

TEST_F(SaveUnitTest, ClosingWithAUnitOpenUndoesIt) {
  Fill(70);
  const std::string before = Picture(kName);
  Open(true);
  SaveUnitBegin(fb_);
  RecordRef ref = 0;
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 400}, state_, ref));
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kDelete, 3}, state_, ref));
  Close();
  EXPECT_EQ(Picture(kName), before);
  EXPECT_EQ(JournalSize(), 1u);
}

TEST_F(SaveUnitTest, AUnitIsFullWhenItsBeforeImagesFillAQuarterOfThePool) {
  Fill(300);
  StopRecordStore();
  StartRecordStore(0, kSmallPool, 0);  // 8 buffers: full at two pages
  Open(true);
  SaveUnitBegin(fb_);
  EXPECT_FALSE(SaveUnitFull(fb_));
  RecordRef ref = 0;
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 900}, state_, ref));
  EXPECT_TRUE(SaveUnitFull(fb_));
  SaveUnitEnd(fb_, true);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(SaveUnitFull(fb_)) << "no unit open";
  EXPECT_EQ(Whole().problem, "");
}

// Outside Save mode there is no journal to undo from: a unit is no unit.
TEST_F(SaveUnitTest, OutsideSaveModeUnitsChangeNothing) {
  Open(false);
  SaveUnitBegin(fb_);
  RecordRef ref = 0;
  ASSERT_TRUE(RunUnitCalls(fb_, {UnitKind::kAdd, 1}, state_, ref));
  EXPECT_EQ(files_->Contents(kData)[20], 1) << "UpdateFlag at the first change, as always";
  SaveUnitEnd(fb_, false);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(RecordCount(fb_), 1) << "nothing undone";
  EXPECT_FALSE(files_->Has(kJournal));
}

// One unit of many participants: deletes that merge pages onto the free chains, then
// adds that split and take those pages back (their DeletedLinks held by the unit, never
// written), through an 8-buffer pool. Cut after every write of it, in both reboot modes,
// the reopened fileblock is as before the unit or as after it.
TEST_F(SaveUnitTest, AUnitThatFreesPagesAndTakesThemBackIsWholeAfterACutAnywhere) {
  Fill(200);
  StopRecordStore();
  StartRecordStore(0, kSmallPool, 0);
  const auto snapshot = Snapshot();
  const std::string before = Picture(kName);
  auto run = [&](UnitState& state) {
    SaveUnitBegin(fb_);
    RecordRef ref = 0;
    bool ok = true;
    for (uint32_t p = 20; ok && p < 80; ++p) ok = RunUnitCalls(fb_, {UnitKind::kDelete, p}, state, ref);
    for (uint32_t p = 1000; ok && p < 1080; ++p) ok = RunUnitCalls(fb_, {UnitKind::kAdd, p}, state, ref);
    SaveUnitEnd(fb_, ok);
    return ok && IsamSuccess;
  };
  Open(true);
  const StoreDescriptor index_before = fb_->descriptors[1];
  files_->ResetCounters();
  UnitState state = state_;
  ASSERT_TRUE(run(state)) << IsamError;
  const uint64_t writes = files_->writes();
  EXPECT_LT(fb_->descriptors[1].free_count, index_before.free_count + 2) << "freed pages taken back";
  Close();
  const std::string after = Picture(kName);
  ASSERT_EQ(ReadParticipants(kName).problem, "");
  ASSERT_TRUE(VerifyFileblock(kName).clean());

  int failures = 0;
  for (uint64_t k = 1; k <= writes; ++k) {
    for (const RebootMode mode : {RebootMode::kDropUnsynced, RebootMode::kKeepSomeUnsynced}) {
      Restore(snapshot);
      StopRecordStore();
      StartRecordStore(0, kSmallPool, 0);
      Open(true);
      files_->CutPowerAfterWrites(static_cast<int>(k));
      state = state_;
      run(state);
      FileblockClose(fb_);
      StopRecordStore();
      files_->Reboot(mode, static_cast<uint32_t>(k));
      StartRecordStore(0, kSmallPool, 0);
      Open(true);
      Close();
      const std::string now = Picture(kName);
      if ((now != before && now != after) || !VerifyFileblock(kName).clean()) {
        if (++failures <= 3) ADD_FAILURE() << "cut after write " << k << " of " << writes;
      }
    }
  }
  EXPECT_EQ(failures, 0);
}

// A journal read and applied with nothing but the format's own rules, as another
// program would: records from offset 1; a page record (type 1..62) puts the page back; a
// header record (1000) writes its link into the slot its image's FirstFree names unless
// the link is -2, then the header; 2000, the end of the file or a record cut short ends.
class FormatReplayer {
 public:
  explicit FormatReplayer(FaultFiles& files) : files_(files) {}

  std::string Replay() {
    std::vector<uint8_t> dat = files_.Contents(kData), ix = files_.Contents(kIndex);
    const std::vector<uint8_t> dia = files_.Contents(kJournal);
    const int32_t record_length = GetI32(dat.data() + 12);
    const int indexes = dat[16];
    std::vector<uint32_t> offset(indexes + 1), key_length(indexes + 1);
    uint32_t slot_size = 0;
    for (int k = 1; k <= indexes; ++k) {
      offset[k] = slot_size;
      const uint32_t page_size = GetU32(ix.data() + slot_size + 12);
      key_length[k] = (page_size - 564) / 62;
      slot_size += page_size;
    }
    auto put = [](std::vector<uint8_t>& file, uint64_t at, const uint8_t* bytes, size_t n) {
      if (file.size() < at + n) file.resize(at + n, 0);
      std::copy_n(bytes, n, file.begin() + static_cast<std::ptrdiff_t>(at));
    };
    size_t at = 1;
    while (at + 2 <= dia.size()) {
      const uint16_t type = GetU16(dia.data() + at);
      if (type >= 1 && type <= 62) {
        const int k = GetU16(dia.data() + at + 2);
        if (k < 1 || k > indexes) return "page record of index " + std::to_string(k);
        const size_t items = type * (key_length[k] + 9);
        if (at + 14 + items > dia.size()) break;
        const int32_t page = GetI32(dia.data() + at + 6 + items);
        uint8_t head[6];
        PutU16(head, type);
        std::copy_n(dia.data() + at + 10 + items, 4, head + 2);  // the left child
        const uint64_t where = static_cast<uint64_t>(page) * slot_size + offset[k];
        put(ix, where, head, 6);
        put(ix, where + 6, dia.data() + at + 6, items);
        at += 14 + items;
      } else if (type == 1000) {
        if (at + 34 > dia.size()) break;
        const int k = GetU16(dia.data() + at + 2);
        const uint8_t* image = dia.data() + at + 4;
        const int32_t link = GetI32(dia.data() + at + 30);
        std::vector<uint8_t>& file = k == 0 ? dat : ix;
        if (link != -2) {
          uint8_t bytes[4];
          PutI32(bytes, link);
          const int32_t slot = GetI32(image);
          put(file, k == 0 ? static_cast<uint64_t>(slot) * record_length
                           : static_cast<uint64_t>(slot) * slot_size + offset[k],
              bytes, 4);
        }
        if (k == 0) {
          uint8_t header[21];
          std::copy_n(image, 20, header);
          header[20] = 0;
          put(file, 0, header, 21);
        } else {
          uint8_t header[26];
          std::copy_n(image, 26, header);
          header[21] = 0;
          put(file, offset[k], header, 26);
        }
        at += 34;
      } else if (type == 2000) {
        break;
      } else {
        return "record type " + std::to_string(type);
      }
    }
    files_.SetContents(kData, dat);
    files_.SetContents(kIndex, ix);
    files_.SetContents(kJournal, {dia.empty() ? uint8_t{0} : dia[0]});
    return "";
  }

 private:
  FaultFiles& files_;
};

// The picture without the record at ref: a rewrite's old bytes are the one thing the
// journal cannot give back.
std::string WithoutRecord(const std::string& picture, RecordRef ref) {
  const std::string mark = "\n record " + N(ref) + " ";
  const size_t at = picture.find(mark);
  if (at == std::string::npos) return picture;
  return picture.substr(0, at) + picture.substr(picture.find('\n', at + 1));
}

// Every unit of a workload that splits, merges, borrows, reuses pages and slots: cut
// after its last write (everything written, the journal not yet emptied), replayed by
// the format's rules alone, the files are as before the unit.
TEST(SaveUnitJournal, AnyReaderOfTheFormatReplaysAUnitToTheStateBeforeIt) {
  const UnitReference r =
      RunUnitReferenceInMemory(MakeUnitWorkload({{150, 30, 110}, {60, 10, 20}}), 30, kSmallPool);
  ASSERT_EQ(r.error, "");
  size_t replayed = 0;
  for (size_t j = 0; j < r.units.size(); ++j) {
    if (r.commits_to[j] - r.commits_from[j] <= 1) continue;  // a rewrite alone: no journal
    SCOPED_TRACE("unit " + N(static_cast<int64_t>(j)));
    ScopedFaultFiles files;
    const size_t s = r.snapshot_of[j];
    Fileblock* fb = save_test::OpenAtSnapshot(*files, r.snapshots[s], kSmallPool);
    ASSERT_NE(fb, nullptr);
    UnitState state = r.states[s];
    for (size_t i = r.snapshots[s].call; i < j; ++i) ASSERT_EQ(RunUnit(fb, r.units[i], state), 0);
    const std::string before = Picture(kName);
    const RecordRef ref = r.units[j].kind == UnitKind::kAdd ? 0 : state.refs.at(r.units[j].participant);
    files->CutPowerAfterWrites(static_cast<int>(r.writes_to[j] - 1 - files->writes()));
    RunUnit(fb, r.units[j], state);
    ASSERT_TRUE(files->PowerIsCut());
    FileblockClose(fb);
    StopRecordStore();
    files->Reboot(RebootMode::kDropUnsynced);
    ASSERT_GT(files->Contents(kJournal).size(), 1u);
    ASSERT_NE(Picture(kName), before) << "the unit's changes are on the disk";
    ASSERT_EQ(FormatReplayer(*files).Replay(), "");
    if (r.units[j].kind == UnitKind::kModify) {
      EXPECT_EQ(WithoutRecord(Picture(kName), ref), WithoutRecord(before, ref));
    } else {
      EXPECT_EQ(Picture(kName), before);
    }
    ++replayed;
  }
  EXPECT_GT(replayed, r.units.size() * 9 / 10) << "units with a journal";
}

// A rewrite cut off between its record's commit and the emptied journal: the open that
// replays the journal finds the record's old keys under its new bytes and finishes the
// change, so the participant stands whole in its new form with no rebuild asked for.
// Where the change cannot be finished (the record damaged since, a write of the
// finishing failing) the open refuses the fileblock, the verifier names the cause, and
// the rebuild holds the change.
TEST_F(SaveUnitTest, AChangeCutOffInItsLastCommitIsFinishedByTheNextOpen) {
  struct Case {
    const char* what;
    bool damage_record;   // its DeletedLink made other than 0 before the reopen
    bool fail_finishing;  // the last write of the finishing unit fails
  };
  const Case cases[] = {{"finished", false, false},
                        {"a record that is no longer live", true, false},
                        {"a write of the finishing that fails", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Create(kName, kRecordLength, kKeyDefinitions);
    state_ = UnitState{};
    Fill(80);
    auto snapshot = Snapshot();
    const UnitOp change{UnitKind::kModify, 7, 3};  // name and total
    Open(true);
    files_->ResetCounters();
    UnitState state = state_;
    ASSERT_EQ(RunUnit(fb_, change, state), 0);
    const int writes = static_cast<int>(files_->writes());
    const std::vector<std::vector<uint8_t>> changed = Contents(Whole());
    Close();
    Restore(snapshot);

    SetReplayKeyCheck(KeyBuilder());
    Open(true);
    // Every write done, the record's commit too; the emptied journal is not committed.
    files_->CutPowerAfterWrites(writes);
    state = state_;
    RunUnit(fb_, change, state);
    Reboot();
    ASSERT_GT(JournalSize(), 1u);
    if (c.damage_record) {
      std::vector<uint8_t> data = files_->Contents(kData);
      for (int32_t ref = 1; ref * kRecordLength < static_cast<int64_t>(data.size()); ++ref) {
        data[static_cast<size_t>(ref) * kRecordLength] = 0x55;  // whichever the change is, it is hit
      }
      files_->SetContents(kData, data);
    }
    uint64_t reopen_writes = 0;
    if (c.fail_finishing) {
      // The writes of a reopen that finishes: the last is the journal's emptying, the one
      // before it the last of the finishing unit.
      const auto crashed = Snapshot();
      files_->ResetCounters();
      FileblockOpen(fb_, kName, false, false, true, false);
      ASSERT_TRUE(IsamSuccess) << IsamError;
      reopen_writes = files_->writes();
      Close();
      Restore(crashed);
      files_->FailWrite(static_cast<int>(reopen_writes) - 1, Fault::kIoError);
    }
    FileblockOpen(fb_, kName, false, false, true, false);
    const int16_t opened = IsamError;
    files_->ClearFaults();
    if (!c.damage_record && !c.fail_finishing) {
      ASSERT_EQ(opened, 0);
      EXPECT_EQ(JournalSize(), 1u) << "the journal is emptied once the change is finished";
      EXPECT_EQ(files_->Contents(kData)[20], 0) << "UpdateFlag";
      Close();
      EXPECT_TRUE(VerifyFileblock(kName).clean());
      Participants now = ReadParticipants(kName);
      EXPECT_EQ(now.problem, "");
      EXPECT_EQ(Contents(now), changed) << "the participant in its new form";
      SetReplayKeyCheck(nullptr);
      continue;
    }
    for (int open = 1; open <= 2; ++open) {
      SCOPED_TRACE("open " + N(open));
      if (open == 2) FileblockOpen(fb_, kName, false, false, true, false);
      EXPECT_EQ(open == 1 ? opened : IsamError, kErrNotClosed);
      EXPECT_EQ(fb_, nullptr);
      EXPECT_EQ(files_->Contents(kData)[20], 1) << "UpdateFlag";
    }
    const VerifyReport report = VerifyFileblock(kName);
    ASSERT_FALSE(report.findings.empty());
    EXPECT_NE(report.findings[0].find("a change cut off in Save mode could not be finished"), std::string::npos)
        << report.findings[0];
    if (c.damage_record) {
      SetReplayKeyCheck(nullptr);
      continue;  // the damage is what a rebuild would drop
    }
    FileblockRebuild(kName, kRecordLength, kKeys, kKeyDefinitions, KeyBuilder());
    ASSERT_TRUE(IsamSuccess) << IsamError;
    SetReplayKeyCheck(nullptr);
    Participants rebuilt = ReadParticipants(kName);
    EXPECT_EQ(rebuilt.problem, "");
    EXPECT_EQ(Contents(rebuilt), changed);
  }
}

// Two fileblocks with units open at once: the commit of one journal does not release the
// pages of the other, whose journal is not yet on the device.
TEST(SaveUnitPool, CommittingOneFileblocksJournalLeavesTheOthersPagesWaiting) {
  ScopedFaultFiles files;
  StartRecordStore(0, kSmallPool, 0);
  for (const char* name : {"A", "B"}) FileblockCreate(name, kRecordLength, kKeys, kKeyDefinitions);
  Fileblock* a = nullptr;
  Fileblock* b = nullptr;
  FileblockOpen(a, "A", false, false, true, false);
  FileblockOpen(b, "B", false, false, true, false);
  ASSERT_TRUE(IsamSuccess);
  UnitState sa, sb;
  for (uint32_t p = 0; p < 70; ++p) {
    ASSERT_EQ(RunUnit(a, {UnitKind::kAdd, p}, sa), 0);
    ASSERT_EQ(RunUnit(b, {UnitKind::kAdd, p}, sb), 0);
  }
  const std::string b_before = Picture("B");
  SaveUnitBegin(b);
  RecordRef ref = 0;
  ASSERT_TRUE(RunUnitCalls(b, {UnitKind::kAdd, 500}, sb, ref));  // B's pages changed, journaled
  // A's journal committed while B's last journaled pages are still in the buffers.
  SaveUnitBegin(a);
  RecordInsert(a, ref, ParticipantVersion(501, 0));
  SaveUnitEnd(a, true);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  // More of A through the 8 buffers: B's changed pages are evicted and written.
  for (uint32_t p = 502; p < 505; ++p) ASSERT_EQ(RunUnit(a, {UnitKind::kAdd, p}, sa), 0);
  // The machine stops; the disk had taken every write issued so far.
  save_test::MakeDurable(*files);
  files->CutPowerAfterWrites(0);
  FileblockClose(a);
  FileblockClose(b);
  StopRecordStore();
  files->Reboot(RebootMode::kDropUnsynced);
  StartRecordStore(0, kSmallPool, 0);
  FileblockOpen(b, "B", false, false, true, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  FileblockClose(b);
  StopRecordStore();
  EXPECT_EQ(Picture("B"), b_before);
  EXPECT_TRUE(VerifyFileblock("B").clean());
}

}  // namespace
}  // namespace store::unit_test
