// Tests of the whole program: start-up, failing files, the main menu and the command
// loop.
#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app_state.h"
#include "app/app_test_support.h"
#include "app/browser_rows.h"
#include "app/colours.h"
#include "app/dialogue.h"
#include "app/open_fileblock.h"
#include "browser/browser_settings.h"
#include "console/commands.h"
#include "console/console.h"
#include "console/keys.h"
#include "participant/club_lock.h"
#include "participant/club_name.h"
#include "store/file_services.h"
#include "testing/fault_files.h"
#include "testing/fifo_release.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::Entrant;
using testing::kSaveModeQuestion;
using testing_support::FileBytes;

// ---- Start-up ----

class StartupTest : public testing::ProgramTest {};

// SMITH is stored before ADAMS, so a list that shows ADAMS first got its order from the index and
// not from the data file. The totals are 1000 and 555; the score left out for ADAMS counts as 0.
const std::vector<Entrant> kTwo = {
    {"SMITH", "JOHN", 0, 1, {100, 200, 300, 400}, "RIDEAU BOWMEN"},
    {"ADAMS", "MARY ANNE", 0, 0, {5, 50, 500}, "QUINTE"},
};

// The keys, waits and checks of these tests are queued first and played while Run is working, so a
// check sees the screen at its place in the script. What stands after Run sees the state the
// program left behind.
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
    // The box covers columns 5 to 39, so the 36 cells from column 5 end with one cell of the
    // shaded background. That pins the right edge of the box as well as the text.
    EXPECT_EQ(Cells(15, 5, 36), "            Version 1.01           \xB1");
    EXPECT_EQ(script_->RowAttrs(13)[5], '\x1F');
    EXPECT_EQ(CursorShape() & 0x2000, 0x2000) << "the cursor is hidden";
  });
  script_->Wait(6000);  // beyond the banner: the check below comes at the question
  Check([this] {
    // The clock runs at 18.2 ticks a second: 5000 ms give 5000 * 182 / 10000 = 91 ticks.
    EXPECT_GE(ClockTicks(), 5000u * 182 / 10000) << "five seconds have passed";
    EXPECT_EQ(MessageLine(), kSaveModeQuestion);
    EXPECT_EQ(Cells(1, 44, 14), " Initializing ");
    EXPECT_EQ(Cells(2, 1, 2), "\xD5\xCD");
    // RunProgram sets the text attribute to NormalColour before it clears the screen and draws the
    // frame afterwards, so columns 1 and 80 have the header colour and the 78 cells between them
    // the normal one.
    EXPECT_EQ(script_->AttrRuns(3), "1F*1 6B*78 1F*1") << "cleared in NormalColour inside the frame";
    EXPECT_EQ(CursorShape(), StartCursorShape());
  });
  script_->Wait(20).Key('n');
  // Refusing the new file makes OpenParticipantFileblock return false. RunProgram then shows the
  // timed message and ends with 0 without having entered the command loop.
  Answer("Data file does not exist. Create new? [Y]", 'n');
  SeeTimed("Files could not be opened. Program aborting.");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Names(), std::vector<std::string>{}) << "nothing is created";
}

TEST_F(StartupTest, AKeyEndsTheBannerEarlyAndIsNotTakenAsAnAnswer) {
  script_->Wait(500);
  Check([this] { EXPECT_EQ(Cells(9, 6, 14), "Your Club Name"); });
  // ShowBannerFor reads one key, the y. Were it left for the Save-mode question it would answer
  // Yes, and the Enter behind it would accept the default of whichever question came next.
  script_->Keys({'y', kKeyEnter});  // typed at once: neither answers what follows
  Check([this] {
    // The limit is 1000 * 182 / 10000 = 18 ticks, and the keys come about half a second into the
    // title, so a banner that ran its full 91 ticks would fail here.
    EXPECT_LT(ClockTicks(), 1000u * 182 / 10000) << "the title ended within a second";
    EXPECT_EQ(MessageLine(), kSaveModeQuestion);
  });
  StartNormally();
  EXPECT_FALSE(State().save_mode_flag);
  Answer("Data file does not exist. Create new? [Y]", 'n');
  SeeTimed("Files could not be opened. Program aborting.");
  EXPECT_EQ(Run(), 0);
}

TEST_F(StartupTest, TheClubsNameBesideItsFilesStandsOnTheTitleAndTheHeaderLine) {
  MakeClub(kTwo);
  std::string error;
  // The name is written as UTF-8, where the accented letter takes two bytes, and is shown in code
  // page 437, where it is the single byte 0x82. The 17 cells checked below are therefore 16
  // characters and one blank of the box.
  ASSERT_TRUE(participant::WriteClubName(dir_.path().string(), "Archers de Lévis", error)) << error;
  script_->Wait(100);
  Check([this] {
    EXPECT_EQ(Cells(9, 6, 17), "Archers de L\x82vis ");
    EXPECT_EQ(script_->RowAttrs(9).substr(5, 16), std::string(16, '\x9F'));
  });
  script_->Key(' ');  // no need to wait for the rest of the title
  StartNormally();
  Check([this] {
    EXPECT_EQ(text::TrimRight(script_->RowText(1)),
              text::PadOrTruncate("Archers de L\x82vis", 45) + " Main Menu         Key: Last Name");
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
  });
  Quit();
  EXPECT_EQ(Run(), 0);

  // A file that cannot serve is told; the program's own texts stand.
  const std::vector<std::uint8_t> bad = {'n', 'a', 'm', 'e', '=', 'A', 0x1B, 'B', '\n'};
  // The same folder now holds a file with the control character 0x1B in the name. The bytes are
  // compared again after the run, because a settings file that cannot be used must be reported and
  // left as it was.
  testing_support::WriteFileBytes(File("club.conf"), bad);
  NewScript();
  // The club name and the stations setting are both read from club.conf. RunProgram shows the
  // second error when its text differs from the first, so one bad line leads to one notice and the
  // Save-mode question follows directly.
  Acknowledge(" club.conf, line 1: the name holds a control character. Press any key...");
  StartNormally();
  Check([this] { EXPECT_EQ(Cells(1, 1, 24), "Your club name goes here"); });
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(FileBytes(File("club.conf")), bad);

  // A club.conf that is no file is refused at once, not waited on.
  std::filesystem::remove(File("club.conf"));
  // Opening a FIFO for reading normally blocks until a writer opens it, so a program that simply
  // opened club.conf would hang here. The guard's released() must still be false after the run,
  // which shows that nobody had to free a waiting reader.
  ASSERT_EQ(mkfifo(File("club.conf").c_str(), 0644), 0);
  const testing_support::FifoRelease release(File("club.conf"));
  NewScript();
  Acknowledge(" club.conf is a FIFO, not a settings file. Press any key...");
  StartNormally();
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(release.released()) << "the program waited on club.conf";
}

