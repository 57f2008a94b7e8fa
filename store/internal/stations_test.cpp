// Stations in one process over the in-memory files: each shared handle is a station of
// its own (its station file is another holder of the locks), so a test can put their
// steps in any order, kill one at any write and watch what the others see.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/isam.h"
#include "store/verifier.h"
#include "store/internal/engine.h"
#include "store/internal/fileblock.h"
#include "store/internal/page_pool.h"
#include "store/internal/station_file.h"
#include "store/internal/stations.h"

namespace store {
namespace {

constexpr int kRecordLength = 40;
constexpr std::array<KeyDefinition, 2> kKeys = {KeyDefinition{8, false}, KeyDefinition{5, true}};
// (Index 2 is 5 long: a rebuild stores it as the participants' total, turned round in 5.)

// A record whose bytes tell its keys: name at 4..11, group at 12..15.
std::vector<uint8_t> Record(const std::string& name, const std::string& group) {
  std::vector<uint8_t> r(kRecordLength, 0);
  std::memcpy(&r[4], name.data(), std::min<size_t>(8, name.size()));
  std::memcpy(&r[12], group.data(), std::min<size_t>(4, group.size()));
  return r;
}
std::string NameOf(const std::vector<uint8_t>& r) {
  return std::string(reinterpret_cast<const char*>(&r[4]), strnlen(reinterpret_cast<const char*>(&r[4]), 8));
}
std::string GroupOf(const std::vector<uint8_t>& r) {
  return std::string(reinterpret_cast<const char*>(&r[12]), strnlen(reinterpret_cast<const char*>(&r[12]), 4));
}

// The keys of a record as the tests store them, for the rebuilds: its name, its group.
std::string KeysOf(std::span<const uint8_t> rec, int k) {
  const std::vector<uint8_t> r(rec.begin(), rec.end());
  return k == 1 ? NameOf(r) : GroupOf(r);
}

class StationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartRecordStore(1, 10000, 0);
    ASSERT_TRUE(IsamSuccess);
    FileblockCreate("Arch", kRecordLength, 2, kKeys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  void TearDown() override { StopRecordStore(); }

  // A new start on empty files: the machine rebooted, every file gone, the fileblock made
  // again.
  void StartAfresh() {
    StopRecordStore();
    files_->Reboot();
    for (const std::string& name : files_->Names()) (void)Files().Erase(name);
    StartRecordStore(1, 10000, 0);
    FileblockCreate("Arch", kRecordLength, 2, kKeys);
  }

  Fileblock* OpenStation(bool save_mode = true, bool read_only = false) {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", read_only, false, save_mode, true);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    return fb;
  }
  // The station's process dies: its handle goes without a close, its locks with it.
  void Kill(Fileblock*& fb) {
    std::unique_ptr<Fileblock> dead = ReleaseOpenFileblock(fb);
    DiscardPages(*dead);
    dead.reset();
    fb = nullptr;
  }

  // One participant's change: the record and its two keys, as one unit.
  bool Add(Fileblock* fb, const std::string& name, const std::string& group, RecordRef& ref) {
    const auto r = Record(name, group);
    SaveUnitBegin(fb);
    if (!IsamSuccess) return false;
    RecordInsert(fb, ref, r);
    if (IsamSuccess) IndexInsert(fb, 1, ref, name);
    if (IsamSuccess) IndexInsert(fb, 2, ref, group);
    const bool ok = IsamSuccess;
    SaveUnitEnd(fb, ok);
    return ok && IsamSuccess;
  }
  bool Remove(Fileblock* fb, RecordRef ref) {
    std::vector<uint8_t> r(kRecordLength);
    SaveUnitBegin(fb);
    if (!IsamSuccess) return false;
    RecordRead(fb, ref, r);
    if (IsamSuccess) IndexRemove(fb, 1, ref, NameOf(r));
    if (IsamSuccess) IndexRemove(fb, 2, ref, GroupOf(r));
    if (IsamSuccess) RecordRemove(fb, ref);
    const bool ok = IsamSuccess;
    SaveUnitEnd(fb, ok);
    return ok && IsamSuccess;
  }
  // Every name of index 1 as the station sees it, walked under its read lock.
  std::map<std::string, RecordRef> Names(Fileblock* fb) {
    std::map<std::string, RecordRef> out;
    FileblockReadLock(fb);
    EXPECT_TRUE(IsamSuccess) << IsamError;
    RecordRef ref = 0;
    std::string key;
    IndexResetPosition(fb, 1);
    for (IndexNext(fb, 1, ref, key); IsamSuccess; IndexNext(fb, 1, ref, key)) out[key] = ref;
    FileblockUnlock(fb);
    return out;
  }

  ScopedFaultFiles files_;
};

TEST_F(StationsTest, StationsGetTheLowestFreeNumbersAndTheMarkOfSharing) {
  Fileblock* a = OpenStation();
  Fileblock* b = OpenStation();
  EXPECT_EQ(a->shared->number, 1);
  EXPECT_EQ(b->shared->number, 2);
  EXPECT_EQ(Station, 1);
  EXPECT_TRUE(NetworkInUse());
  EXPECT_TRUE(FileblockShared(a));
  EXPECT_FALSE(FileblockLocked(a));
  FileblockClose(a);
  EXPECT_EQ(Station, 2);
  Fileblock* c = OpenStation();
  EXPECT_EQ(c->shared->number, 1);
  Kill(b);
  Fileblock* d = OpenStation();
  EXPECT_EQ(d->shared->number, 2) << "a dead station's number comes free";
  Fileblock* reader = OpenStation(false, true);
  EXPECT_EQ(reader->shared->number, 0) << "a read-only handle takes no number";
  EXPECT_TRUE(files_->Has("Arch.LCK"));
}

TEST_F(StationsTest, AChangeAtOneStationIsWhatTheNextLockOfAnotherSees) {
  for (bool save_mode : {true, false}) {
    SCOPED_TRACE(save_mode ? "Save mode" : "Normal");
    Fileblock* a = OpenStation(save_mode);
    Fileblock* b = OpenStation(save_mode);
    EXPECT_TRUE(Names(b).empty());  // b caches the empty root
    RecordRef ref = 0;
    ASSERT_TRUE(Add(a, save_mode ? "SAVED" : "NORMAL", "G1", ref));
    // b learns of it without a lock of its own, and the change is whole on the files.
    EXPECT_TRUE(IndexChangedElsewhere(b, 1));
    EXPECT_TRUE(IndexChangedElsewhere(b, 2));
    EXPECT_FALSE(IndexChangedElsewhere(a, 1)) << "a station's own change is not elsewhere";
    EXPECT_TRUE(VerifyFileblock("Arch").clean());
    const auto names = Names(b);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names.begin()->second, ref);
    EXPECT_FALSE(IndexChangedElsewhere(b, 1));
    EXPECT_EQ(RecordCount(b), 1);
    EXPECT_EQ(KeyCount(b, 2), 1);
    // b removes it; a, which has cached the pages of its own add, sees it gone.
    ASSERT_TRUE(Remove(b, ref));
    EXPECT_TRUE(Names(a).empty());
    EXPECT_EQ(RecordCount(a), 0);
    EXPECT_EQ(DeletedRecordCount(a), 1);
    FileblockClose(a);
    FileblockClose(b);
    ASSERT_TRUE(IsamSuccess);
    EXPECT_TRUE(VerifyFileblock("Arch").clean());
  }
}

TEST_F(StationsTest, AHeldWriteLockKeepsTheOthersOutWithTheirOwnNumbers) {
  Fileblock* a = OpenStation();
  Fileblock* b = OpenStation();
  RecordRef ref = 0;
  ASSERT_TRUE(Add(a, "FIRST", "G", ref));
  ASSERT_TRUE(AcquireLock(*a, HeldLock::kWrite, kWritePatienceMicros, kErrLockedElsewhere).ok());
  EXPECT_TRUE(FileblockLocked(a));
  struct Case {
    const char* what;
    std::function<void()> call;
    int16_t error;
  };
  std::vector<uint8_t> r(kRecordLength);
  RecordRef found = 0;
  const Case cases[] = {
      {"a change", [&] { RecordInsert(b, found, Record("X", "Y")); }, kErrLockedElsewhere},
      {"a unit", [&] { SaveUnitBegin(b); }, kErrLockedElsewhere},
      {"a read", [&] { RecordRead(b, ref, r); }, kErrRecordLocked},
      {"an index step", [&] { IndexFind(b, 1, found, "FIRST"); }, kErrRecordLocked},
      {"the read lock", [&] { FileblockReadLock(b); }, kErrReadLockRefused},
  };
  for (const Case& c : cases) {
    const uint64_t before = files_->NowMicros();
    c.call();
    EXPECT_EQ(IsamError, c.error) << c.what;
    EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kTryAgain) << c.what;
    EXPECT_GT(files_->NowMicros() - before, 0u) << c.what << " was tried again for a while";
  }
  EXPECT_FALSE(FileblockReadLocked(b));
  ASSERT_TRUE(ReleaseLock(*a, HeldLock::kWrite).ok());
  RecordRead(b, ref, r);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(NameOf(r), "FIRST");
  // Readers share: two read locks at once, and the writer waits for both.
  FileblockReadLock(a);
  FileblockReadLock(b);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_TRUE(FileblockReadLocked(a) && FileblockReadLocked(b));
  RecordInsert(a, found, Record("Z", "Z"));
  EXPECT_EQ(IsamError, kErrLockedElsewhere) << "a reader's change waits for the other reader";
  FileblockUnlock(b);
  FileblockUnlock(a);
  EXPECT_FALSE(FileblockReadLocked(a));
}

