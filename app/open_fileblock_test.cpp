// Tests of opening the club's fileblock: the repairs offered, Save mode, the lock against
// other programs and the rebuild.
#include "app/open_fileblock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_support.h"
#include "app/colours.h"
#include "console/scripted_console.h"
#include "participant/club_test_support.h"
#include "participant/write_access.h"
#include "testing/store_session.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::Entrant;
using testing_support::FileBytes;
using testing_support::WriteFileBytes;

// Stored in the order SMITH, ADAMS, BROWN, which is not Last Name order, so a test that expects
// ADAMS, BROWN, SMITH also proves that the index was read and not the data file from front to
// back.
const std::vector<Entrant> kThree = {
    {"SMITH", "JOHN", 0, 1, {100, 200}, "RIDEAU BOWMEN"},
    {"ADAMS", "MARY", 0, 0, {300}, "QUINTE"},
    {"BROWN", "ED", 0, 3, {50}, "QUINTE"},
};

// Club() is one static object for the whole test program, so the fixture points it at the test's
// own folder and must leave it closed and unlocked for the next test. The record store is not
// started here: each test does that itself after laying out its files.
class OpenFileblockTest : public testing::ClubFolderTest {
 public:
  OpenFileblockTest() {
    SetColours(kColourTextSet);
    ResetState();
    Club().name = dir_.File("Arch");
  }
  ~OpenFileblockTest() override {
    // A test may end with the fileblock open, also after a failed ASSERT. It is closed while the
    // record store still runs, and the handle is then set to null whatever the close did, because
    // Club() outlives this fixture.
    if (Club().fileblock != nullptr) FileblockClose(Club().fileblock);
    Club().fileblock = nullptr;
    Club().lock.Release();
    StopRecordStore();
  }

  // Checks that the question is on the message line, then answers it.
  void Answer(const std::string& question, KeyWord key) {
    // Only queues the check and the key; both run later, when the program waits at its question.
    // Call it before the function under test, which would otherwise wait with nothing scripted.
    // The question is captured by value because the step runs after this call has returned.
    script_.Then([this, question] { EXPECT_EQ(testing::MessageText(script_), question); });
    testing::AnswerLater(script_, {key});
  }
  // The participants in index 1 order, by last name.
  std::vector<std::string> LastNames() {
    std::vector<std::string> names;
    RecordRef ref = 0;
    std::string key;
    // IsamSuccess carries the loop: IndexNext fails after the last entry and ends it, and a
    // fileblock without participants gives an empty list.
    IndexSearch(Club().fileblock, 1, ref, key);
    while (IsamSuccess) {
      participant::ParticipantRecord r;
      RecordRead(Club().fileblock, ref, r.Bytes());
      names.push_back(r.LastName());
      IndexNext(Club().fileblock, 1, ref, key);
    }
    return names;
  }
  // The data header's RecordLength (offset 12, 32-bit little-endian).
  void SetHeaderRecordLength(std::uint8_t length) {
    std::vector<std::uint8_t> data = FileBytes(File("Arch.DAT"));
    // Replaces the low byte only; the other three keep what the file had. The file must exist and
    // be closed, since the whole of it is read, changed and written back.
    data[12] = length;
    WriteFileBytes(File("Arch.DAT"), data);
  }
  // The data header's index count (offset 16, read by its low byte).
  void SetHeaderIndexCount(std::uint8_t count) {
    std::vector<std::uint8_t> data = FileBytes(File("Arch.DAT"));
    // With 3 or 4 here the layout check's question for the fifth index fails, and the open reports
    // kErrHeaderIndexCount.
    data[16] = count;
    WriteFileBytes(File("Arch.DAT"), data);
  }
  void MarkUnclean() {
    std::vector<std::uint8_t> data = FileBytes(File("Arch.DAT"));
    // A nonzero byte here makes the next open fail with kErrNotClosed, the state of a data file
    // that was never closed properly.
    data[20] = 1;
    WriteFileBytes(File("Arch.DAT"), data);
  }

  ScriptedConsole script_;
};