// Quits by way of the empty list. Answering No to "Add one?" becomes the Quit command, and
// answering No to that sets the command to 0, so the loop goes round and the Browser reports an
// empty list again.
TEST_F(StartupTest, AFirstStartCreatesTheFileblockAndOffersToAddAParticipantUntilQuit) {
  StartNormally();
  Answer("Data file does not exist. Create new? [Y]", kKeyEnter);
  Answer("There are no records. Add one? [Y]", 'n');
  Answer("Quit program? [N]", kKeyEnter);  // No: the Browser is entered again and asks again
  // Enter accepts the default Y. The add command bound here notes its call and stores nobody, so
  // the list is still empty and the same question must come back.
  Answer("There are no records. Add one? [Y]", kKeyEnter);
  Check([this] { EXPECT_EQ(calls_, std::vector<std::string>{"add"}); });
  Answer("There are no records. Add one? [Y]", 'N');
  Answer("Quit program? [N]", 'Y');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
  // Byte 20 of the data file is the one that the repair test below sets to 1 to imitate a program
  // that stopped without closing the fileblock.
  EXPECT_EQ(FileBytes(File("Arch.DAT"))[20], 0) << "closed cleanly";
  // RunProgram remembers the text attribute before it switches to NormalColour, and on a confirmed
  // Quit it puts that attribute back before the last clearing of the screen.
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
    // Only three scores were given for ADAMS; the fourth column shows 0 and the total is 5 + 50 +
    // 500 = 555.
    EXPECT_EQ(ListRow(1), "ADAMS, MARY ANNE    BAREBOW        5      50     500         0       555");
    EXPECT_EQ(ListRow(2), "SMITH, JOHN         LIMITED      100     200     300       400      1000");
    EXPECT_EQ(ListRow(3), "");
    EXPECT_EQ(script_->AttrRuns(3), "1F*1 4F*78 1F*1");
    // RowAttrs counts from 0, so substr(1, 78) is columns 2 to 79, the list without the frame's
    // two border columns.
    EXPECT_EQ(script_->RowAttrs(4).substr(1, 78), std::string(78, '\x1E')) << "the cursor row";
    EXPECT_EQ(script_->RowAttrs(5).substr(1, 78), std::string(78, '\x6B'));
    EXPECT_EQ(MessageLine(), "  F2-Add F3-Del F4-Find F5-Key F6-Filter F8-Print F9-Info F10-Rebuild Esc-Quit");
    // The scroll bar beside the list: up arrow on row 4, 18 cells, down arrow on row 23.
    EXPECT_EQ(Cells(4, 80, 1), "\x18");
    EXPECT_EQ(Cells(23, 80, 1), "\x19");
  });
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{});
}