TEST_F(StationsTest, ASingleUserProgramAndStationsNeverShareTheFiles) {
  // What a single-user program holds (participant/club_lock.cpp): the mode exclusive.
  std::unique_ptr<File> single;
  bool created = false;
  ASSERT_TRUE(Files().OpenOrCreateNoFollow("Arch.LCK", false, single, created).ok());
  ASSERT_TRUE(single->Lock(kModeLockByte, 1, LockKind::kExclusive).ok());
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Arch", false, false, true, true);
  EXPECT_EQ(IsamError, kErrOtherMode);
  EXPECT_EQ(fb, nullptr);
  single.reset();
  fb = OpenStation();
  ASSERT_TRUE(Files().Open("Arch.LCK", false, single).ok());
  EXPECT_EQ(single->Lock(kModeLockByte, 1, LockKind::kExclusive).code(), kErrLockedElsewhere);
}

// Two stations that both found no files and both chose to create them: the second
// create, under the write lock, finds the first's files and leaves them.
TEST_F(StationsTest, TheSecondOfTwoCreatesLeavesTheFirstsFiles) {
  for (const std::string& name : files_->Names()) (void)Files().Erase(name);
  bool made = false;
  FileblockCreateNew("Arch", kRecordLength, 2, kKeys, made);
  ASSERT_TRUE(IsamSuccess && made) << IsamError;
  Fileblock* a = OpenStation();
  RecordRef ref = 0;
  ASSERT_TRUE(Add(a, "FIRST", "G", ref));
  FileblockCreateNew("Arch", kRecordLength, 2, kKeys, made);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(made);
  EXPECT_FALSE(IndexChangedElsewhere(a, 1)) << "nothing replaced: no station opens its files again";
  EXPECT_EQ(Names(a).count("FIRST"), 1u);
  Fileblock* b = OpenStation();
  EXPECT_EQ(Names(b).count("FIRST"), 1u) << "and no writer mark left behind";
  FileblockClose(a);
  FileblockClose(b);

  // A save file (a rebuild cut off) is a fileblock there too.
  ASSERT_TRUE(Files().Rename("Arch.DAT", "Arch.SAV").ok());
  FileblockCreateNew("Arch", kRecordLength, 2, kKeys, made);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(made);
  EXPECT_FALSE(files_->Has("Arch.DAT"));
}

