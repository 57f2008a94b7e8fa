// The file steps of a rebuild around its work: the refusals before it changes anything
// (a stale save file, a message file that is a link, a disk too full), the permission
// bits and owners the new files take, and data and index files kept elsewhere through
// symbolic links.
#include "store/internal/rebuild_files.h"
#include "store/internal/entry_sort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "store/errors.h"
#include "testing/fault_files.h"
#include "store/internal/rebuild_test_support.h"
#include "store/isam.h"
#include "store/rebuild_check.h"
#include "testing/participant_records.h"
#include "testing/store_session.h"
#include "testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ExpectHolds;
using testing_support::kIndexCount;
using testing_support::kKeyDefinitions;
using testing_support::kRecordLength;
using testing_support::MakeDataFile;
using testing_support::MakeParticipant;
using testing_support::Record;
using testing_support::RebuildParticipants;

std::vector<Record> Participants(uint32_t n, uint32_t first = 0) {
  std::vector<Record> records;
  for (uint32_t i = first; i < first + n; ++i) records.push_back(MakeParticipant(i));
  return records;
}

class RebuildFilesTest : public testing_support::FileblockTest {
 protected:
  // The data file a rebuild that was stopped after moving it leaves under the save name.
  void LeaveSaveFile(const std::vector<Record>& records) {
    MakeDataFile("Arch", records);
    files_->SetContents("Arch.SAV", files_->Contents("Arch.DAT"));
  }
};

// A save file beside a data file closed properly is older than the data (no rebuild
// leaves that state): the rebuild refuses and changes nothing. Beside the states a
// rebuild does leave, the save file wins.
TEST_F(RebuildFilesTest, SaveFileBesideACleanDataFileIsRefusedAndWinsOtherwise) {
  const std::vector<Record> old_records = Participants(5);
  const std::vector<Record> new_records = Participants(20, 100);
  struct Case {
    const char* what;
    std::function<void()> beside;  // what lies beside the save file
    int16_t error;
  };
  const Case cases[] = {
      {"a clean fileblock with newer records", [&] { MakeDataFile("Arch", new_records); },
       store::kErrStaleSaveFile},
      {"a clean empty fileblock", [&] { MakeDataFile("Arch", {}); }, store::kErrStaleSaveFile},
      {"a clean data file without its index file",
       [&] {
         MakeDataFile("Arch", new_records);
         (void)store::Files().Erase("Arch.IX");
       },
       store::kErrStaleSaveFile},
      {"no data file", [&] { (void)store::Files().Erase("Arch.DAT"); }, 0},
      {"a data file marked unclean",
       [&] {
         MakeDataFile("Arch", new_records);
         std::vector<uint8_t> data = files_->Contents("Arch.DAT");
         data[20] = 1;
         files_->SetContents("Arch.DAT", data);
       },
       0},
      {"a data file of a header cut short", [&] { files_->SetContents("Arch.DAT", {0, 0, 0}); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : files_->Names()) (void)store::Files().Erase(name);
    LeaveSaveFile(old_records);
    c.beside();
    const FileImages before = Snapshot();
    RebuildSpace space;
    FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
    EXPECT_EQ(IsamError, c.error) << "the check before the rebuild";
    RebuildParticipants("Arch");
    EXPECT_EQ(IsamError, c.error);
    if (c.error != 0) {
      EXPECT_EQ(Snapshot(), before) << "a refused rebuild changed a file";
    } else {
      ExpectHolds("Arch", old_records);
      EXPECT_FALSE(files_->Has("Arch.SAV"));
    }
  }
}

// Too little room for the new data and index files: refused with 10075 before anything
// changes, and FileblockRebuildCheck tells how much is needed and free.
TEST_F(RebuildFilesTest, TooLittleFreeSpaceIsRefusedWithNothingChanged) {
  const std::vector<Record> records = Participants(2000);
  MakeDataFile("Arch", records);
  RebuildSpace space;
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_TRUE(space.enough());

  const FileImages before = Snapshot();
  files_->SetFreeSpace(space.needed - 1);
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  EXPECT_EQ(IsamError, store::kErrShortWrite);
  EXPECT_FALSE(space.enough());
  EXPECT_EQ(space.free + 1, space.needed);
  RebuildParticipants("Arch");
  EXPECT_EQ(IsamError, store::kErrShortWrite);
  EXPECT_EQ(Snapshot(), before);

  // What is needed is enough: the new files, with duplicates dropped into the message
  // file, take less.
  files_->SetFreeSpace(space.needed);
  RebuildParticipants("Arch");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  const uint64_t written = files_->Contents("Arch.DAT").size() + files_->Contents("Arch.IX").size();
  EXPECT_LE(written, space.needed);
  // Without its fixed margin of 1 MiB the estimate is within twice what was written
  // (it takes every index page as only half full).
  EXPECT_GT(written * 2, space.needed - (1u << 20)) << "the estimate is far too large to be of use";
  ExpectHolds("Arch", records);
}

TEST_F(RebuildFilesTest, NeitherDataNorSaveFileIsRefusedByTheCheck) {
  RebuildSpace space;
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  EXPECT_EQ(IsamError, store::kErrNothingToRebuild);
}

// The new files keep who may read them: each takes the bits of the file it replaces;
// an index file where there was none, and the message file, take the data file's.
TEST_F(RebuildFilesTest, NewFilesTakeThePermissionBitsOfTheFilesTheyReplace) {
  std::vector<Record> records = Participants(30);
  records.push_back(records[3]);  // a duplicate: the message file is written
  struct Case {
    const char* what;
    uint32_t data, index;  // 0: the file is missing
    uint32_t message;      // 0: none before
    uint32_t new_index, new_message;
  };
  const Case cases[] = {
      {"private files", 0600, 0600, 0, 0600, 0600},
      {"an index readable by the group", 0600, 0640, 0, 0640, 0600},
      {"a missing index file", 0640, 0, 0, 0640, 0640},
      {"an older message file", 0600, 0600, 0644, 0600, 0644},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : files_->Names()) (void)store::Files().Erase(name);
    MakeDataFile("Arch", records);
    files_->SetMode("Arch.DAT", c.data);
    if (c.index == 0) {
      ASSERT_EQ(store::Files().Erase("Arch.IX"), store::Status::Ok());
    } else {
      files_->SetMode("Arch.IX", c.index);
    }
    if (c.message != 0) {
      files_->SetContents("Arch.MSG", {1});
      files_->SetMode("Arch.MSG", c.message);
    }
    RebuildParticipants("Arch");
    ASSERT_TRUE(IsamSuccess) << IsamError;
    EXPECT_EQ(files_->Mode("Arch.DAT"), c.data);
    EXPECT_EQ(files_->Mode("Arch.IX"), c.new_index);
    EXPECT_EQ(files_->Mode("Arch.MSG"), c.new_message);
  }
}