// Runs one open for each way it can fail, with a Yes or a No at the question. After Yes the open
// loop repairs and tries again, and that second try must succeed without a further question; after
// No it must return false with the data file unchanged.
TEST_F(OpenFileblockTest, EachFailureOffersItsRepairAndNoGivesUp) {
  struct Case {
    const char* what;
    std::function<void(OpenFileblockTest&)> setup;
    std::string question;
    KeyWord answer;
    bool opened;
    std::vector<std::string> names_after;  // the files then in the folder
    // Compared only when opened is true, so the cases that decline leave it empty.
    std::vector<std::string> participants; // Last Name order after a successful open
  } cases[] = {
      {"empty folder, No", [](OpenFileblockTest&) {}, "Data file does not exist. Create new? [Y]", 'n',
       false, {}, {}},
      {"empty folder, Enter creates", [](OpenFileblockTest&) {},
       "Data file does not exist. Create new? [Y]", kKeyEnter, true, {"Arch.DAT", "Arch.IX"}, {}},
      {"unclean, Yes rebuilds",
       [](OpenFileblockTest& t) {
         // Record 3 (BROWN) is deleted before the rebuild, so the rebuilt index must list ADAMS
         // and SMITH only.
         participant::testing::MakeClub(t.File("Arch"), kThree, {3});
         t.MarkUnclean();
       },
       "Index file defective. Rebuild it? [Y]", 'y', true, {"Arch.DAT", "Arch.IX"}, {"ADAMS", "SMITH"}},
      {"unclean, No",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         t.MarkUnclean();
       },
       "Index file defective. Rebuild it? [Y]", 'N', false, {"Arch.DAT", "Arch.IX"}, {}},
      {"index file missing",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         // A missing index file leads to the same question as an unclean data file: with Arch.DAT
         // present the open reports kErrNotClosed, not kErrFileNotFound.
         std::filesystem::remove(t.File("Arch.IX"));
       },
       "Index file defective. Rebuild it? [Y]", kKeyEnter, true, {"Arch.DAT", "Arch.IX"},
       {"ADAMS", "BROWN", "SMITH"}},
      {"only the save file of a rebuild",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         // The state a rebuild leaves when it is cut short: the records exist only under the save
         // file's name. The open then fails with kErrFileNotFound, and the save file decides
         // between this question and the offer to create new files.
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
         std::filesystem::remove(t.File("Arch.IX"));
       },
       "Only data save file found. Rebuild fileblock? [Y]", kKeyEnter, true, {"Arch.DAT", "Arch.IX"},
       {"ADAMS", "BROWN", "SMITH"}},
      {"only the save file, No",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
       },
       "Only data save file found. Rebuild fileblock? [Y]", 'n', false, {"Arch.IX", "Arch.SAV"}, {}},
      {"a damaged data header",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         std::vector<std::uint8_t> data = FileBytes(t.File("Arch.DAT"));
         data[16] = 101;  // more indexes than a fileblock may have
         WriteFileBytes(t.File("Arch.DAT"), data);
       },
       "Data error 10060. Attempt rebuild? [Y]", 'Y', true, {"Arch.DAT", "Arch.IX"},
       {"ADAMS", "BROWN", "SMITH"}},
      {"a damaged data header, No",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         std::vector<std::uint8_t> data = FileBytes(t.File("Arch.DAT"));
         data[16] = 101;
         WriteFileBytes(t.File("Arch.DAT"), data);
       },
       "Data error 10060. Attempt rebuild? [Y]", 'n', false, {"Arch.DAT", "Arch.IX"}, {}},
      {"a header with another record length, Yes reads the records in their own length",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         // Any length other than kParticipantSize is refused as kErrRecordTooShort, 10020, whether
         // the header's value is too small or too large; the next case uses 200.
         t.SetHeaderRecordLength(50);
       },
       "Data error 10020. Attempt rebuild? [Y]", 'Y', true, {"Arch.DAT", "Arch.IX"},
       {"ADAMS", "BROWN", "SMITH"}},
      {"a header with another record length, No",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         t.SetHeaderRecordLength(200);
       },
       "Data error 10020. Attempt rebuild? [Y]", 'n', false, {"Arch.DAT", "Arch.IX"}, {}},
      {"a header with fewer indexes than five",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         t.SetHeaderIndexCount(3);
       },
       "Data error 10060. Attempt rebuild? [Y]", 'Y', true, {"Arch.DAT", "Arch.IX"},
       {"ADAMS", "BROWN", "SMITH"}},
      {"a header with fewer indexes than five, No",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         // One index short of five, the nearest count below the right one: the question for key 5
         // already fails, so the sixth is never asked about.
         t.SetHeaderIndexCount(4);
       },
       "Data error 10060. Attempt rebuild? [Y]", 'n', false, {"Arch.DAT", "Arch.IX"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share the fixture's one folder, so the files of the case before must go first, or
    // an empty-folder case would find them.
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    c.setup(*this);
    // Taken after the setup, so it includes the damage made on purpose. Where the setup leaves no
    // Arch.DAT, the comparison below shows that none was created.
    const std::vector<std::uint8_t> data_before = FileBytes(File("Arch.DAT"));
    StartRecordStore(0, 10000, 0);
    Answer(c.question, c.answer);
    EXPECT_EQ(OpenParticipantFileblock(), c.opened);
    // Nothing left in the script means that the question was asked and its key was read.
    EXPECT_TRUE(script_.Exhausted());
    EXPECT_EQ(Club().fileblock != nullptr, c.opened);
    if (c.opened) {
      EXPECT_EQ(LastNames(), c.participants);
      // Closed before the folder is listed and before the store stops, so that the next case
      // starts with no open handle.
      FileblockClose(Club().fileblock);
    } else {
      EXPECT_EQ(FileBytes(File("Arch.DAT")), data_before) << "declining touches nothing";
    }
    // After a Yes this also shows that the rebuild has removed its own save file: Arch.SAV is in
    // no list of a case that opened.
    EXPECT_EQ(Names(), c.names_after);
    StopRecordStore();
    Club().lock.Release();
  }
}