// Goes through both letter cases of Yes, a No, and Enter, which takes the default N. The mode must
// hold twice in each run: after the first opening and after F10 has closed, rebuilt and reopened
// the fileblock.
TEST_F(StartupTest, SaveModeIsAskedAtEveryStartAndKeepsAJournalWhileChosen) {
  struct Case {
    KeyWord answer;
    bool save_mode;
  } cases[] = {{'y', true}, {'Y', true}, {'n', false}, {kKeyEnter, false}};
  // One club serves the four runs, so the n case, which comes after two runs in Save mode, also
  // shows that their journal is gone by then.
  MakeClub(kTwo);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    NewScript();
    Answer(kSaveModeQuestion, c.answer);
    // The lambda holds c by reference. That works because Run plays both checks within the same
    // pass of the loop, while c still exists.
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

// Each case damages a closed fileblock in one way, and the start must recognise it, ask the
// matching question and, on the default Yes, lead to the full list with no leftover files.
TEST_F(StartupTest, ARepairOfferedAtStartLeadsToTheMainList) {
  struct Case {
    const char* what;
    std::function<void(StartupTest&)> damage;
    const char* question;
  } cases[] = {
      {"a program stopped without closing the fileblock",
       [](StartupTest& t) {
         std::vector<std::uint8_t> data = FileBytes(t.File("Arch.DAT"));
         // MakeClub leaves a closed fileblock, so setting this one byte makes it look as if it had
         // been left open, with the records themselves untouched.
         data[20] = 1;
         testing_support::WriteFileBytes(t.File("Arch.DAT"), data);
       },
       "Index file defective. Rebuild it? [Y]"},
      {"a rebuild stopped half-way",
       [](StartupTest& t) {
         // Moving the data to the save name and removing the index leaves Arch.SAV alone, the
         // state in which just the save file can supply the records.
         std::filesystem::rename(t.File("Arch.DAT"), t.File("Arch.SAV"));
         std::filesystem::remove(t.File("Arch.IX"));
       },
       "Only data save file found. Rebuild fileblock? [Y]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The files of the case before must go first, or MakeClub would meet them in the folder. Names
    // returns its own list, so removing files does not disturb the loop.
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
    // Arch.SAV must be gone once the rebuild has succeeded; if it stayed, the names would not
    // match.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Arch.DAT", "Arch.IX"}));
  }
}

TEST_F(StartupTest, ASecondProgramIsRefusedWhileTheFilesAreInUse) {
  MakeClub(kTwo);
  const std::vector<std::uint8_t> before = FileBytes(File("Arch.DAT"));
  // A second lock object stands in for the other program. It has to be taken before Run starts,
  // since the program asks for the lock while it opens the files.
  participant::ClubLock other;  // another program working on the club's files
  ASSERT_EQ(other.Acquire(File("Arch")), participant::ClubLock::Outcome::kHeld);
  StartNormally();
  Acknowledge(" The club's files are in use by another program. Press any key...");
  SeeTimed("Files could not be opened. Program aborting.");
  EXPECT_EQ(Run(), 0);
  // The refusal has to come before anything is written, so the data file must be the same byte for
  // byte.
  EXPECT_EQ(FileBytes(File("Arch.DAT")), before);

  // While the program runs, it is the one holding the files.
  other.Release();
  NewScript();
  StartNormally();
  // This has to be tested from inside the run: FinishRun releases the lock on the way out, so
  // after Run the second Acquire would succeed.
  Check([this] {
    participant::ClubLock second;
    EXPECT_EQ(second.Acquire(File("Arch")), participant::ClubLock::Outcome::kInUse);
  });
  Quit();
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(other.Acquire(File("Arch")), participant::ClubLock::Outcome::kHeld) << "given free at the end";
}

// Uses the real commands instead of the recording ones, so the form, the record store and the list
// are tested together, first on an empty club and then on a second start.
TEST_F(StartupTest, AParticipantAddedThroughTheFormIsListedAndStillThereAtTheNextStart) {
  setup_.commands = StandardCommands();
  StartNormally();
  Answer("Data file does not exist. Create new? [Y]", kKeyEnter);
  Answer("There are no records. Add one? [Y]", kKeyEnter);
  // Enter goes on to the next field and Ctrl+Enter finishes the form. The names are typed in small
  // letters and listed in capitals, and fields left alone keep their defaults, which is why the
  // row shows BAREBOW and zeros.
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

  // The second run is in the same process but on the same folder. RunProgram resets its components
  // at the start, so what is listed now was read back from the files.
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
  // The names begin with the second key because F5 is pressed before the first check. The fifth
  // press wraps round from key 5 to key 1, Last Name.
  const char* key_names[] = {" Key: Total Score", " Key: City ", " Key: Class ", " Key : Home Club",
                             " Key: Last Name "};
  StartNormally();
  // In Last Name order the rows are ADAMS, BROWN, SMITH, so two steps down reach SMITH. By Total
  // Score, highest first, SMITH is second with 100, so the highlight has to follow the participant
  // and not the row number.
  script_->Keys({kKeyDown, kKeyDown});  // SMITH
  for (const char* key_name : key_names) {
    script_->Key(kKeyF5);
    Check([this, key_name] {
      EXPECT_EQ(text::TrimRight(Cells(1, 64, 17)), text::TrimRight(key_name));
      int current = 0;
      // Finds the cursor by its colour: window row r is screen row 3 + r, and index 1 is column 2,
      // the first column of the list.
      for (int r = 1; r <= 20; ++r) {
        if (script_->RowAttrs(3 + r)[1] == '\x1E') current = r;
      }
      // With no highlighted row, current stays 0, which is no row of the window; the ASSERT leaves
      // the check before ListRow is asked for it.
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
  // The fault files replace the store's file services for the whole test. The destructor takes
  // them out before the member files_ is destroyed, so the store is not left with a pointer to a
  // dead object.
  FailingFilesTest() { store::SetFileServices(&files_); }
  ~FailingFilesTest() override { store::SetFileServices(nullptr); }
  store::FaultFiles files_;
};

TEST_F(FailingFilesTest, ADiskErrorUnderTheBrowserEndsTheProgramWithItsNumber) {
  MakeClub(kTwo);
  StartNormally();
  // The fault is armed from inside the script, once the list is on the screen, so the reads of
  // start-up succeed and the Browser's own read is the one to fail.
  Check([this] { files_.FailRead(1, store::Fault::kIoError); });
  script_->Key('+');  // reads the page's records again
  // The loop copies IsamError before it shows this message, then shows the number in a notice of
  // its own. Hence the timed text first and the acknowledged notice second.
  SeeTimed("Disk error, aborting.");
  script_->Wait(2000);  // the rest of the message's time
  Acknowledge(" IsamError: 10140. Press any key...");
  EXPECT_EQ(Run(), 0);
  // A failed Browse ends the loop with kAbort, and RunProgram still calls FinishRun, which closes
  // the open fileblock.
  EXPECT_EQ(files_.Contents(File("Arch.DAT"))[20], 0) << "closed at the end all the same";
}

TEST_F(FailingFilesTest, AFailedCloseAtQuitWarnsThatTheDataMayBeCorrupt) {
  MakeClub(kTwo);
  StartNormally();
  // Armed just before Quit, so the write that fails is one made by FileblockClose. RunProgram
  // checks IsamSuccess right after that call and warns, yet still finishes with exit code 0.
  Check([this] { files_.FailWrite(1, store::Fault::kIoError); });
  Quit();
  SeeTimed("Data may be corrupt.");
  EXPECT_EQ(Run(), 0);
  // Starting the store again is the probe for whether FinishRun stopped it after the failed close.
  // The test then stops it itself, so that the next test begins without a running store.
  StartRecordStore(0, 10000, 0);
  EXPECT_TRUE(IsamSuccess) << "the record store was stopped all the same";
  StopRecordStore();
}

// RebuildCommand returns false in both cases, so Dispatch ends the loop with kAbort. One notice is
// all the operator gets; the warning about corrupt data belongs to the Quit path.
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
  // The club is made once and the cases build on each other. The failing rebuild has to come last,
  // because it leaves the records in the save file that the start after the loop recovers from.
  MakeClub(kTwo);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NewScript();
    StartNormally();
    Check([this, &c] { c.fault(files_); });
    script_->Key(kKeyF10);
    Acknowledge(c.notice);
    EXPECT_EQ(Run(), 0);
    // Takes away faults that have not struck, so they cannot hit the next case or the recovering
    // start.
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

// F10 on a disk without room for the new files: a notice with the space needed and
// free, and the program goes on with the fileblock as it was.
TEST_F(FailingFilesTest, F10OnADiskWithoutRoomForTheNewFilesSaysSoAndGoesOn) {
  MakeClub(kTwo);
  const std::vector<std::uint8_t> data = files_.Contents(File("Arch.DAT"));
  // The limit is set before the program starts, so opening the club must work with little space
  // too. 300 * 1024 bytes are the 300 KB named in the notice.
  files_.SetFreeSpace(300 * 1024);
  StartNormally();
  script_->Key(kKeyF10);
  Acknowledge(" Too little disk space to rebuild: 1043 KB needed, 300 KB free. Press any key...");
  Check([this] { EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS"); });
  Quit();
  EXPECT_EQ(Run(), 0);
  // Compares the data with the copy taken before the run: the refused rebuild, and the closing at
  // Quit after it, may not have changed a byte.
  EXPECT_EQ(files_.Contents(File("Arch.DAT")), data);
}

// ---- Main menu ----

TEST(MainMenu, ClicksOnTheMenuLineSelectItsWords) {
  // The columns are the first and last of each word and the blanks on either side, so a range that
  // is one too wide or too narrow fails. The last two cases use columns of real words on other
  // rows.
  struct Case {
    int column;
    int row;
    std::uint8_t command;  // 99: left as it was
  } cases[] = {
      {1, 25, 99},  {2, 25, 99},  {3, 25, 30},  {8, 25, 30},  {9, 25, 99},  {10, 25, 31},
      {15, 25, 31}, {16, 25, 99}, {17, 25, 32}, {23, 25, 32}, {24, 25, 99}, {25, 25, 33},
      {30, 25, 33}, {31, 25, 99}, {32, 25, 34}, {40, 25, 34}, {41, 25, 99}, {42, 25, 36},
      {49, 25, 36}, {50, 25, 99}, {51, 25, 37}, {57, 25, 37}, {58, 25, 99}, {59, 25, 28},
      {69, 25, 28}, {70, 25, 99}, {71, 25, 3},  {78, 25, 3},  {79, 25, 99}, {80, 25, 99},
      {3, 24, 99},  {78, 1, 99},
  };
  for (const Case& c : cases) {
    // No command has the number 99, so finding it unchanged proves that the click set nothing.
    std::uint8_t command = 99;
    MessageLineClick(c.column, c.row, command);
    EXPECT_EQ(command, c.command) << "column " << c.column << ", row " << c.row;
  }
  // Each word lies under its text on the menu line.
  EXPECT_EQ(kMenuLine.substr(2, 6), "F2-Add");
  // substr counts from 0 and the screen from 1: offset 70 is column 71, where kMenuWords has the
  // Quit word begin. The length of 78 puts its end in column 78.
  EXPECT_EQ(kMenuLine.substr(70, 8), "Esc-Quit");
  EXPECT_EQ(kMenuLine.size(), 78u);
}

TEST(MainMenu, KeysChangeTheirEntriesInPlaceOrFollowTheBuiltInTable) {
  // The table belongs to the whole process, so the test starts from the built-in entries, whatever
  // ran before, and puts them back at its end.
  BrowserCommands() = BuiltInBrowserCommands();
  ASSERT_TRUE(BindMainMenuKeys());
  const CommandTable built_in = BuiltInBrowserCommands();
  // The expected table is the built-in one with three bytes changed and 32 written over from
  // offset 101. Comparing the tables whole also catches a binding that moved or damaged an entry
  // it should have left alone.
  std::vector<std::uint8_t> expected(built_in.bytes().begin(), built_in.bytes().end());
  expected[7] = 29;   // F1
  expected[11] = 17;  // Home
  expected[31] = 16;  // End
  const std::vector<std::uint8_t> added = {
      3, 0, 0x3C, 30, 3, 0, 0x3D, 31, 3, 0, 0x3E, 32, 3, 0, 0x3F, 33,
      3, 0, 0x40, 34, 3, 0, 0x42, 36, 3, 0, 0x43, 37, 3, 0, 0x44, 28};
  std::copy(added.begin(), added.end(), expected.begin() + 101);
  const std::vector<std::uint8_t> got(BrowserCommands().bytes().begin(),
                                      BrowserCommands().bytes().end());
  EXPECT_EQ(got, expected);

  // Binding again (a second start in one process) changes nothing.
  ASSERT_TRUE(BindMainMenuKeys());
  EXPECT_EQ(std::vector<std::uint8_t>(BrowserCommands().bytes().begin(), BrowserCommands().bytes().end()),
            expected);

  // F7 stays unbound: ReadCommand gives 0 for it.
  std::vector<KeyWord> keys = {kKeyF7, kKeyF1, kKeyF10, kKeyEnd};
  std::size_t next = 0;
  // Each call hands out the next of exactly four keys for four calls. If ReadCommand skipped the
  // unbound F7 and read on, the results after it would shift by one and the last call would run
  // out of keys.
  const KeyReader reader = [&] { return keys[next++]; };
  KeyWord last = 0;
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 0);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 29);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 28);
  EXPECT_EQ(ReadCommand(BrowserCommands(), reader, last), 16);
  BrowserCommands() = BuiltInBrowserCommands();
}

// ---- Command loop ----

class CommandLoopTest : public testing::ProgramTest {};

// Participants P01, P02, ... (in Last Name order), scores rising with the number.
std::vector<Entrant> Numbered(int count) {
  // The leading zero makes alphabetical order equal to number order, P02 before P10, which holds
  // up to 99. Participant i is also record i, which the test of the top row relies on.
  std::vector<Entrant> entrants;
  for (int i = 1; i <= count; ++i) {
    const std::string name = (i < 10 ? "P0" : "P") + std::to_string(i);
    entrants.push_back({name, "A", 0, i % 4, {i}, "CLUB " + std::to_string(i % 3)});
  }
  return entrants;
}

// Rebuild, help and Quit are carried out by Dispatch itself and not through MainMenuCommands, so
// they leave no entry in calls_. The clicks take first, last and inner columns of the words.
TEST_F(CommandLoopTest, EveryMainMenuKeyAndMenuWordReachesItsCommand) {
  MakeClub({{"SMITH", "JOHN"}, {"ADAMS", "MARY"}});
  struct Case {
    std::vector<KeyWord> keys;  // or a click on the menu line at the column, row 25
    int click_column;
    std::vector<std::string> calls;
  } cases[] = {
      {{kKeyEnter}, 0, {"modify"}},
      {{kKeyF2}, 0, {"add"}},
      {{kKeyF3}, 0, {"delete"}},
      {{kKeyF4}, 0, {"search"}},
      {{kKeyF5}, 0, {"next key"}},
      {{kKeyF6}, 0, {"filter"}},
      {{kKeyF8}, 0, {"print"}},
      {{kKeyF9}, 0, {"status"}},
      {{kKeyF1, kKeyF7, 'a', kKeyF11}, 0, {}},  // help (F7 closes it), a plain character, unbound
      {{0x2D00, 0x1000}, 0, {}},                // Alt-X, Alt-Q: unbound, not Esc
      {{}, 3, {"add"}},
      {{}, 8, {"add"}},
      {{}, 9, {}},  // the blank between two words
      {{}, 12, {"delete"}},
      {{}, 20, {"search"}},
      {{}, 30, {"next key"}},
      {{}, 32, {"filter"}},
      {{}, 45, {"print"}},
      {{}, 57, {"status"}},
  };
  StartNormally();
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    for (KeyWord k : c.keys) script_->Key(k);
    if (c.click_column != 0) script_->Click(c.click_column, 25);
    expected.insert(expected.end(), c.calls.begin(), c.calls.end());
    // expected is copied into each check. The checks are played in Run, when the variable itself
    // already holds the calls of the whole table.
    Check([this, expected] { EXPECT_EQ(calls_, expected); });
  }
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, EscCtrlBreakAndTheQuitWordAskAndNoGoesBackToTheList) {
  // One participant is enough to keep the empty-list question away, so the Quit question here
  // comes from the key or click alone. After each No the loop must enter the Browser again, or the
  // next step would find nobody to take it.
  MakeClub({{"SMITH", "JOHN"}});
  StartNormally();
  script_->Key(kKeyEsc);
  Answer("Quit program? [N]", kKeyEnter);
  Check([this] { EXPECT_EQ(MessageLine().substr(0, 8), "  F2-Add"); });
  script_->Click(78, 25);
  Answer("Quit program? [N]", 'n');
  // RunProgram has switched the console's own Ctrl-Break check off, so the break arrives as a key
  // word and goes through the Browser's commands.
  script_->Key(kKeyCtrlBreak);  // does not stop the program: it asks like Esc
  Answer("Quit program? [N]", 'n');
  script_->Click(71, 25, kButtonRight);  // the right button is Esc wherever it is
  Answer("Quit program? [N]", 'y');
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{});
}

TEST_F(CommandLoopTest, AfterAddAndFilterTheCurrentEntryComesOnTheTopRowAfterOthersItStays) {
  MakeClub(Numbered(40));  // P20 and the 19 after it fill a window
  // Each command makes P20 current, as a command that found or added it would.
  const auto make_p20_current = [this](const std::string& name) {
    return [this, name] {
      calls_.push_back(name);
      // A command tells the Browser what is current by both the record number and the key. P20 is
      // record 20, and its Last Name key is the last name filled up to 20 characters and the first
      // name to 10.
      State().current_ref = 20;
      State().current_key = "P20" + std::string(17, ' ') + "A" + std::string(9, ' ');
    };
  };
  setup_.commands.add = make_p20_current("add");
  setup_.commands.filter = make_p20_current("filter");
  setup_.commands.search = make_p20_current("search");
  struct Case {
    KeyWord key;
    int row_of_p20;
  } cases[] = {{kKeyF2, 1}, {kKeyF6, 1}, {kKeyF4, 5}};
  // Dispatch sets current_row to 0 after Add and Filter, which puts the current entry on the top
  // row. Search leaves it, so P20 appears on row 5, where the cursor was, with P16 to P19 above
  // it.
  StartNormally();
  for (const Case& c : cases) {
    script_->Keys({kKeyCtrlPgUp, kKeyDown, kKeyDown, kKeyDown, kKeyDown});  // cursor on row 5
    script_->Key(c.key);
    Check([this, c] {
      EXPECT_EQ(ListRow(c.row_of_p20).substr(0, 6), "P20, A") << c.key;
      EXPECT_EQ(script_->RowAttrs(3 + c.row_of_p20)[1], '\x1E') << "the cursor is on it";
    });
  }
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, WhenNothingPassesTheFilterItIsSwitchedOffAndTheWholeListReturns) {
  MakeClub({{"SMITH", "JOHN"}, {"ADAMS", "MARY"}});
  // A filter that refuses everyone makes Browse report an empty list while filtering is on, which
  // is the branch with the notice and not the one offering to add.
  setup_.commands.filter = [] {
    browser::SetBrowserFilter([](Fileblock*, int, RecordRef, const std::string&) { return false; });
  };
  // false has to come first: filtering_off stays in setup_ once it is assigned, and the first pass
  // needs it empty to reach the loop's own ClearBrowserFilter.
  for (const bool own_switch : {false, true}) {
    SCOPED_TRACE(own_switch ? "the commands' own switch" : "the Browser's filter cleared");
    NewScript();
    calls_.clear();
    if (own_switch) {
      setup_.commands.filtering_off = [this] {
        calls_.push_back("filtering off");
        // The loop leaves the filter alone when a filtering_off command is bound, so the command
        // must clear it; otherwise the next pass would find nothing again and repeat the notice.
        browser::ClearBrowserFilter();
      };
    }
    StartNormally();
    script_->Key(kKeyF6);
    Acknowledge(" No records found matching current filter. Filtering disabled. Press any key...");
    Check([this] {
      EXPECT_FALSE(browser::BrowserFiltering());
      EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
      EXPECT_EQ(ListRow(2).substr(0, 5), "SMITH");
    });
    Quit();
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(calls_, own_switch ? std::vector<std::string>{"filtering off"} : std::vector<std::string>{});
  }
}

TEST_F(CommandLoopTest, F1ShowsTheKeysOfTheMainListAndOfTheFormOverWhatIsThere) {
  setup_.commands = StandardCommands();
  MakeClub({{"ADAMS", "MARY"}});
  // Joins the 25 rows into one string, so the checks can look for the box's title without knowing
  // where the box stands.
  const auto box = [this] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += script_->RowText(row);
    return all;
  };
  StartNormally();
  Check([this] { EXPECT_EQ(Cells(24, 71, 10), " F1-Help \xBE") << "mentioned on the main list"; });
  script_->Key(kKeyF1);
  Check([&] { EXPECT_NE(box().find(" Keys of the main list "), std::string::npos); });
  // The key that closes the box is used up by it. The list behind must be painted again, as the
  // next check shows.
  script_->Key('x');
  Check([&] {
    EXPECT_EQ(box().find("Keys of"), std::string::npos) << "closed";
    EXPECT_EQ(ListRow(1).substr(0, 11), "ADAMS, MARY");
  });
  // The mention sits in the frame's bottom border on row 24. MessageLineClick asks OnHelpMention
  // before it looks at the row, or its test for row 25 would drop this click.
  script_->Click(75, 24);  // on the mention
  Check([&] { EXPECT_NE(box().find(" Keys of the main list "), std::string::npos); });
  // An Esc that reached the Browser would bring up "Quit program?", and the message line would
  // then not show the menu.
  script_->Key(kKeyEsc);  // closes the box and does not ask to quit
  Check([this] { EXPECT_EQ(MessageLine(), std::string(kMenuLine)); });

  script_->Key(kKeyF2).Text("smith").Key(kKeyF1);
  Check([&] {
    EXPECT_NE(box().find(" Keys of the form "), std::string::npos);
    EXPECT_NE(box().find("Ctrl+Enter or Ctrl-J    done: keep the entries"), std::string::npos);
  });
  script_->Key('x');
  Check([&] {
    EXPECT_EQ(box().find("Keys of"), std::string::npos) << "closed";
    // The field is 15 characters between brackets, 17 cells in all. The text typed before F1 must
    // still be there when the box closes, and the prompt must be back on the message line.
    EXPECT_EQ(Cells(6, 19, 17), "[SMITH          ]") << "the field as it was typed";
    EXPECT_EQ(MessageLine(), "Enter Last Name");
  });
  script_->Key(kKeyEnter).Text("john").Key(kKeyCtrlJ);
  Check([this] {
    EXPECT_EQ(ListRow(1).substr(0, 11), "ADAMS, MARY");
    EXPECT_EQ(ListRow(2).substr(0, 11), "SMITH, JOHN");
  });
  Quit();
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, DeletingTheLastParticipantLeavesNoRowBehindTheQuestion) {
  setup_.commands = StandardCommands();
  MakeClub({{"SMITH", "JOHN"}});
  StartNormally();
  script_->Key(kKeyF3);
  Answer("Should the record really be deleted? [N]", 'y');
  Check([this] {
    EXPECT_EQ(MessageLine(), "There are no records. Add one? [Y]");
    // Browse paints nothing for an empty list, so ClearListRows has to blank the 20 rows before
    // the question. Without it the deleted SMITH would still stand on row 1, highlighted.
    for (int row = 1; row <= 20; ++row) EXPECT_EQ(ListRow(row), "") << "window row " << row;
    EXPECT_EQ(script_->RowAttrs(4).substr(1, 78), std::string(78, '\x6B')) << "not highlighted";
  });
  testing::AnswerLater(*script_, {'n'});
  Answer("Quit program? [N]", 'y');
  EXPECT_EQ(Run(), 0);
}

TEST_F(CommandLoopTest, HomeAndEndScrollTheRowsSidewaysAndCtrlPgDnGoesToTheLast) {
  MakeClub(Numbered(30));
  StartNormally();
  script_->Key(kKeyEnd);
  Check([this] {
    // P01 has class 1, LIMITED, in characters 21 to 27 of its row. Scrolled by 26, the row begins
    // with character 27, the final D.
    EXPECT_EQ(ListRow(1).substr(0, 3), "D  ") << "26 columns to the right, no further";
    EXPECT_EQ(Cells(4, 54, 26), text::PadOrTruncate("CLUB 1", 26)) << "the home club ends in column 79";
    EXPECT_EQ(Cells(3, 54, 9), "Home Club") << "over its column";
  });
  script_->Keys({kKeyRight, kKeyHome});
  Check([this] { EXPECT_EQ(ListRow(1).substr(0, 6), "P01, A"); });
  // With 30 participants the last window holds P11 to P30, so P30 is on window row 20, which is
  // screen row 23.
  script_->Key(kKeyCtrlPgDn);
  Check([this] {
    EXPECT_EQ(ListRow(20).substr(0, 6), "P30, A");
    EXPECT_EQ(script_->RowAttrs(23)[1], '\x1E');
  });
  Quit();
  EXPECT_EQ(Run(), 0);
}

// The window after F5, a Modify and F4 is as full as the index allows, the current
// participant highlighted where the range lets it stay, the rows consecutive entries of
// the order. Participants PAA, PAB, ... (RecordRef 1, 2, ... in that order), totals,
// cities, classes and clubs mixed so that every order differs; the last is CADET
// BAREBOW, so that a search with the form's default choices finds it.
class WindowFillTest : public CommandLoopTest {
 public:
  struct Person {
    std::string name;
    int total;
    std::string city;
    int bow_class;
    std::string club;
  };
  static std::vector<Person> People(int count) {
    const char* cities[] = {"PERTH", "OTTAWA", "KINGSTON", "BATH", "ODESSA"};
    std::vector<Person> people;
    for (int i = 0; i < count; ++i) {
      // Counts in two letters: 0 is PAA, 25 PAZ, 26 PBA and 59 PCH. Last Name order is thus the
      // order of the vector, and a name has exactly three letters, which ExpectWindow uses to
      // identify a row.
      std::string name = {'P', static_cast<char>('A' + i / 26), static_cast<char>('A' + i % 26)};
      // 37 and 500 have no common factor, so the totals differ for up to 500 people: 0, 37, 74
      // and, after the wrap, 14 * 37 = 518 becomes 18.
      people.push_back({name, (i * 37) % 500, cities[i % 5], i == count - 1 ? 0 : (i * 7) % 4,
                        "CLUB " + std::string(1, static_cast<char>('A' + i % 3))});
    }
    return people;
  }
  void Make(const std::vector<Person>& people) {
    // Make is called for each count and case in one folder, so the files of the pass before are
    // removed first.
    for (const std::string& name : Names()) std::filesystem::remove(File(name));
    std::vector<Entrant> entrants;
    for (const Person& p : people) entrants.push_back({p.name, "A", 0, p.bow_class, {p.total}, p.club, "", p.city});
    MakeClub(entrants);
  }
  // The names in the order of index key_number: by the key the index holds, then RecordRef.
  static std::vector<std::string> Order(const std::vector<Person>& people, int key_number) {
    std::vector<std::pair<std::string, int>> keyed;
    for (std::size_t i = 0; i < people.size(); ++i) {
      const Person& p = people[i];
      participant::ParticipantRecord r = testing::MakeRecord({p.name, "A", 0, p.bow_class, {p.total}, p.club, "", p.city});
      // Pairs sort by key and then by position, which is the record order, so equal keys fall as
      // they do in the index. Using the stored key means one ascending sort serves for the five
      // orders, Total Score included.
      keyed.push_back({participant::StoredParticipantKey(r, key_number), static_cast<int>(i)});
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::string> names;
    for (const auto& [key, i] : keyed) names.push_back(people[static_cast<std::size_t>(i)].name);
    return names;
  }
  // Checks the window against the order: full as far as it goes, consecutive, and the
  // current participant highlighted (on `row` when given).
  void ExpectWindow(const std::vector<std::string>& order, const std::string& current, int row,
                    const std::string& what) {
    std::vector<std::string> shown;
    int highlighted = 0;
    for (int r = 1; r <= 20; ++r) {
      const std::string text = ListRow(r);
      if (!text.empty()) {
        // Before a filled row r there must be r - 1 filled rows. A gap, say row 2 empty and row 3
        // filled, gives a size of 1 where 2 is expected.
        EXPECT_EQ(shown.size(), static_cast<std::size_t>(r - 1)) << what << ": an empty row above row " << r;
        shown.push_back(text.substr(0, 3));
      }
      if (script_->RowAttrs(3 + r)[1] == '\x1E') highlighted = r;
    }
    ASSERT_EQ(shown.size(), std::min<std::size_t>(order.size(), 20)) << what << ": as full as the index allows";
    const auto first = std::find(order.begin(), order.end(), shown.front());
    ASSERT_NE(first, order.end()) << what;
    // The slice is cut at the end of the order, so a window that starts too late gives a failed
    // comparison instead of reading past the vector.
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(std::min<std::size_t>(shown.size(), order.end() - first))),
              shown) << what << ": consecutive entries of the order";
    // Stops here when no row has the cursor colour, since highlighted - 1 would otherwise be an
    // index of -1.
    ASSERT_NE(highlighted, 0) << what;
    EXPECT_EQ(shown[static_cast<std::size_t>(highlighted - 1)], current) << what << ": the current one highlighted";
    if (row != 0) {
      EXPECT_EQ(highlighted, row) << what;
    }
  }
};