// On the real file system: the same for the bits, and as root the owner and group too.
TEST(RebuildFilesOnDisk, NewFilesTakeTheBitsAndAsRootTheOwnerOfTheFilesTheyReplace) {
  testing_support::TempDir dir;
  testing_support::StoreSession session;
  const std::string name = dir.File("Arch");
  std::vector<Record> records = Participants(40);
  records.push_back(records[7]);
  MakeDataFile(name, records);
  ASSERT_EQ(::chmod(dir.File("Arch.DAT").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(dir.File("Arch.IX").c_str(), 0640), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(dir.File("Arch.DAT").c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chown(dir.File("Arch.IX").c_str(), 4321, 4323), 0);
  }
  RebuildParticipants(name);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  struct Expect {
    const char* file;
    mode_t mode;
    uid_t owner;
    gid_t group;
  };
  const Expect expected[] = {{"Arch.DAT", 0600, 4321, 4322},
                             {"Arch.IX", 0640, 4321, 4323},
                             {"Arch.MSG", 0600, 4321, 4322}};
  for (const Expect& e : expected) {
    SCOPED_TRACE(e.file);
    struct stat st {};
    ASSERT_EQ(::stat(dir.File(e.file).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, e.mode);
    if (root) {
      EXPECT_EQ(st.st_uid, e.owner);
      EXPECT_EQ(st.st_gid, e.group);
    }
  }
}

class RebuildLinksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(dir_.File("club"));
    fs::create_directory(dir_.File("elsewhere"));
  }
  std::string Club(const std::string& file) const { return dir_.File("club/" + file); }
  std::string Elsewhere(const std::string& file) const { return dir_.File("elsewhere/" + file); }
  // Moves a file of the club folder elsewhere and leaves a link to it in its place.
  void MoveAndLink(const std::string& file) {
    fs::rename(Club(file), Elsewhere(file));
    fs::create_symlink(Elsewhere(file), Club(file));
  }
  std::vector<std::string> ClubFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.File("club"))) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_support::TempDir dir_;
  testing_support::StoreSession session_;
};

