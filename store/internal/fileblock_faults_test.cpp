// Every file error of the fileblock and record operations, injected through the fault
// layer: each gives its number, changes nothing it should not, and leaves an open
// fileblock usable.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "store/byte_order.h"
#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/internal/fileblock.h"
#include "store/isam.h"
#include "testing/store_session.h"

namespace store {
namespace {

constexpr int32_t kLength = 32;
const std::vector<KeyDefinition> kKeys = {{10, false}, {4, true}};

// The fill reaches only the last 28 bytes. PutI32 puts a zero over the first four, so Record(6) is
// four zero bytes followed by 28 sixes.
std::vector<uint8_t> Record(uint8_t fill) {
  std::vector<uint8_t> r(kLength, fill);
  PutI32(r.data(), 0);
  return r;
}

class FileblockFaultsTest : public ::testing::Test {
 protected:
  // A failed assertion here ends this helper only. The calling test runs on and meets the missing
  // fileblock at its own open.
  void CreateArch() {
    FileblockCreate("Arch", kLength, 2, kKeys);
    ASSERT_TRUE(IsamSuccess) << IsamError;
  }
  // The handle starts empty because a failed open leaves the caller's handle unchanged. A nullptr
  // coming back therefore means failure, and IsamError still holds the number for the caller.
  Fileblock* OpenArch(bool save_mode = false) {
    Fileblock* fb = nullptr;
    FileblockOpen(fb, "Arch", false, false, save_mode, false);
    return fb;
  }
  // Copies the bytes of every file under its name, so comparing two snapshots shows an added or a
  // missing file as well as a changed byte.
  std::map<std::string, std::vector<uint8_t>> Snapshot() {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const std::string& name : files_->Names()) files[name] = files_->Contents(name);
    return files;
  }

