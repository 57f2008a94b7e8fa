// Tests of the look at whether the club's folder and files can be written.
#include "participant/write_access.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <map>

#include "testing/temp_dir.h"

namespace participant {
namespace {

class WriteAccessTest : public ::testing::Test {
 protected:
  // The probe outlives a test, and the ones installed here refer to its local variables; left in
  // place, it would be called by later tests after those are gone.
  ~WriteAccessTest() override { SetWriteAccessProbe({}); }
  std::string Name() const { return dir_.File("Arch"); }
  testing_support::TempDir dir_;
};

// Runs with the default probe on a real folder. The first look finds none of the five files, the
// second finds two, and neither counts as a hindrance.
TEST_F(WriteAccessTest, AWritableFolderWithWritableFilesStandsInNoWay) {
  EXPECT_EQ(WhyClubFilesCannotBeWritten(Name()), "");
  std::ofstream(dir_.File("Arch.DAT")) << "x";
  std::ofstream(dir_.File("Arch.IX")) << "x";
  EXPECT_EQ(WhyClubFilesCannotBeWritten(Name()), "");
}

TEST_F(WriteAccessTest, AFolderOrAFileThatRefusesWritingIsNamedWithTheReason) {
  struct Case {
    const char* what;
    // The empty key stands for the folder, the others are file names within it; a path not listed
    // is answered with 0.
    std::map<std::string, int> refusals;  // path -> errno
    const char* reason;
  } cases[] = {
      {"the folder's permissions", {{"", EACCES}}, "The club's folder cannot be written: permission denied."},
      {"a read-only file system", {{"", EROFS}}, "The club's folder cannot be written: read-only file system."},
      {"the data file's permissions", {{"Arch.DAT", EACCES}}, "The club's files cannot be written: permission denied."},
      {"the index file", {{"Arch.IX", EPERM}}, "The club's files cannot be written: operation not permitted."},
      {"a save file left by a rebuild", {{"Arch.SAV", EACCES}}, "The club's files cannot be written: permission denied."},
      {"the folder first", {{"", EACCES}, {"Arch.DAT", EACCES}}, "The club's folder cannot be written: permission denied."},
      {"missing files are no hindrance", {{"Arch.DAT", ENOENT}, {"Arch.IX", ENOENT}}, ""},
      {"other failures are left to the repair", {{"Arch.DAT", EIO}}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> asked;
    // Each round replaces the probe of the round before, whose captured case and list are no
    // longer valid.
    SetWriteAccessProbe([&](const std::string& path, bool folder) {
      asked.push_back(path);
      // Cuts the folder and the slash after it: with a folder "/tmp/t" of 6 characters,
      // "/tmp/t/Arch.DAT" from position 7 is "Arch.DAT".
      const std::string key = folder ? "" : path.substr(dir_.path().string().size() + 1);
      if (folder) {
        EXPECT_EQ(path, dir_.path().string()) << c.what;
      }
      const auto found = c.refusals.find(key);
      return found == c.refusals.end() ? 0 : found->second;
    });
    EXPECT_EQ(WhyClubFilesCannotBeWritten(Name()), c.reason) << c.what;
    EXPECT_FALSE(asked.empty()) << c.what;
  }
}

TEST(WriteAccess, AFileblockInTheWorkingFolderLooksAtThatFolder) {
  std::vector<std::string> asked;
  SetWriteAccessProbe([&](const std::string& path, bool) {
    asked.push_back(path);
    return 0;
  });
  EXPECT_EQ(WhyClubFilesCannotBeWritten("Arch"), "");
  // This test has no fixture to restore the default, and the probe refers to the local list.
  SetWriteAccessProbe({});
  // With nothing refused no path is skipped: the folder first, then all five files in their fixed
  // order.
  EXPECT_EQ(asked, (std::vector<std::string>{".", "Arch.DAT", "Arch.IX", "Arch.DIA", "Arch.SAV", "Arch.MSG"}));
}

}  // namespace
}  // namespace participant
