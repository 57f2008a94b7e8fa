#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/browser_rows.h"
#include "app/program_test_fixture.h"
#include "club/club_lock.h"
#include "console/console.h"
#include "store/fault_files.h"
#include "store/file_services.h"

namespace app {
namespace {

using namespace console;  // key words
using club::testing::Entrant;
using testing::kSaveModeQuestion;
using testing_support::FileBytes;

class StartupTest : public testing::ProgramTest {};

const std::vector<Entrant> kTwo = {
    {"SMITH", "JOHN", 0, 1, {100, 200, 300, 400}, "RIDEAU BOWMEN"},
    {"ADAMS", "MARY ANNE", 0, 0, {5, 50, 500}, "QUINTE"},
};

TEST_F(StartupTest, TheBannerShowsFiveSecondsThenTheSaveModeQuestionOnTheInitializingScreen) {
  script_->Wait(100);
  Check([this] {
    EXPECT_EQ(script_->RowText(1), std::string(80, '\xB1'));
    EXPECT_EQ(script_->AttrRuns(1), "01*80");
    EXPECT_EQ(script_->AttrRuns(8), "01*4 10*35 01*41");
    EXPECT_EQ(Cells(9, 6, 14), "Your Club Name");
    EXPECT_EQ(script_->AttrRuns(9), "01*4 10*1 9F*14 10*20 01*41");
    EXPECT_EQ(Cells(11, 15, 17), "(Scores Database)");
    EXPECT_EQ(Cells(13, 6, 33), "For All Club & Competition Shoots");
    EXPECT_EQ(Cells(15, 5, 36), "            Version 1.01           \xB1");
    EXPECT_EQ(script_->RowAttrs(13)[5], '\x1F');
    EXPECT_EQ(CursorShape() & 0x2000, 0x2000) << "the cursor is hidden";
  });
  script_->Wait(6000);  // beyond the banner: the check below comes at the question
  Check([this] {
    EXPECT_GE(ClockTicks(), 5000u * 182 / 10000) << "five seconds have passed";
    EXPECT_EQ(Line(), kSaveModeQuestion);
    EXPECT_EQ(Cells(1, 44, 14), " Initializing ");
    EXPECT_EQ(Cells(2, 1, 2), "\xD5\xCD");
    EXPECT_EQ(script_->AttrRuns(3), "1F*1 6B*78 1F*1") << "cleared in NormalColour inside the frame";
    EXPECT_EQ(CursorShape(), StartCursorShape());
  });
  script_->Wait(20).Key('n');
  Answer("Data file does not exist. Create new? [Y]", 'n');
  SeeTimed("Files could not be opened. Program aborting.");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "nothing is created";
}

TEST_F(StartupTest, AFirstStartCreatesTheFileblockAndOffersToAddAParticipantUntilQuit) {
  StartNormally();
  Answer("Data file does not exist. Create new? [Y]", kKeyEnter);
  Answer("There are no records. Add one? [Y]", 'n');
  Answer("Quit program? [N]", kKeyEnter);  // No: the Browser is entered again and asks again
  Answer("There are no records. Add one? [Y]", kKeyEnter);
  Check([this] { EXPECT_EQ(calls_, std::vector<std::string>{"add"}); });
  Answer("There are no records. Add one? [Y]", 'N');
  Answer("Quit program? [N]", 'Y');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
  EXPECT_EQ(FileBytes(File("Arch.DAT"))[20], 0) << "closed cleanly";
  EXPECT_EQ(script_->AttrRuns(1), "07*80") << "the screen cleared in the text colour of the start";
  EXPECT_EQ(script_->RowText(25), std::string(80, ' '));
}

TEST_F(StartupTest, TheMainScreenListsTheParticipantsUnderItsHeaderAndMenuLine) {
  MakeClub(kTwo);
  StartNormally();
  Check([this] {
    EXPECT_EQ(text::TrimRight(script_->RowText(1)),
              "Your club name goes here                      Main Menu         Key: Last Name");
    EXPECT_EQ(Cells(1, 46, 11), " Main Menu ");
    EXPECT_EQ(script_->AttrRuns(1), "1F*80");
    EXPECT_EQ(Cells(3, 2, 78), std::string(kBrowserHeading.substr(0, 78)));
    EXPECT_EQ(ListRow(1), "ADAMS, MARY ANNE    BAREBOW        5      50     500         0       555");
    EXPECT_EQ(ListRow(2), "SMITH, JOHN         LIMITED      100     200     300       400      1000");
    EXPECT_EQ(ListRow(3), "");
    EXPECT_EQ(script_->AttrRuns(3), "1F*1 4F*78 1F*1");
    EXPECT_EQ(script_->RowAttrs(4).substr(1, 78), std::string(78, '\x1E')) << "the cursor row";
    EXPECT_EQ(script_->RowAttrs(5).substr(1, 78), std::string(78, '\x6B'));
    EXPECT_EQ(Line(), "  F2-Add F3-Del F4-Find F5-Key F6-Filter F8-Print F9-Info F10-Rebuild Esc-Quit");
    // The scroll bar beside the list: up arrow on row 4, 18 cells, down arrow on row 23.
    EXPECT_EQ(Cells(4, 80, 1), "\x18");
    EXPECT_EQ(Cells(23, 80, 1), "\x19");
  });
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{});
}

TEST_F(StartupTest, SaveModeIsAskedAtEveryStartAndKeepsAJournalWhileChosen) {
  struct Case {
    KeyWord answer;
    bool save_mode;
  } cases[] = {{'y', true}, {'Y', true}, {'n', false}, {kKeyEnter, false}};
  MakeClub(kTwo);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    NewScript();
    Answer(kSaveModeQuestion, c.answer);
    const auto check = [&] {
      EXPECT_EQ(State().save_mode_flag, c.save_mode);
      EXPECT_EQ(Exists("Arch.DIA"), c.save_mode);
      EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
    };
    Check(check);
    script_->Key(kKeyF10);  // reopened in the same mode after the rebuild
    Check(check);
    Quit();
    EXPECT_EQ(Run(), 0);
  }
}