TEST_F(OpenFileblockTest, AFileblockThatOpensAsksNothingAndSaveModeKeepsItsJournal) {
  participant::testing::MakeClub(File("Arch"), kThree);
  StartRecordStore(0, 10000, 0);
  // The open passes this flag on to FileblockOpen, so it must be set before the call; setting it
  // afterwards would not give this fileblock a journal.
  State().save_mode_flag = true;
  ASSERT_TRUE(OpenParticipantFileblock());
  EXPECT_TRUE(Exists("Arch.DIA"));
  EXPECT_EQ(LastNames(), (std::vector<std::string>{"ADAMS", "BROWN", "SMITH"}));
  // A blank message line shows that neither a question nor the notice about an old save file
  // appeared.
  EXPECT_EQ(script_.RowText(25), std::string(80, ' '));
}

// The club lock is asked for before the first open, so a refusal ends the call with one notice and
// no repair offered. The second case shows that the lock also covers a club of which only the save
// file is left.
TEST_F(OpenFileblockTest, FilesHeldByAnotherProgramAreRefusedBeforeAnythingIsTouched) {
  struct Case {
    const char* what;
    std::function<void(OpenFileblockTest&)> setup;
  } cases[] = {
      {"the data file", [](OpenFileblockTest& t) { participant::testing::MakeClub(t.File("Arch"), kThree); }},
      {"the save file of a rebuild",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    c.setup(*this);
    const std::vector<std::string> names = Names();
    participant::ClubLock other;
    // Stands for the other program: a second lock object on the same files, taken before the open
    // under test.
    ASSERT_EQ(other.Acquire(File("Arch")), participant::ClubLock::Outcome::kHeld);
    StartRecordStore(0, 10000, 0);
    script_.Then([this] {
      // The notice adds the leading blank and the "Press any key..." to the text of kFilesInUse;
      // the key scripted below dismisses it.
      EXPECT_EQ(testing::MessageText(script_),
                " The club's files are in use by another program. Press any key...");
    });
    script_.Key('x');
    EXPECT_FALSE(OpenParticipantFileblock());
    EXPECT_TRUE(script_.Exhausted());
    EXPECT_EQ(Names(), names);
    // Club().lock was refused in this test, so unlike in the other loops there is no lock of the
    // program's own to release.
    StopRecordStore();
  }
}

// Folders and files that refuse writing, as the operating system would report them to
// a user without the right (the tests run with every right).
class UnwritableFilesTest : public OpenFileblockTest {
 public:
  // The probe is global and captures this fixture, so it must be taken out before the fixture is
  // gone. This destructor runs before the base class closes the fileblock.
  ~UnwritableFilesTest() override { participant::SetWriteAccessProbe({}); }
  // The folder, or the file of this extension, refuses writing with err.
  void Refuse(const std::string& what, int err) {
    participant::SetWriteAccessProbe([this, what, err](const std::string& path, bool folder) {
      // An empty `what` refuses the folder check alone; otherwise only the one file is refused.
      // Refuse("DAT", EACCES) answers EACCES for Arch.DAT and 0 for Arch.IX.
      const bool hit = what.empty() ? folder : path == File("Arch." + what);
      return hit ? err : 0;
    });
  }
};

// Each setup makes the open fail in a way that would normally bring a question. OfferRepair tests
// write access before it looks at the error, so the notice must come instead, and the open must
// give up.
TEST_F(UnwritableFilesTest, NoRepairIsOfferedThatCouldNotWorkAndNothingIsChanged) {
  struct Case {
    const char* what;
    std::function<void(OpenFileblockTest&)> setup;
    std::string refused;  // "" the folder, else the file's extension
    int err;
    const char* notice;
  } cases[] = {
      {"a read-only data file",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         t.MarkUnclean();
       },
       "DAT", EACCES, " The club's files cannot be written: permission denied. Press any key..."},
      {"a read-only index file",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         t.SetHeaderRecordLength(100);
       },
       "IX", EACCES, " The club's files cannot be written: permission denied. Press any key..."},
      {"an empty folder that cannot be written", [](OpenFileblockTest&) {}, "", EACCES,
       " The club's folder cannot be written: permission denied. Press any key..."},
      {"the save file of a rebuild on a read-only file system",
       [](OpenFileblockTest& t) {
         participant::testing::MakeClub(t.File("Arch"), kThree);
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
       },
       "", EROFS, " The club's folder cannot be written: read-only file system. Press any key..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    c.setup(*this);
    // Contents are kept in the order of Names(), so comparing both the names and this list covers
    // every file in the folder, not just the data file.
    std::vector<std::vector<std::uint8_t>> before;
    for (const std::string& name : Names()) before.push_back(FileBytes(File(name)));
    const std::vector<std::string> names = Names();
    // Comes after the setup and replaces the refusal of the case before.
    Refuse(c.refused, c.err);
    StartRecordStore(0, 10000, 0);
    script_.Then([this, &c] { EXPECT_EQ(testing::MessageText(script_), c.notice); });
    script_.Key('x');
    EXPECT_FALSE(OpenParticipantFileblock());
    EXPECT_TRUE(script_.Exhausted()) << "no question follows";
    EXPECT_EQ(Names(), names);
    std::vector<std::vector<std::uint8_t>> after;
    for (const std::string& name : Names()) after.push_back(FileBytes(File(name)));
    EXPECT_EQ(after, before);
    Club().lock.Release();
    StopRecordStore();
  }
}