  // Members are destroyed in reverse order of declaration, so files_ goes before session_.
  testing_support::StoreSession session_;
  ScopedFaultFiles files_;
};

TEST_F(FileblockFaultsTest, AFailedCreateLeavesNoFilesBehind) {
  struct Case {
    const char* what;
    std::function<void(FaultFiles&)> arm;
    int16_t error;
  };
  // The number given to a fault counts calls of that kind from the moment it is armed, and
  // creating a file counts as an open. The data file comes first, so open 2 and write 2 belong to
  // the index file.
  const Case cases[] = {
      {"creating the data file", [](auto& f) { f.FailOpen(1, Fault::kNotReady); }, kErrNotReady},
      {"writing the data file", [](auto& f) { f.FailWrite(1, Fault::kDiskFull); }, kErrShortWrite},
      {"committing the data file", [](auto& f) { f.FailCommit(1, Fault::kIoError); }, kErrOs},
      {"creating the index file", [](auto& f) { f.FailOpen(2, Fault::kTooManyFiles); }, kErrTooManyOpenFiles},
      {"writing the index file", [](auto& f) { f.FailWrite(2, Fault::kIoError); }, kErrOs},
  };
  for (const Case& c : cases) {
    c.arm(*files_);
    FileblockCreate("Arch", kLength, 2, kKeys);
    EXPECT_EQ(IsamError, c.error) << c.what;
    // The emptiness matters to the next case too: all cases create the same name and count on
    // starting without files.
    EXPECT_TRUE(files_->Names().empty()) << c.what;
    files_->ClearFaults();
  }
}

TEST_F(FileblockFaultsTest, AFailedOpenLeavesTheFilesAsItFoundThem) {
  CreateArch();
  const auto before = Snapshot();
  // Opens in order: journal (absent), data file, index file; in Save mode the journal is
  // created and opened again before the data file.
  struct Case {
    const char* what;
    bool save_mode;
    std::function<void(FaultFiles&)> arm;
    int16_t error;
  };
  // Read 1 is the data header. The index file has one header per key, so with the two keys of
  // kKeys read 2 is the first key's and read 3 the second's: that case fails with half of the
  // index headers already taken in.
  const Case cases[] = {
      {"journal open", false, [](auto& f) { f.FailOpen(1, Fault::kIoError); }, kErrOs},
      {"data file open, not ready", false, [](auto& f) { f.FailOpen(2, Fault::kNotReady); }, kErrNotReady},
      {"data file open, too many files", false, [](auto& f) { f.FailOpen(2, Fault::kTooManyFiles); },
       kErrTooManyOpenFiles},
      {"index file open, too many files", false, [](auto& f) { f.FailOpen(3, Fault::kTooManyFiles); },
       kErrTooManyOpenFiles},
      {"index file open, not ready", false, [](auto& f) { f.FailOpen(3, Fault::kNotReady); }, kErrNotReady},
      {"index file open, other error", false, [](auto& f) { f.FailOpen(3, Fault::kIoError); }, kErrNotClosed},
      {"data header cut short", false, [](auto& f) { f.FailRead(1, Fault::kShortRead); }, kErrShortRead},
      {"data header unreadable", false, [](auto& f) { f.FailRead(1, Fault::kIoError); }, kErrOs},
      {"data header, not ready", false, [](auto& f) { f.FailRead(1, Fault::kNotReady); }, kErrNotReady},
      {"index header unreadable", false, [](auto& f) { f.FailRead(3, Fault::kIoError); }, kErrNotClosed},
      {"creating the journal", true, [](auto& f) { f.FailOpen(2, Fault::kIoError); }, kErrOs},
      {"writing the new journal", true, [](auto& f) { f.FailWrite(1, Fault::kDiskFull); }, kErrShortWrite},
      {"reopening the new journal", true, [](auto& f) { f.FailOpen(3, Fault::kNotReady); }, kErrNotReady},
      {"data file open in Save mode", true, [](auto& f) { f.FailOpen(4, Fault::kNotReady); }, kErrNotReady},
  };
  for (const Case& c : cases) {
    c.arm(*files_);
    Fileblock* fb = OpenArch(c.save_mode);
    EXPECT_EQ(IsamError, c.error) << c.what;
    EXPECT_EQ(fb, nullptr) << c.what;
    // In the Save-mode cases that fail after the journal was created, the snapshots match only if
    // the open erased that journal again. All cases compare with the same first snapshot, so small
    // changes cannot add up unnoticed.
    EXPECT_EQ(Snapshot(), before) << c.what;
    files_->ClearFaults();
  }
  Fileblock* fb = OpenArch();
  ASSERT_NE(fb, nullptr) << IsamError;
  FileblockClose(fb);
  EXPECT_TRUE(IsamSuccess);
}

// The failed call gives its number and changes no count; the same call then succeeds on
// the same handle, with the result it would have had without the fault.
TEST_F(FileblockFaultsTest, FailedRecordCallsLeaveTheFileblockUsable) {
  CreateArch();
  Fileblock* fb = OpenArch();
  ASSERT_NE(fb, nullptr);
  // The lambdas below capture fb, ref and buffer by reference, so a retry's result is what
  // check_after_retry sees.
  RecordRef ref = 0;
  std::vector<uint8_t> buffer(kLength);
  struct Case {
    const char* what;
    std::function<void()> prepare;
    std::function<void(FaultFiles&)> arm;
    std::function<void()> call;
    int16_t error;
    std::function<void()> check_after_retry;
  };
  // The cases run in order on one handle, and each builds on the records left before it. The first
  // three inserts append records 1, 2 and 3; removing 2 and then 3 makes the next insert take that
  // number again. Only the first change after an open or a flush writes UpdateFlag, which is why
  // write 1 is the flag in the first case but the record itself in the third.
  const Case cases[] = {
      {"UpdateFlag write", [] {}, [](auto& f) { f.FailWrite(1, Fault::kDiskFull); },
       [&] { RecordInsert(fb, ref, Record(1)); }, kErrShortWrite,
       [&] {
         EXPECT_EQ(ref, 1);
         EXPECT_EQ(files_->Contents("Arch.DAT")[20], 1);
       }},
      {"UpdateFlag commit", [&] { FileblockFlush(fb); }, [](auto& f) { f.FailCommit(1, Fault::kIoError); },
       [&] { RecordInsert(fb, ref, Record(2)); }, kErrOs, [&] { EXPECT_EQ(ref, 2); }},
      {"appended record", [] {}, [](auto& f) { f.FailWrite(1, Fault::kDiskFull); },
       [&] { RecordInsert(fb, ref, Record(3)); }, kErrShortWrite, [&] { EXPECT_EQ(ref, 3); }},
      {"reused record", [&] { RecordRemove(fb, 2); }, [](auto& f) { f.FailWrite(1, Fault::kIoError); },
       [&] { RecordInsert(fb, ref, Record(4)); }, kErrOs,
       [&] {
         EXPECT_EQ(ref, 2);
         EXPECT_EQ(DeletedRecordCount(fb), 0);
       }},
      {"deleted chain link", [&] { RecordRemove(fb, 3); }, [](auto& f) { f.FailRead(1, Fault::kNotReady); },
       [&] { RecordInsert(fb, ref, Record(5)); }, kErrNotReady, [&] { EXPECT_EQ(ref, 3); }},
      {"remove", [] {}, [](auto& f) { f.FailWrite(1, Fault::kIoError); }, [&] { RecordRemove(fb, 1); }, kErrOs,
       [&] { EXPECT_EQ(DeletedRecordCount(fb), 1); }},
      {"rewrite", [] {}, [](auto& f) { f.FailWrite(1, Fault::kDiskFull); },
       [&] { RecordRewrite(fb, 2, Record(6)); }, kErrShortWrite,
       [&] {
         RecordRead(fb, 2, buffer);
         EXPECT_EQ(buffer, Record(6));
       }},
      {"read", [] {}, [](auto& f) { f.FailRead(1, Fault::kNotReady); }, [&] { RecordRead(fb, 2, buffer); },
       kErrNotReady, [&] { EXPECT_EQ(buffer, Record(6)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    ASSERT_TRUE(IsamSuccess) << IsamError;
    // Counted after prepare, so that a record it removed is not taken for a change made by the
    // failing call.
    const int32_t count = RecordCount(fb);
    const int32_t deleted = DeletedRecordCount(fb);
    c.arm(*files_);
    c.call();
    EXPECT_FALSE(IsamSuccess);
    // The error is checked before the counts are asked for, because RecordCount reports through
    // IsamError as well.
    EXPECT_EQ(IsamError, c.error);
    EXPECT_EQ(RecordCount(fb), count);
    EXPECT_EQ(DeletedRecordCount(fb), deleted);
    files_->ClearFaults();
    c.call();
    // Fatal, since the later cases expect record numbers that only hold when this retry went
    // through.
    ASSERT_TRUE(IsamSuccess) << IsamError;
    c.check_after_retry();
  }
  FileblockClose(fb);
  EXPECT_TRUE(IsamSuccess);
}

// A failed flush or close keeps the fileblock open and unclean on disk; the next one
// finishes the job.
TEST_F(FileblockFaultsTest, FailedFlushesAndClosesKeepTheFileblockOpenAndUnclean) {
  CreateArch();
  Fileblock* fb = OpenArch();
  ASSERT_NE(fb, nullptr);
  struct Case {
    const char* what;
    std::function<void(FaultFiles&)> arm;
    bool close;
    int16_t error;
    uint8_t update_flag;  // in the file's current image after the failure
  };
  // Flush and close commit the index file, the data file, then write the header with
  // UpdateFlag 0 and commit the data file again.
  const Case cases[] = {
      {"flush: header write", [](auto& f) { f.FailWrite(1, Fault::kDiskFull); }, false, kErrShortWrite, 1},
      {"flush: data commit", [](auto& f) { f.FailCommit(2, Fault::kNotReady); }, false, kErrNotReady, 1},
      {"close: index commit", [](auto& f) { f.FailCommit(1, Fault::kIoError); }, true, kErrOs, 1},
      {"close: header write", [](auto& f) { f.FailWrite(1, Fault::kIoError); }, true, kErrOs, 1},
      {"close: last commit", [](auto& f) { f.FailCommit(3, Fault::kIoError); }, true, kErrOs, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordRef ref = 0;
    // The flush ending the previous round left UpdateFlag 0, so this insert sets it again and
    // gives WriteBack something to commit. It runs before the fault is armed, which keeps its own
    // writes and commits out of the count.
    RecordInsert(fb, ref, Record(1));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    c.arm(*files_);
    if (c.close) {
      FileblockClose(fb);
    } else {
      FileblockFlush(fb);
    }
    EXPECT_EQ(IsamError, c.error);
    // A close that fails in WriteBack returns before the fileblock is released and the handle
    // emptied, so the same handle can be used below.
    ASSERT_NE(fb, nullptr);
    // Commit 2 comes before the header write, so its failure leaves the flag at 1. Commit 3 comes
    // after it, so the image already shows 0 although the close failed.
    EXPECT_EQ(files_->Contents("Arch.DAT")[20], c.update_flag);
    files_->ClearFaults();
    // Nothing is ever removed here, so the count equals the newest record number: after the third
    // round both are 3.
    EXPECT_EQ(RecordCount(fb), ref);
    // The failure left the fileblock marked as modified, so this flush goes through the whole
    // sequence again, even when only the last commit was missing.
    FileblockFlush(fb);
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(files_->Contents("Arch.DAT")[20], 0);
    EXPECT_EQ(GetU32(&files_->Contents("Arch.DAT")[8]), static_cast<uint32_t>(ref));
  }
  FileblockClose(fb);
  EXPECT_TRUE(IsamSuccess);
  EXPECT_EQ(fb, nullptr);
}

// Files whose Close fails after everything else went through.
class CloseFails : public FileServices {
 public:
  explicit CloseFails(FileServices& base) : base_(base) {}
  Status Create(const std::string& name, std::unique_ptr<File>& out) override {
    // The base call is an argument and so finishes before Wrap runs; Wrap takes out by reference
    // and sees the file just put there.
    return Wrap(base_.Create(name, out), out);
  }
  Status Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) override {
    return Wrap(base_.Open(name, read_only, out), out);
  }
  Status Erase(const std::string& name) override { return base_.Erase(name); }
  Status Rename(const std::string& from, const std::string& to) override { return base_.Rename(from, to); }
  Status Exists(const std::string& name, bool& exists) override { return base_.Exists(name, exists); }

 private:
  struct FailingClose : File {
    explicit FailingClose(std::unique_ptr<File> f) : file(std::move(f)) {}
    Status ReadAt(uint64_t o, std::span<uint8_t> out, size_t* got) override { return file->ReadAt(o, out, got); }
    Status WriteAt(uint64_t o, std::span<const uint8_t> d) override { return file->WriteAt(o, d); }
    Status Size(uint64_t& size) override { return file->Size(size); }
    Status Truncate(uint64_t size) override { return file->Truncate(size); }
    Status Commit() override { return file->Commit(); }
    // The underlying file is really closed first, so only the report is false and the same file
    // can be opened again later.
    Status Close() override {
      (void)file->Close();
      return Status(kErrOs);
    }
    std::unique_ptr<File> file;
  };
  static Status Wrap(Status status, std::unique_ptr<File>& out) {
    // A failed status passes through unwrapped and unchanged, so an absent journal is still
    // recognised by its error number.
    if (status.ok()) out = std::make_unique<FailingClose>(std::move(out));
    return status;
  }
  FileServices& base_;
};

// Closing the files is the last step: when it fails the fileblock is gone all the same
// (its changes are on disk), the handle is emptied and the failure is 10160.
TEST_F(FileblockFaultsTest, AFailureClosingTheFilesReleasesTheFileblockWith10160) {
  CreateArch();
  CloseFails closing(*files_);
  SetFileServices(&closing);
  Fileblock* other = nullptr;
  // Save mode must stay off here: it would create the journal and close it once during the open,
  // and that failing close would make the open itself fail.
  FileblockOpen(other, "Arch", false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  RecordRef ref = 0;
  RecordInsert(other, ref, Record(1));
  // FileblockClose empties the handle it is given, so a copy is kept to show that the released
  // fileblock is refused afterwards.
  Fileblock* stale = other;
  FileblockClose(other);
  EXPECT_EQ(IsamError, kErrCloseFailed);
  EXPECT_EQ(other, nullptr);
  RecordCount(stale);
  EXPECT_EQ(IsamError, kErrBadHandle);
  EXPECT_EQ(files_->Contents("Arch.DAT")[20], 0);
  // Back to the plain fault files before closing, a local object, goes out of scope.
  SetFileServices(&*files_);
  other = OpenArch();
  ASSERT_NE(other, nullptr) << IsamError;
  EXPECT_EQ(RecordCount(other), 1);
  FileblockClose(other);
}

}  // namespace
}  // namespace store