TEST_F(StartupTest, ARepairOfferedAtStartLeadsToTheMainList) {
  struct Case {
    const char* what;
    std::function<void(StartupTest&)> damage;
    const char* question;
  } cases[] = {
      {"a program stopped without closing the fileblock",
       [](StartupTest& t) {
         std::vector<std::uint8_t> data = FileBytes(t.File("Arch.DAT"));
         data[20] = 1;
         testing_support::WriteFileBytes(t.File("Arch.DAT"), data);
       },
       "Index file defective. Rebuild it? [Y]"},
      {"a rebuild stopped half-way",
       [](StartupTest& t) {
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
         std::filesystem::remove(t.File("Arch.IX"));
       },
       "Only data save file found. Rebuild fileblock? [Y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    MakeClub(kTwo, {});
    c.damage(*this);
    NewScript();
    StartNormally();
    Answer(c.question, kKeyEnter);
    Check([&] {
      EXPECT_EQ(ListRow(1).substr(0, 16), "ADAMS, MARY ANNE");
      EXPECT_EQ(ListRow(2).substr(0, 11), "SMITH, JOHN");
    });
    Quit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
  }
}

TEST_F(StartupTest, ASecondProgramIsRefusedWhileTheFilesAreInUse) {
  MakeClub(kTwo);
  const std::vector<std::uint8_t> before = FileBytes(File("Arch.DAT"));
  club::ClubLock other;  // another program working on the club's files
  ASSERT_EQ(other.Acquire(File("Arch")), club::ClubLock::Outcome::kHeld);
  StartNormally();
  Acknowledge(" The club's files are in use by another program. Press any key...");
  SeeTimed("Files could not be opened. Program aborting.");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes(File("Arch.DAT")), before);

  // While the program runs, it is the one holding the files.
  other.Release();
  NewScript();
  StartNormally();
  Check([this] {
    club::ClubLock second;
    EXPECT_EQ(second.Acquire(File("Arch")), club::ClubLock::Outcome::kInUse);
  });
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(other.Acquire(File("Arch")), club::ClubLock::Outcome::kHeld) << "given free at the end";
}