TEST_F(StationsTest, ARebuildElsewhereIsFoundAndTheNewFilesOpened) {
  Fileblock* a = OpenStation(false);
  RecordRef ref = 0;
  ASSERT_TRUE(Add(a, "KEPT", "G", ref));
  ASSERT_TRUE(Add(a, "ALSO", "G", ref));
  EXPECT_EQ(Names(a).size(), 2u);
  // Another station rebuilds (this process's handle holds no lock meanwhile).
  FileblockRebuild("Arch", kRecordLength, 2, kKeys, KeysOf);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_TRUE(IndexChangedElsewhere(a, 1));
  const auto names = Names(a);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(names.count("KEPT"), 1u);
  ASSERT_TRUE(Add(a, "AFTER", "G", ref));
  FileblockClose(a);
  EXPECT_TRUE(VerifyFileblock("Arch").clean());
}

TEST_F(StationsTest, AStationStoppedAtAnyWriteOfAChangeInSaveModeCostsTheOthersNothing) {
  // Station a dies at every write of one participant's add in turn; b and c go on.
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE("killed after write " + std::to_string(cut));
    StartAfresh();
    Fileblock* a = OpenStation();
    Fileblock* b = OpenStation();
    Fileblock* c = OpenStation(false);
    RecordRef ref = 0;
    ASSERT_TRUE(Add(b, "BEFORE", "B", ref));
    files_->KillAfterWrites(cut);
    Add(a, "VICTIM", "A", ref);
    const bool died = files_->Killed();
    files_->Revive();
    Kill(a);
    // The next lock of another station repairs first; b's earlier work is all there.
    ASSERT_TRUE(Add(c, "AFTER", "C", ref)) << IsamError;
    const auto names = Names(b);
    EXPECT_EQ(names.count("BEFORE"), 1u);
    EXPECT_EQ(names.count("AFTER"), 1u);
    EXPECT_EQ(names.count("VICTIM"), died ? names.count("VICTIM") : 1u);
    EXPECT_EQ(RecordCount(b), static_cast<int32_t>(names.size())) << "whole or absent";
    EXPECT_EQ(KeyCount(b, 2), static_cast<int32_t>(names.size()));
    FileblockClose(b);
    FileblockClose(c);
    const VerifyReport report = VerifyFileblock("Arch");
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "" : report.findings.front());
    if (!died) break;
  }
}