TEST_F(UnwritableFilesTest, F10InAFolderThatCannotBeWrittenSaysWhyAndKeepsTheFileblockOpen) {
  participant::testing::MakeClub(File("Arch"), kThree);
  StartRecordStore(0, 10000, 0);
  ASSERT_TRUE(OpenParticipantFileblock());
  // Set after the open, so that F10 is the first to meet it.
  Refuse("", EACCES);
  script_.Then([this] {
    EXPECT_EQ(testing::MessageText(script_), " The club's folder cannot be written: permission denied. Press any key...");
  });
  script_.Key('x');
  // A completed F10 would show the list from the start in Last Name order. A key other than that
  // one, still in place at the end, proves that the command turned back before that step.
  State().key_number = participant::kKeyCity;
  EXPECT_TRUE(RebuildCommand()) << "the program goes on";
  ASSERT_NE(Club().fileblock, nullptr);
  EXPECT_EQ(LastNames(), (std::vector<std::string>{"ADAMS", "BROWN", "SMITH"})) << "open and whole";
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
  EXPECT_EQ(State().key_number, participant::kKeyCity) << "the list stays as it was";
}

// A rebuild puts a new file under the name Arch.DAT, and a lock on the old file would not cover
// it. The lock is therefore refreshed at the first progress report and again before the second
// open; a second lock object must now be refused.
TEST_F(OpenFileblockTest, ARebuiltFileblockIsLockedAgainstOtherPrograms) {
  participant::testing::MakeClub(File("Arch"), kThree);
  MarkUnclean();
  StartRecordStore(0, 10000, 0);
  Answer("Index file defective. Rebuild it? [Y]", kKeyEnter);
  ASSERT_TRUE(OpenParticipantFileblock());
  participant::ClubLock other;
  EXPECT_EQ(other.Acquire(File("Arch")), participant::ClubLock::Outcome::kInUse);
}

// An Arch.SAV beside a fileblock that opens is older than the data (a rebuild leaves the
// data file missing or unclean until it ends): the open says so, and F10 refuses.
TEST_F(OpenFileblockTest, AnOldSaveFileBesideAnOpenedFileblockIsReported) {
  participant::testing::MakeClub(File("Arch"), kThree);
  // A copy made while the fileblock is closed leaves Arch.DAT clean, so the open succeeds and only
  // the notice follows; it does not turn the result into a failure.
  std::filesystem::copy_file(File("Arch.DAT"), File("Arch.SAV"));
  StartRecordStore(0, 10000, 0);
  script_.Then([this] {
    EXPECT_EQ(testing::MessageText(script_),
              " Old Arch.SAV found: remove it; F10 refuses while it is there. Press any key...");
  });
  script_.Key('x');
  ASSERT_TRUE(OpenParticipantFileblock());
  EXPECT_TRUE(script_.Exhausted());
  EXPECT_EQ(LastNames(), (std::vector<std::string>{"ADAMS", "BROWN", "SMITH"}));
}