TEST_F(StartupTest, AParticipantAddedThroughTheFormIsListedAndStillThereAtTheNextStart) {
  setup_.commands = StandardCommands();
  StartNormally();
  Answer("Data file does not exist. Create new? [Y]", kKeyEnter);
  Answer("There are no records. Add one? [Y]", kKeyEnter);
  script_->Text("smith").Key(kKeyEnter).Text("john").Key(kKeyCtrlEnter);
  Check([this] {
    EXPECT_EQ(ListRow(1), "SMITH, JOHN         BAREBOW        0       0       0         0         0");
    EXPECT_EQ(Cells(1, 46, 11), " Main Menu ");
  });
  script_->Key(kKeyF2).Text("adams").Key(kKeyEnter).Text("mary").Key(kKeyCtrlEnter);
  Check([this] {
    EXPECT_EQ(ListRow(1).substr(0, 11), "ADAMS, MARY");
    EXPECT_EQ(ListRow(2).substr(0, 11), "SMITH, JOHN");
    EXPECT_EQ(script_->RowAttrs(4)[1], '\x1E') << "the new participant is the current one";
  });
  Quit();
  EXPECT_EQ(Run(), 0);

  NewScript();
  StartNormally();
  Check([this] {
    EXPECT_EQ(ListRow(1).substr(0, 11), "ADAMS, MARY");
    EXPECT_EQ(ListRow(2).substr(0, 11), "SMITH, JOHN");
  });
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(StartupTest, F5StepsThroughTheFiveOrdersKeepingTheCurrentParticipantAndF9TellsTheCounts) {
  setup_.commands = StandardCommands();
  MakeClub({{"SMITH", "JOHN", 0, 3, {100}, "RIDEAU BOWMEN", "", "KINGSTON"},
            {"ADAMS", "MARY", 0, 0, {300}, "QUINTE", "", "OTTAWA"},
            {"BROWN", "ED", 0, 1, {50}, "ARROWS", "", "PERTH"}});
  const char* key_names[] = {" Key: Total Score", " Key: City ", " Key: Class ", " Key : Home Club",
                             " Key: Last Name "};
  StartNormally();
  script_->Keys({kKeyDown, kKeyDown});  // SMITH
  for (const char* key_name : key_names) {
    script_->Key(kKeyF5);
    Check([this, key_name] {
      EXPECT_EQ(text::TrimRight(Cells(1, 64, 17)), text::TrimRight(key_name));
      int current = 0;
      for (int r = 1; r <= 20; ++r) {
        if (script_->RowAttrs(3 + r)[1] == '\x1E') current = r;
      }
      ASSERT_NE(current, 0) << key_name;
      EXPECT_EQ(ListRow(current).substr(0, 5), "SMITH") << key_name << ": the same participant stays current";
    });
  }
  script_->Key(kKeyF9);
  Acknowledge(" Records:3, Sections:3, Deleted:0, Mode:Normal, Station:0. Press any key...");
  Check([this] { EXPECT_EQ(Cells(1, 46, 11), " Main Menu "); });
  Quit();
  EXPECT_EQ(Run(), 0);
}

// The record store failing under the Browser, and at the close, through files whose
// reads and writes fail on demand.
class FailingFilesTest : public StartupTest {
 public:
  FailingFilesTest() { store::SetFileServices(&files_); }
  ~FailingFilesTest() override { store::SetFileServices(nullptr); }
  store::FaultFiles files_;
};

TEST_F(FailingFilesTest, ADiskErrorUnderTheBrowserEndsTheProgramWithItsNumber) {
  MakeClub(kTwo);
  StartNormally();
  Check([this] { files_.FailRead(1, store::Fault::kIoError); });
  script_->Key('+');  // reads the page's records again
  SeeTimed("Disk error, aborting.");
  script_->Wait(2000);  // the rest of the message's time
  Acknowledge(" IsamError: 10140. Press any key...");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(files_.Contents(File("Arch.DAT"))[20], 0) << "closed at the end all the same";
}

TEST_F(FailingFilesTest, AFailedCloseAtQuitWarnsThatTheDataMayBeCorrupt) {
  MakeClub(kTwo);
  StartNormally();
  Check([this] { files_.FailWrite(1, store::Fault::kIoError); });
  Quit();
  SeeTimed("Data may be corrupt.");
  EXPECT_EQ(Run(), 0);
  StartRecordStore(0, 10000, 0);
  EXPECT_TRUE(IsamSuccess) << "the record store was stopped all the same";
  StopRecordStore();
}

TEST_F(FailingFilesTest, AFailureBetweenClosingAndReopeningForF10EndsTheProgram) {
  struct Case {
    const char* what;
    std::function<void(store::FaultFiles&)> fault;
    const char* notice;
  } cases[] = {
      {"the close fails", [](store::FaultFiles& f) { f.FailWrite(1, store::Fault::kIoError); },
       " IsamError: 10140. Press any key..."},
      {"the rebuild fails", [](store::FaultFiles& f) { f.FailOpen(1, store::Fault::kIoError); },
       " Unable to rebuild data files. Press any key..."},
  };
  MakeClub(kTwo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewScript();
    StartNormally();
    Check([this, &c] { c.fault(files_); });
    script_->Key(kKeyF10);
    Acknowledge(c.notice);
    EXPECT_EQ(Run(), 0);
    files_.ClearFaults();
  }
  // The failed rebuild left the old records in the save file: the next start rebuilds
  // from it and every participant is there.
  NewScript();
  StartNormally();
  Answer("Only data save file found. Rebuild fileblock? [Y]", kKeyEnter);
  Check([this] {
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
    EXPECT_EQ(ListRow(2).substr(0, 5), "SMITH");
  });
  Quit();
  EXPECT_EQ(Run(), 0);
}

}  // namespace
}  // namespace app
