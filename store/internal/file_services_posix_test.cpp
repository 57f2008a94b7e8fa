/*
 * Runs the POSIX file services against real files in a temporary directory and checks both the
 * error number of each call and the bytes left on disk. Most tests go through the fixture, which
 * pairs the services with a directory; errno values that are hard to provoke are passed straight
 * to PosixErrorFor instead. Handles come back through a unique_ptr argument, which several tests
 * reuse from call to call. The last test swaps the services behind Files() and has to put the
 * POSIX ones back, because that setting outlives the test.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "store/file_services.h"
#include "store/internal/file_services_posix.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace store {
namespace {

using testing_support::FileBytes;
using testing_support::WriteFileBytes;

// GoogleTest builds a new fixture for each test, so dir_ is a new directory each time and names
// such as "f" or "there" can recur between tests. files_ only refers to the object PosixFiles()
// returns, which the tests share.
class PosixFilesTest : public ::testing::Test {
 protected:
  FileServices& files_ = PosixFiles();
  testing_support::TempDir dir_;
};

TEST_F(PosixFilesTest, ErrorsOfTheOperatingSystemMapToTheirNumbers) {
  WriteFileBytes(dir_.File("there"), {1});
  std::filesystem::create_directory(dir_.File("folder"));
  std::unique_ptr<File> f;
  // Starts as true so that the final check proves Exists wrote false; the status 0 in the table
  // would not show that.
  bool exists = true;
  struct Case {
    const char* what;
    std::function<Status()> call;
    int16_t error;
  };
  // The lambdas run only in the loop below, in table order, and share f and exists by reference.
  // The flag given to Open is true for read-only. A plain read-only open(2) succeeds on a
  // directory, so that case needs the services to look further than that call.
  const Case cases[] = {
      {"create in a missing directory", [&] { return files_.Create(dir_.File("no/x"), f); }, kErrPathNotFound},
      {"open a missing file", [&] { return files_.Open(dir_.File("missing"), true, f); }, kErrFileNotFound},
      {"open below a missing directory", [&] { return files_.Open(dir_.File("no/x"), false, f); }, kErrFileNotFound},
      {"open a directory", [&] { return files_.Open(dir_.File("folder"), true, f); }, kErrOs},
      {"erase a missing file", [&] { return files_.Erase(dir_.File("missing")); }, kErrFileNotFound},
      {"rename a missing file", [&] { return files_.Rename(dir_.File("missing"), dir_.File("y")); }, kErrFileNotFound},
      {"missing file exists", [&] { return files_.Exists(dir_.File("missing"), exists); }, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call().code(), c.error) << c.what;
  EXPECT_FALSE(exists);
}

TEST(PosixErrorMapping, EachErrnoGivesItsNumberForTheCallItCameFrom) {
  using C = PosixCall;
  struct Case {
    int err;
    PosixCall call;
    int16_t error;
  };
  // One errno may need several rows because the call decides the number: EINVAL gives
  // kErrInvalidAccess from an open or create but kErrOs from kOther.
  const Case cases[] = {
      // A missing file or path: only opening, erasing and renaming find a file missing.
      {ENOENT, C::kCreate, kErrPathNotFound},
      {ENOTDIR, C::kCreate, kErrPathNotFound},
      {ENOENT, C::kOpen, kErrFileNotFound},
      {ENOTDIR, C::kOpen, kErrFileNotFound},
      {ENOENT, C::kErase, kErrFileNotFound},
      {ENOENT, C::kRename, kErrFileNotFound},
      {ENOTDIR, C::kRename, kErrFileNotFound},
      {ENOENT, C::kOther, kErrOs},
      {ENOTDIR, C::kOther, kErrOs},
      {EXDEV, C::kRename, kErrPathNotFound},
      {EMFILE, C::kOpen, kErrTooManyOpenFiles},
      {ENFILE, C::kCreate, kErrTooManyOpenFiles},
      {EBADF, C::kOther, kErrInvalidHandle},
      {EINVAL, C::kOpen, kErrInvalidAccess},
      {EINVAL, C::kCreate, kErrInvalidAccess},
      {EINVAL, C::kOther, kErrOs},
      {ENOMEDIUM, C::kOther, kErrNotReady},
      {ETIMEDOUT, C::kOpen, kErrNotReady},
      {ENOSPC, C::kOther, kErrShortWrite},
      {EDQUOT, C::kOther, kErrShortWrite},
      {EACCES, C::kOpen, kErrOs},
      {EIO, C::kOther, kErrOs},
  };
  for (const Case& c : cases) {
    // The call kind prints as its position in PosixCall, from 0 for kCreate to 4 for kOther.
    EXPECT_EQ(PosixErrorFor(c.err, c.call).code(), c.error)
        << "errno " << c.err << " from call kind " << static_cast<int>(c.call);
  }
}

// POSIX rename(2) silently replaces an existing target, so a bare call to it would fail this test.
// After the refusal both files must keep their bytes, and the same source must still move to a
// free name.
TEST_F(PosixFilesTest, RenameNeverReplacesAnExistingFile) {
  WriteFileBytes(dir_.File("from"), {1, 2});
  WriteFileBytes(dir_.File("to"), {3});
  EXPECT_EQ(files_.Rename(dir_.File("from"), dir_.File("to")).code(), kErrOs);
  EXPECT_EQ(FileBytes(dir_.File("from")), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(FileBytes(dir_.File("to")), (std::vector<uint8_t>{3}));
  EXPECT_TRUE(files_.Rename(dir_.File("from"), dir_.File("new")).ok());
  EXPECT_FALSE(std::filesystem::exists(dir_.File("from")));
  EXPECT_EQ(FileBytes(dir_.File("new")), (std::vector<uint8_t>{1, 2}));
}

TEST_F(PosixFilesTest, ReadsWritesAndClosedFiles) {
  std::unique_ptr<File> f;
  ASSERT_TRUE(files_.Create(dir_.File("f"), f).ok());
  const std::vector<uint8_t> data = {1, 2, 3};
  ASSERT_TRUE(f->WriteAt(5, data).ok());  // the gap reads as zeros
  uint64_t size = 0;
  ASSERT_TRUE(f->Size(size).ok());
  EXPECT_EQ(size, 8u);
  // The filler 0xEE shows which bytes the read leaves alone. The file has 3 bytes written at
  // offset 5, so its size is 8; reading 6 bytes at offset 4 finds 8 - 4 = 4 of them, and the last
  // two of out stay 0xEE. A short read thus still delivers what there was, and its count.
  std::vector<uint8_t> out(6, 0xEE);
  size_t got = 99;
  EXPECT_EQ(f->ReadAt(4, out, &got).code(), kErrShortRead);
  EXPECT_EQ(got, 4u);
  EXPECT_EQ(out, (std::vector<uint8_t>{0, 1, 2, 3, 0xEE, 0xEE}));
  EXPECT_TRUE(f->Truncate(6).ok());
  f->StartWriteback(0, 6);  // a hint: the bytes stay as they are
  EXPECT_TRUE(f->Commit().ok());
  // Once committed (its name too), a durable write syncs its own bytes; before, the
  // whole commit: either way the bytes are there, the rest of the file as it was.
  const std::vector<uint8_t> seven = {7};
  EXPECT_TRUE(f->WriteAtDurably(1, seven).ok());
  EXPECT_TRUE(f->Close().ok());
  f->StartWriteback(0, 6);  // nothing on a closed file
  // Truncating to 6 kept five zeros and the 1 from offset 5; the durable write then put 7 at
  // offset 1.
  EXPECT_EQ(FileBytes(dir_.File("f")), (std::vector<uint8_t>{0, 7, 0, 0, 0, 1}));
  // After Close the object still exists and must answer each call with an error, a second Close
  // included.
  EXPECT_EQ(f->WriteAtDurably(0, seven).code(), kErrInvalidHandle);
  EXPECT_EQ(f->ReadAt(0, out).code(), kErrInvalidHandle);
  EXPECT_EQ(f->WriteAt(0, data).code(), kErrInvalidHandle);
  EXPECT_EQ(f->Close().code(), kErrInvalidHandle);

  ASSERT_TRUE(files_.Open(dir_.File("f"), true, f).ok());
  EXPECT_EQ(f->WriteAt(0, data).code(), kErrOs);  // read-only: access denied
  EXPECT_EQ(f->Truncate(0).code(), kErrOs);
  EXPECT_TRUE(f->Commit().ok());
  // Still 6 bytes: neither the refused write nor the refused truncate changed the file.
  EXPECT_EQ(FileBytes(dir_.File("f")).size(), 6u);

  ASSERT_TRUE(files_.Create(dir_.File("f"), f).ok());  // create replaces
  EXPECT_EQ(FileBytes(dir_.File("f")).size(), 0u);
}

TEST_F(PosixFilesTest, DiskFullAndTooManyOpenFiles) {
  std::unique_ptr<File> full;
  // On Linux, writes to /dev/full fail with ENOSPC; where it cannot be opened, this part is
  // skipped.
  if (files_.Open("/dev/full", false, full).ok()) {
    const std::vector<uint8_t> data(10, 1);
    EXPECT_EQ(full->WriteAt(0, data).code(), kErrShortWrite);
  }
  WriteFileBytes(dir_.File("f"), {1});
  const std::string name = dir_.File("f");
  // The statement runs in a child process, so the lowered descriptor limit does not reach the
  // other tests. With a soft limit of 64, an open must fail before the loop gets to 100, and the
  // exit code carries the verdict back.
  EXPECT_EXIT(
      {
        struct rlimit limit {};
        getrlimit(RLIMIT_NOFILE, &limit);
        std::vector<std::unique_ptr<File>> open;
        Status status;
        limit.rlim_cur = 64;
        setrlimit(RLIMIT_NOFILE, &limit);
        for (int i = 0; i < 100 && status.ok(); ++i) {
          // Each handle stays in the vector, since destroying it could free its descriptor and the
          // limit might never be reached.
          open.emplace_back();
          status = PosixFiles().Open(name, true, open.back());
        }
        _exit(status.code() == kErrTooManyOpenFiles ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(PosixFilesTest, FactsTellLinksBitsAndSizes) {
  namespace fs = std::filesystem;
  WriteFileBytes(dir_.File("file"), {1, 2, 3});
  // Sets the bits explicitly, as those of a newly created file depend on the umask.
  ASSERT_EQ(::chmod(dir_.File("file").c_str(), 0640), 0);
  fs::create_symlink(dir_.File("file"), dir_.File("link"));
  fs::create_symlink(dir_.File("nowhere"), dir_.File("dangling"));
  struct Case {
    const char* name;
    bool exists, link;
    uint32_t mode;
    uint64_t size;
  };
  // Existence, mode and size are those of the link's target, while the link flag describes the
  // name itself. A dangling link is therefore a link that does not exist, and a missing name is an
  // answer, not an error.
  const Case cases[] = {{"file", true, false, 0640, 3},
                        {"link", true, true, 0640, 3},
                        {"dangling", false, true, 0, 0},
                        {"missing", false, false, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileFacts facts;
    ASSERT_EQ(files_.Facts(dir_.File(c.name), facts), Status::Ok());
    EXPECT_EQ(facts.exists, c.exists);
    EXPECT_EQ(facts.link, c.link);
    EXPECT_EQ(facts.mode, c.mode);
    EXPECT_EQ(facts.size, c.size);
  }
}

// Working files get names of their own, readable by their owner only, and a link in
// the place of a report file is refused, its target left alone.
TEST_F(PosixFilesTest, UniqueFilesAreNewAndReportFilesRefuseLinks) {
  std::unique_ptr<File> a, b;
  std::string name_a, name_b;
  ASSERT_EQ(files_.CreateUnique(dir_.File("Arch~"), ".IX", name_a, a), Status::Ok());
  ASSERT_EQ(files_.CreateUnique(dir_.File("Arch~"), ".IX", name_b, b), Status::Ok());
  EXPECT_NE(name_a, name_b);
  // The unique part is six characters long, between the given prefix and suffix.
  EXPECT_EQ(name_a.size(), dir_.File("Arch~XXXXXX.IX").size());
  EXPECT_TRUE(name_a.ends_with(".IX"));
  struct stat st {};
  ASSERT_EQ(::stat(name_a.c_str(), &st), 0);
  // The mask 07777 drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  FileFacts model;
  model.exists = true;
  model.mode = 0640;
  // The access comes from the facts alone, so the model need not describe a real file.
  ASSERT_EQ(a->TakeAccessOf(model), Status::Ok());
  ASSERT_EQ(::stat(name_a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  WriteFileBytes(dir_.File("target"), {7});
  std::filesystem::create_symlink(dir_.File("target"), dir_.File("report"));
  std::unique_ptr<File> report;
  EXPECT_FALSE(files_.CreateNoFollow(dir_.File("report"), report).ok());
  EXPECT_EQ(FileBytes(dir_.File("target")), (std::vector<uint8_t>{7}));
  EXPECT_EQ(files_.CreateNoFollow(dir_.File("plain"), report), Status::Ok());
}

TEST_F(PosixFilesTest, FreeSpaceIsThatOfTheFileSystemHoldingTheName) {
  WriteFileBytes(dir_.File("there"), {1});
  uint64_t free_there = 0, volume_there = 0, free_missing = 0, volume_missing = 0;
  ASSERT_EQ(files_.FreeSpace(dir_.File("there"), free_there, volume_there), Status::Ok());
  ASSERT_EQ(files_.FreeSpace(dir_.File("missing"), free_missing, volume_missing), Status::Ok());
  EXPECT_GT(free_there, 0u);
  // Only the volume figures are compared, as free space may change between the two calls. A
  // missing file is answered from its directory; when that is missing too, the call fails.
  EXPECT_EQ(volume_there, volume_missing);
  uint64_t free = 0, volume = 0;
  EXPECT_FALSE(files_.FreeSpace(dir_.File("no/such/folder/x"), free, volume).ok());
}

TEST(FileServicesSwitch, TestsInstallTheirOwnAndGetPosixBack) {
  EXPECT_EQ(&Files(), &PosixFiles());
  struct Refusing : FileServices {
    Status Create(const std::string&, std::unique_ptr<File>&) override { return Status(kErrNotReady); }
    Status Open(const std::string&, bool, std::unique_ptr<File>&) override { return Status(kErrNotReady); }
    Status Erase(const std::string&) override { return Status(kErrNotReady); }
    Status Rename(const std::string&, const std::string&) override { return Status(kErrNotReady); }
    Status Exists(const std::string&, bool&) override { return Status(kErrNotReady); }
  } refusing;
  // refusing is a local object, so it must be uninstalled before the test returns. The checks in
  // between are EXPECT, not ASSERT, so that a failure still reaches the reset.
  SetFileServices(&refusing);
  // False alone does not tell a missing file from a failed check; IsamError does.
  EXPECT_FALSE(FileExists("anything"));
  EXPECT_EQ(IsamError, kErrNotReady);  // the one error FileExists reports
  EXPECT_EQ(IsamErrorKind(), store::ErrorKind::kTryAgain);
  SetFileServices(nullptr);
  EXPECT_EQ(&Files(), &PosixFiles());
}

}  // namespace
}  // namespace store