// Orderings real processes rarely meet: the station that repairs a dead writer dies in
// the middle of its repair, at each of its writes in turn, and a third one repairs
// after both. The first death is one that leaves its unit in the journal (the earliest
// cut after which the journal holds records).
TEST_F(StationsTest, AStationDyingInItsRepairOfAnotherIsRepairedByTheNext) {
  // Station a dies at write `cut` of an add; true when it left records in the journal.
  const auto first_death = [&](int cut, Fileblock*& a, Fileblock*& b) {
    a = OpenStation();
    b = OpenStation();
    RecordRef ref = 0;
    EXPECT_TRUE(Add(b, "BEFORE", "B", ref));
    files_->KillAfterWrites(cut);
    Add(a, "VICTIM", "A", ref);
    files_->Revive();
    Kill(a);
    return files_->Has("Arch.DIA") && files_->Contents("Arch.DIA").size() > 1;
  };
  int cut = 1;
  for (;; ++cut) {
    StartAfresh();
    Fileblock *a = nullptr, *b = nullptr;
    const bool journaled = first_death(cut, a, b);
    FileblockClose(b);
    if (journaled) break;
    ASSERT_LT(cut, 40) << "no death left a unit in the journal";
  }
  int repairs_cut = 0;
  for (int repair_cut = 1;; ++repair_cut) {
    SCOPED_TRACE("the repairer killed after write " + std::to_string(repair_cut));
    StartAfresh();
    Fileblock *a = nullptr, *b = nullptr;
    ASSERT_TRUE(first_death(cut, a, b));
    // b's next lock repairs; b dies in it.
    files_->KillAfterWrites(repair_cut);
    FileblockReadLock(b);
    FileblockUnlock(b);
    const bool died = files_->Killed();
    repairs_cut += died ? 1 : 0;
    files_->Revive();
    Kill(b);
    // c repairs what is left and goes on; every participant whole or absent.
    Fileblock* c = OpenStation();
    RecordRef ref = 0;
    ASSERT_TRUE(Add(c, "AFTER", "C", ref)) << IsamError;
    const auto names = Names(c);
    EXPECT_EQ(names.count("BEFORE"), 1u);
    EXPECT_EQ(names.count("AFTER"), 1u);
    EXPECT_EQ(RecordCount(c), static_cast<int32_t>(names.size())) << "whole or absent";
    EXPECT_EQ(KeyCount(c, 2), static_cast<int32_t>(names.size()));
    FileblockClose(c);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    const VerifyReport report = VerifyFileblock("Arch");
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "" : report.findings.front());
    if (!died || HasFailure()) break;
  }
  EXPECT_GT(repairs_cut, 0) << "no repair was ever cut";
}