// Data and index files the user keeps elsewhere through links: the rebuild writes
// through the links, which stay, and the files they point to hold the rebuilt fileblock.
TEST_F(RebuildLinksTest, LinkedDataAndIndexFilesAreRewrittenThroughTheirLinks) {
  const std::vector<std::vector<std::string>> cases = {
      {"Arch.DAT", "Arch.IX"}, {"Arch.DAT"}, {"Arch.IX"}};
  for (const auto& linked : cases) {
    SCOPED_TRACE(linked.size() == 2 ? "both" : linked[0]);
    for (const auto& entry : fs::directory_iterator(dir_.File("club"))) fs::remove(entry);
    for (const auto& entry : fs::directory_iterator(dir_.File("elsewhere"))) fs::remove(entry);
    const std::vector<Record> records = Participants(300);
    MakeDataFile(Club("Arch"), records, {5, 6});
    for (const std::string& file : linked) MoveAndLink(file);

    RebuildParticipants(Club("Arch"));
    ASSERT_TRUE(IsamSuccess) << IsamError;
    for (const std::string& file : linked) {
      EXPECT_TRUE(fs::is_symlink(Club(file))) << file << " is no longer a link";
    }
    EXPECT_EQ(ClubFiles(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
    ExpectHolds(Club("Arch"), testing_support::LiveRecords(records, {5, 6}));
  }
}

// A link placed under the name of the key sort's scratch file is not written through
// (a small sort budget makes the sort write runs there).
TEST_F(RebuildLinksTest, TheSortsScratchFileIsNeverWrittenThroughALink) {
  const std::vector<Record> records = Participants(3000);
  MakeDataFile(Club("Arch"), records);
  testing_support::WriteFileBytes(Elsewhere("precious"), {'k', 'e', 'e', 'p'});
  fs::create_symlink(Elsewhere("precious"), Club("Arch~.SRT"));
  store::SetSortBudgetForTesting(64 * 1024);
  RebuildParticipants(Club("Arch"));
  store::SetSortBudgetForTesting(0);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_EQ(testing_support::FileBytes(Elsewhere("precious")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  ExpectHolds(Club("Arch"), records);
}

// A folder under the scratch file's name (no working file: it stays) fails a rebuild
// whose sort needs the file, and the failure names it; the next rebuild, once the
// folder is gone, recovers everything from the save file.
TEST_F(RebuildLinksTest, AScratchFileThatCannotBeMadeIsNamedAsTheFailuresFile) {
  const std::vector<Record> records = Participants(3000);
  MakeDataFile(Club("Arch"), records);
  fs::create_directory(Club("Arch~.SRT"));
  store::SetSortBudgetForTesting(64 * 1024);
  RebuildSummary summary;
  FileblockRebuild(Club("Arch"), kRecordLength, kIndexCount, kKeyDefinitions, testing_support::ParticipantLikeKey,
                   summary);
  EXPECT_EQ(IsamError, store::kErrOs);
  EXPECT_EQ(summary.failedFile, Club("Arch~.SRT"));
  fs::remove(Club("Arch~.SRT"));
  RebuildParticipants(Club("Arch"));
  store::SetSortBudgetForTesting(0);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ExpectHolds(Club("Arch"), records);
}

// A link named Arch.MSG is refused before anything changes; its target is left alone.
TEST_F(RebuildLinksTest, MessageFileThatIsALinkIsRefusedWithNothingChanged) {
  std::vector<Record> records = Participants(10);
  records.push_back(records[2]);  // a duplicate the rebuild would report
  MakeDataFile(Club("Arch"), records);
  testing_support::WriteFileBytes(Elsewhere("precious"), {'k', 'e', 'e', 'p'});
  fs::create_symlink(Elsewhere("precious"), Club("Arch.MSG"));
  const std::vector<uint8_t> data = testing_support::FileBytes(Club("Arch.DAT"));
  const std::vector<uint8_t> index = testing_support::FileBytes(Club("Arch.IX"));

  RebuildSpace space;
  FileblockRebuildCheck(Club("Arch"), kRecordLength, kIndexCount, kKeyDefinitions, space);
  EXPECT_EQ(IsamError, store::kErrMessageFileBase + store::kTextErrorLink);
  RebuildParticipants(Club("Arch"));
  EXPECT_EQ(IsamError, store::kErrMessageFileBase + store::kTextErrorLink);
  EXPECT_EQ(testing_support::FileBytes(Elsewhere("precious")),
            (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  EXPECT_EQ(testing_support::FileBytes(Club("Arch.DAT")), data);
  EXPECT_EQ(testing_support::FileBytes(Club("Arch.IX")), index);
  EXPECT_EQ(ClubFiles(), (std::vector<std::string>{"Arch.DAT", "Arch.IX", "Arch.MSG"}));
}

// Working files stopped work left (a rebuild's new index or copy of the data file, a
// key sort's scratch file) are told with their sizes, and the next rebuild removes
// them; names outside the pattern, a link under a working name (and the file it points
// to) and a folder under one stay.
TEST_F(RebuildLinksTest, WorkingFilesLeftAreListedAndTheNextRebuildRemovesThemAlone) {
  const std::vector<Record> records = Participants(50);
  MakeDataFile(Club("Arch"), records);
  testing_support::WriteFileBytes(Club("Arch~aB3dE9.IX"), std::vector<uint8_t>(10000, 1));
  testing_support::WriteFileBytes(Club("Arch~XyZ123.SAV"), std::vector<uint8_t>(500, 2));
  testing_support::WriteFileBytes(Club("Arch~.SRT"), std::vector<uint8_t>(300, 3));
  const std::vector<std::string> not_ours = {"Arch~abcde.IX", "Arch~abcdef.IXX", "Arch~abc-ef.IX",
                                             "Other~abcdef.IX"};
  for (const std::string& name : not_ours) testing_support::WriteFileBytes(Club(name), {4});
  testing_support::WriteFileBytes(Elsewhere("precious"), {'k', 'e', 'e', 'p'});
  fs::create_symlink(Elsewhere("precious"), Club("Arch~LINK01.IX"));
  fs::create_directory(Club("Arch~DIR001.IX"));

  std::vector<WorkingFile> left;
  FileblockWorkingFiles(Club("Arch"), left);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].name, Club("Arch~.SRT"));
  EXPECT_EQ(left[0].size, 300u);
  EXPECT_EQ(left[1].name, Club("Arch~XyZ123.SAV"));
  EXPECT_EQ(left[1].size, 500u);
  EXPECT_EQ(left[2].name, Club("Arch~aB3dE9.IX"));
  EXPECT_EQ(left[2].size, 10000u);

  RebuildParticipants(Club("Arch"));
  ASSERT_TRUE(IsamSuccess) << IsamError;
  std::vector<std::string> expected = {"Arch.DAT", "Arch.IX", "Arch~DIR001.IX", "Arch~LINK01.IX"};
  expected.insert(expected.end(), not_ours.begin(), not_ours.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ClubFiles(), expected);
  EXPECT_EQ(testing_support::FileBytes(Elsewhere("precious")), (std::vector<uint8_t>{'k', 'e', 'e', 'p'}));
  FileblockWorkingFiles(Club("Arch"), left);
  EXPECT_TRUE(left.empty());
  ExpectHolds(Club("Arch"), records);
}

// The room of working files the rebuild removes first counts as free: the 1.8 GB that
// stopped rebuilds left must not make the next one refuse for want of space.
TEST_F(RebuildFilesTest, TheRoomOfWorkingFilesLeftCountsAsFree) {
  const std::vector<Record> records = Participants(2000);
  MakeDataFile("Arch", records);
  RebuildSpace space;
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  files_->SetFreeSpace(space.needed - 1000);
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  EXPECT_EQ(IsamError, store::kErrShortWrite);
  files_->SetContents("Arch~000042.IX", std::vector<uint8_t>(1000, 9));
  FileblockRebuildCheck("Arch", kRecordLength, kIndexCount, kKeyDefinitions, space);
  EXPECT_TRUE(IsamSuccess) << IsamError;
  EXPECT_TRUE(space.enough());
  RebuildParticipants("Arch");
  ASSERT_TRUE(IsamSuccess) << IsamError;
  EXPECT_FALSE(files_->Has("Arch~000042.IX"));
  ExpectHolds("Arch", records);
}

}  // namespace