TEST_F(WindowFillTest, F5ThroughEveryOrderKeepsTheWindowFullWithTheCurrentParticipantHighlighted) {
  setup_.commands = StandardCommands();
  // The counts stand for a single row, a window partly filled, one entry more than the 20 rows,
  // and several windows.
  for (const int count : {1, 3, 21, 60}) {
    const std::vector<Person> people = People(count);
    Make(people);
    NewScript();
    StartNormally();
    const int down = std::min(count, 8) - 1;  // the cursor on row 8 (or the last)
    for (int i = 0; i < down; ++i) script_->Key(kKeyDown);
    // The run starts in Last Name order, where row n is people[n - 1]. The steps down are 0, 2, 7
    // and 7 for the four counts.
    const std::string current = people[static_cast<std::size_t>(down)].name;
    for (const int key_number : {2, 3, 4, 5, 1}) {
      script_->Key(kKeyF5);
      // Captured by value because key_number belongs to the inner loop and is gone when Run plays
      // the check.
      Check([=, this] {
        ExpectWindow(Order(people, key_number), current, 0,
                     std::to_string(count) + " participants, key " + std::to_string(key_number));
      });
    }
    Quit();
    EXPECT_EQ(Run(), 0);
  }
}

TEST_F(WindowFillTest, AModifyOfTheFirstAMiddleOrTheLastRowKeepsTheWindowFull) {
  setup_.commands = StandardCommands();
  struct Case {
    const char* what;
    std::vector<KeyWord> to_row;  // in Total Score order
    int new_total;
  } cases[] = {
      {"first row, to the top", {kKeyCtrlPgUp}, 499},
      {"first row, to the bottom", {kKeyCtrlPgUp}, 0},
      {"a middle row", {kKeyCtrlPgUp, kKeyPgDn, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp, kKeyUp}, 250},
      {"the last row, to the top", {kKeyCtrlPgDn}, 498},
      {"the last row", {kKeyCtrlPgDn}, 1},
  };
  for (const int count : {1, 3, 21, 60}) {
    for (const Case& c : cases) {
      std::vector<Person> people = People(count);
      Make(people);
      NewScript();
      StartNormally();
      // The new total moves the entry in this order, so the window has to be built again around a
      // participant who may have jumped from one end to the other.
      script_->Key(kKeyF5);  // Total Score order: a new total moves the entry
      for (const KeyWord k : c.to_row) script_->Key(k);
      std::string current;
      int row = 0;
      // Who is on the row depends on the order and the count, so the name is read from the screen
      // during the run. current is shared by reference with the later check, which needs the name
      // after the change.
      Check([&] {
        for (int r = 1; r <= 20; ++r) {
          if (script_->RowAttrs(3 + r)[1] == '\x1E') row = r;
        }
        current = ListRow(row).substr(0, 3);
      });
      script_->Key(kKeyEnter);
      for (int i = 0; i < 12; ++i) script_->Key(kKeyEnter);  // to Score 1
      script_->Text(std::to_string(c.new_total));
      // A three-digit number fills the score field and needs no Enter to leave it; the cases 0 and
      // 1 do.
      if (c.new_total < 100) script_->Key(kKeyEnter);
      script_->Key(kKeyCtrlEnter);
      Check([&, count] {
        for (Person& p : people) {
          // These people have Score 1 alone, so the number typed is the new total. The expected
          // order is worked out again from the changed list; a new total of 0 ties with PAA, and
          // the record order decides.
          if (p.name == current) p.total = c.new_total;
        }
        ExpectWindow(Order(people, participant::kKeyTotalScore), current, 0,
                     std::to_string(count) + " participants, " + c.what);
      });
      Quit();
      EXPECT_EQ(Run(), 0);
    }
  }
}