// A rebuild (by the tool, say) that dies at any of its writes while a station has the
// files open: the station refuses the files or reads them whole, never half a rebuild,
// and the next rebuild, finished, gives it every participant, what it stored meanwhile
// too.
TEST_F(StationsTest, ARebuildDyingAtAnyWriteLeavesTheStationsNothingHalfDone) {
  const BuildKeyProc keys = KeysOf;
  int refused = 0;
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE("the rebuild killed after write " + std::to_string(cut));
    StartAfresh();
    Fileblock* a = OpenStation(false);
    RecordRef ref = 0;
    for (const char* name : {"ONE", "TWO", "THREE"}) ASSERT_TRUE(Add(a, name, "G", ref));
    files_->KillAfterWrites(cut);
    FileblockRebuild("Arch", kRecordLength, 2, kKeys, keys);
    const bool died = files_->Killed();
    files_->Revive();
    // The files as their names now give them, which is what every other station opens.
    const bool sound = VerifyFileblock("Arch").clean();
    FileblockReadLock(a);
    if (IsamSuccess) {
      EXPECT_TRUE(sound) << "read files the rebuild had moved aside or half made";
      EXPECT_EQ(KeyCount(a, 1), 3) << "read whole";
      EXPECT_EQ(RecordCount(a), 3);
      FileblockUnlock(a);
    } else {
      ++refused;
      // Refused as files to rebuild, never taken for a fileblock without records.
      EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kFailure) << IsamError;
    }
    // What the station stores now is never lost to the rebuild that finishes.
    const bool added = Add(a, "FOUR", "G", ref);
    FileblockRebuild("Arch", kRecordLength, 2, kKeys, keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(Names(a).size(), added ? 4u : 3u) << "the finished rebuild gives every participant";
    FileblockClose(a);
    EXPECT_TRUE(VerifyFileblock("Arch").clean());
    if (!died || HasFailure()) break;
  }
  EXPECT_GT(refused, 0) << "no death of a rebuild was ever seen by the station";
}

// A rebuild (or a create) elsewhere makes the files anew and takes the journal away with
// the old ones: a Save-mode station that goes on must journal where the next station
// looks, so that its death at any write of a change afterwards still costs nothing.
TEST_F(StationsTest, ASaveModeStationKeepsItsJournalWhereTheOthersLookAfterARebuild) {
  const BuildKeyProc keys = KeysOf;
  for (int cut = 1;; ++cut) {
    SCOPED_TRACE("killed after write " + std::to_string(cut));
    StartAfresh();
    Fileblock* a = OpenStation();
    RecordRef ref = 0;
    ASSERT_TRUE(Add(a, "BEFORE", "A", ref));
    FileblockRebuild("Arch", kRecordLength, 2, kKeys, keys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    Fileblock* b = OpenStation();  // started after the rebuild
    ASSERT_TRUE(Add(a, "FIRST", "A", ref)) << "the station opens the rebuilt files";
    files_->KillAfterWrites(cut);
    Add(a, "VICTIM", "A", ref);
    const bool died = files_->Killed();
    files_->Revive();
    Kill(a);
    ASSERT_TRUE(Add(b, "AFTER", "B", ref)) << IsamError;
    const auto names = Names(b);
    EXPECT_EQ(names.count("BEFORE"), 1u);
    EXPECT_EQ(names.count("FIRST"), 1u);
    EXPECT_EQ(names.count("AFTER"), 1u);
    EXPECT_EQ(RecordCount(b), static_cast<int32_t>(names.size())) << "whole or absent";
    EXPECT_EQ(KeyCount(b, 2), static_cast<int32_t>(names.size()));
    FileblockClose(b);
    const VerifyReport report = VerifyFileblock("Arch");
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "" : report.findings.front());
    if (!died || HasFailure()) break;
  }
}