// F10 when a rebuild would refuse: a notice says why, the fileblock stays open and no
// file changes.
TEST_F(OpenFileblockTest, RebuildCommandTellsWhyARebuildWouldRefuseAndGoesOn) {
  struct Case {
    const char* what;
    std::function<void(OpenFileblockTest&)> setup;  // after the open
    const char* notice;
  } cases[] = {
      {"an old Arch.SAV",
       [](OpenFileblockTest& t) { std::filesystem::copy_file(t.File("Arch.DAT"), t.File("Arch.SAV")); },
       " Rebuild refused: remove the old Arch.SAV first. Press any key..."},
      {"Arch.MSG a link",
       [](OpenFileblockTest& t) {
         WriteFileBytes(t.File("elsewhere"), {'k'});
         std::filesystem::create_symlink(t.File("elsewhere"), t.File("Arch.MSG"));
       },
       " Rebuild refused: Arch.MSG is a symbolic link. Press any key..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    participant::testing::MakeClub(File("Arch"), kThree);
    StartRecordStore(0, 10000, 0);
    ASSERT_TRUE(OpenParticipantFileblock());
    // Must follow the open: with an Arch.SAV already there the open itself would show its notice
    // and use up the scripted key.
    c.setup(*this);
    const std::vector<std::uint8_t> data = FileBytes(File("Arch.DAT"));
    const std::vector<std::string> names = Names();
    script_.Then([this, notice = std::string(c.notice)] { EXPECT_EQ(testing::MessageText(script_), notice); });
    script_.Key('x');
    // True means that the command loop may go on, since the refusal came before the fileblock was
    // closed.
    EXPECT_TRUE(RebuildCommand());
    EXPECT_TRUE(script_.Exhausted());
    ASSERT_NE(Club().fileblock, nullptr);
    EXPECT_EQ(LastNames(), (std::vector<std::string>{"ADAMS", "BROWN", "SMITH"}));
    FileblockClose(Club().fileblock);
    EXPECT_EQ(FileBytes(File("Arch.DAT")), data);
    EXPECT_EQ(Names(), names);
    StopRecordStore();
    Club().lock.Release();
  }
}

// A repair whose rebuild refuses (a clean data file without its index, an old save
// file beside it) tells why; the question comes again and No gives up, nothing changed.
TEST_F(OpenFileblockTest, ARepairWhoseRebuildRefusesTellsWhy) {
  participant::testing::MakeClub(File("Arch"), kThree);
  std::filesystem::copy_file(File("Arch.DAT"), File("Arch.SAV"));
  // Without its index the clean data file fails to open with kErrNotClosed, and the save file
  // beside it then makes the rebuild refuse with kErrStaleSaveFile.
  std::filesystem::remove(File("Arch.IX"));
  const std::vector<std::uint8_t> data = FileBytes(File("Arch.DAT"));
  StartRecordStore(0, 10000, 0);
  Answer("Index file defective. Rebuild it? [Y]", 'y');
  script_.Then([this] {
    EXPECT_EQ(testing::MessageText(script_),
              " Arch.SAV is older than Arch.DAT: remove it, then rebuild. Press any key...");
  });
  script_.Key('x');
  // The refused rebuild still counts as a repair tried, so the loop opens again, meets the same
  // error and asks the same question. Without this No it would wait for another answer.
  Answer("Index file defective. Rebuild it? [Y]", 'n');
  EXPECT_FALSE(OpenParticipantFileblock());
  EXPECT_TRUE(script_.Exhausted());
  EXPECT_EQ(FileBytes(File("Arch.DAT")), data);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.SAV"}));
}

TEST_F(OpenFileblockTest, TheRebuildShowsItsProgressAndReportsItsSuccess) {
  participant::testing::MakeClub(File("Arch"), kThree, {2});
  StartRecordStore(0, 10000, 0);
  // The rebuild works on the closed files by name, so no open comes first. Record 2 was deleted,
  // which leaves two of the three to be read and written.
  ASSERT_TRUE(RebuildParticipantFileblock().ok());
  // The last report: index 5, RecordRef 2 of the two records left.
  EXPECT_EQ(testing::MessageText(script_),
            "Working on key --> 5   records read -->      2   written -->      2");
  // The successful rebuild left no save file, so with the data file gone too there are no records
  // to rebuild from, and the store's error must come back as the status code.
  std::filesystem::remove(File("Arch.DAT"));
  const store::Status failed = RebuildParticipantFileblock();
  EXPECT_FALSE(failed.ok());
  EXPECT_EQ(failed.code(), 10410);
}

}  // namespace
}  // namespace app