TEST_F(WindowFillTest, F4ToTheLastParticipantShowsItOnTheLastRowOfAFullWindow) {
  setup_.commands = StandardCommands();
  for (const int count : {1, 3, 21, 60}) {
    const std::vector<Person> people = People(count);
    Make(people);
    NewScript();
    StartNormally();
    script_->Key(kKeyF4).Text(people.back().name).Key(kKeyCtrlEnter);
    Check([=, this] {
      // The last entry has nothing after it, so to keep the window full it must stand at the
      // bottom: row 1, 3, 20 and 20 for the four counts.
      ExpectWindow(Order(people, participant::kKeyLastName), people.back().name, std::min(count, 20),
                   std::to_string(count) + " participants");
    });
    Quit();
    EXPECT_EQ(Run(), 0);
  }
}

TEST_F(CommandLoopTest, RebuildRenumbersTheParticipantsAndStartsAgainAtTheTopOfTheLastNameOrder) {
  MakeClub({{"SMITH", "JOHN", 0, 0, {10}}, {"GONE", "X"}, {"ADAMS", "MARY", 0, 0, {300}}, {"BROWN", "ED", 0, 0, {50}}},
           {2});
  std::vector<RecordRef> modified;
  // Notes the record number at each Enter. Numbers are what a rebuild changes, and the screen does
  // not show them.
  setup_.commands.modify = [&modified] { modified.push_back(State().current_ref); };
  setup_.commands.next_key = [] {
    State().key_number = participant::kKeyTotalScore;
    // The loop hands key_number and current_key to the Browser together, so a command that changes
    // the order must also make the key anew for that order.
    State().current_key = participant::ParticipantKey(State().current_record, participant::kKeyTotalScore);
  };
  StartNormally();
  script_->Keys({kKeyF5, kKeyDown, kKeyEnter});  // Total Score order: ADAMS, BROWN, SMITH
  Check([this] {
    EXPECT_EQ(Cells(1, 64, 17), " Key: Total Score");
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
  });
  script_->Key(kKeyF10);
  Check([this] {
    EXPECT_EQ(Cells(1, 64, 16), " Key: Last Name ");
    EXPECT_EQ(ListRow(1).substr(0, 5), "ADAMS");
    EXPECT_EQ(ListRow(2).substr(0, 5), "BROWN");
    EXPECT_EQ(ListRow(3).substr(0, 5), "SMITH");
    EXPECT_EQ(ListRow(4), "");
    EXPECT_EQ(script_->RowAttrs(4)[1], '\x1E') << "the cursor on the first participant";
    // GONE was deleted before the run, and its record must not have been copied into the rebuilt
    // file.
    EXPECT_EQ(DeletedRecordCount(Club().fileblock), 0);
  });
  script_->Keys({kKeyDown, kKeyDown, kKeyEnter});  // SMITH, now record 1; ADAMS 2, BROWN 3
  Quit();
  EXPECT_EQ(Run(), 0);
  // BROWN was fourth in the file when chosen in Total Score order. The rebuild renumbered the
  // records without GONE, and SMITH, third by name, is record 1.
  EXPECT_EQ(modified, (std::vector<RecordRef>{4, 1}));
}

}  // namespace
}  // namespace app