TEST_F(StationsTest, AStationStoppedMidChangeOutsideSaveModeLeavesTheFileblockRefused) {
  Fileblock* a = OpenStation(false);
  Fileblock* b = OpenStation(false);
  RecordRef ref = 0;
  ASSERT_TRUE(Add(b, "BEFORE", "B", ref));
  ASSERT_TRUE(AcquireLock(*a, HeldLock::kWrite, kWritePatienceMicros, kErrLockedElsewhere).ok());
  RecordInsert(a, ref, Record("HALF", "H"));
  ASSERT_TRUE(IsamSuccess);
  IndexInsert(a, 1, ref, "HALF");
  Kill(a);  // the index 2 entry never came
  std::vector<uint8_t> r(kRecordLength);
  RecordRead(b, ref, r);
  EXPECT_EQ(IsamError, kErrNotClosed) << "never a half change read silently";
  RecordRead(b, ref, r);
  EXPECT_EQ(IsamError, kErrNotClosed) << "and refused for good";
  Fileblock* late = nullptr;
  FileblockOpen(late, "Arch", false, false, false, true);
  EXPECT_EQ(IsamError, kErrNotClosed) << "the open offers the rebuild";
}

TEST_F(StationsTest, RandomStepsOfThreeStationsKeepOneHistory) {
  std::mt19937 random(2024);
  std::array<Fileblock*, 3> st = {OpenStation(), OpenStation(false), OpenStation()};
  std::map<std::string, RecordRef> model;
  for (int step = 0; step < 400; ++step) {
    Fileblock*& fb = st[random() % st.size()];
    const int what = static_cast<int>(random() % 10);
    if (what < 5) {
      const std::string name = "N" + std::to_string(random() % 60);
      RecordRef ref = 0;
      if (model.count(name) != 0) continue;
      ASSERT_TRUE(Add(fb, name, "G" + std::to_string(random() % 3), ref)) << IsamError;
      model[name] = ref;
    } else if (what < 8 && !model.empty()) {
      auto it = model.begin();
      std::advance(it, random() % model.size());
      ASSERT_TRUE(Remove(fb, it->second)) << IsamError;
      model.erase(it);
    } else if (what == 8 && fb->save_mode) {
      // Dies at a random write of its next add; whatever it did is whole or absent.
      files_->KillAfterWrites(1 + static_cast<int>(random() % 12));
      RecordRef ref = 0;
      const std::string name = "K" + std::to_string(step);
      Add(fb, name, "K", ref);
      const bool died = files_->Killed();
      files_->Revive();
      Kill(fb);
      fb = OpenStation();
      const auto names = Names(fb);
      if (names.count(name) != 0) model[name] = names.at(name);
      EXPECT_TRUE(died || names.count(name) != 0);
    } else {
      EXPECT_EQ(Names(fb), model) << "step " << step;
    }
  }
  for (Fileblock*& fb : st) FileblockClose(fb);
  EXPECT_TRUE(VerifyFileblock("Arch").clean());
}

TEST(SingleUser, AFileblockNotOpenedSharedTakesNoLockAndMakesNoStationFile) {
  StartRecordStore(0, 10000, 0);
  ScopedFaultFiles files;
  FileblockCreate("Arch", 40, 1, std::vector<KeyDefinition>{{4, false}});
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Arch", false, false, false, /*shared=*/false);
  ASSERT_TRUE(IsamSuccess);
  EXPECT_EQ(Station, 0);
  EXPECT_FALSE(NetworkInUse());
  EXPECT_FALSE(FileblockShared(fb));
  EXPECT_FALSE(FileblockLocked(fb));
  EXPECT_FALSE(FileblockReadLocked(fb));
  files->ResetCounters();
  FileblockReadLock(fb);
  FileblockUnlock(fb);
  StoreLockAll();
  EXPECT_TRUE(IsamSuccess);
  StoreUnlockAll();
  EXPECT_FALSE(IndexChangedElsewhere(fb, 1));
  EXPECT_TRUE(IsamSuccess);
  RecordRef ref = 0;
  RecordInsert(fb, ref, std::vector<uint8_t>(40, 0));
  EXPECT_EQ(files->locks(), 0u);
  EXPECT_FALSE(files->Has("Arch.LCK"));
  FileblockClose(fb);
  StopRecordStore();
}

}  // namespace
}  // namespace store
