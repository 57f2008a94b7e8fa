// Tests of F2 Add, Enter Modify and F3 Delete, and of their retrying store calls.
#include "app/app_state.h"
#include "app/change_commands.h"
#include "app/colours.h"
#include "app/retry_protocol.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "entry/entry_defaults.h"
#include "store/errors.h"
#include "store/keys.h"

namespace app {
namespace {

using namespace console;  // key words
using testing::CommandsTest;
using testing::Padded;
using testing::Participant;
using entry::Keys;

// ---- Add, Modify and Delete ----

const std::string kNameTaken = Padded("The name already exists. Try again? [Y]");
// The letter in brackets is the answer that Enter gives. These texts are compared whole with the
// lines noted while a command ran, so a change of wording or of default shows up as a failed test.
const std::string kLockQuestion = Padded("A lock prevents access. Try again? [Y]");
const std::string kDeleteQuestion = Padded("Should the record really be deleted? [N]");
const std::string kNotChanged = Padded("Files not changed.");
const std::string kIgnoreQuestion = Padded("Ignore changes to record? [N]");

// Builds the notice for one error number; 10110, for instance, gives " IsamError: 10110. Press any
// key..." before padding. The leading blank belongs to the text and must stay for the comparison
// to hold.
std::string IsamErrorLine(int code) {
  return Padded(" IsamError: " + std::to_string(code) + ". Press any key...");
}

// Adds two ways of looking at the scripted screen. The tests call them from callbacks queued with
// Then, which run while the command under test is still waiting for keys; after the command has
// returned, its form need no longer be on the screen.
class ChangeCommandsTest : public CommandsTest {
 protected:
  std::string FormCells(int row, int column, int count) { return testing::Cells(script(), row, column, count); }
  // Matches anywhere in the row, so a heading is checked without fixing its column. The blanks
  // around the headings passed in are part of the match.
  bool RowShows(int row, std::string_view text) {
    return script().RowText(row).find(text) != std::string::npos;
  }
};

// The seeded totals 300 and 100 leave a gap for the new 250, so the walk through the index at the
// end shows whether the entry was put in order and not just at one end.
TEST_F(ChangeCommandsTest, AddStoresTheRecordWithItsFiveKeysAndMakesItCurrent) {
  Seed(Participant("HIGH", "ANN", "OTTAWA", 0, "QUINTE", 300));
  Seed(Participant("LOW", "BOB", "PERTH", 1, "QUINTE", 100));
  // Total Score is chosen because its index does not hold the key as the record spells it, so a
  // current_key left in the record's own form would be noticed.
  State().key_number = participant::kKeyTotalScore;
  script().Then([this] {
    EXPECT_TRUE(RowShows(1, " New Entry "));
    EXPECT_TRUE(RowShows(5, " Add Record "));
  });
  Type({"smith", kKeyEnter, "john", kKeyEnter, kKeyEnter, "kingston", kKeyEnter, kKeyEnter, kKeyEnter,
        kKeyEnter, "rideau", kKeyEnter, kKeyEnter, "++", kKeyEnter, kKeyEnter, kKeyEnter, "120", "130",
        kKeyCtrlEnter});
  AddParticipant(fb_);
  // Keys left over mean that the typed sequence and the order of the form's fields no longer
  // agree, in which case the checks of single fields below say little.
  EXPECT_TRUE(script().Exhausted()) << script().Remaining() << " keys left";

  const RecordRef ref = State().current_ref;
  // The two seeded records hold references 1 and 2, so the new one is 3. This is an assertion
  // because everything after it reads through ref.
  ASSERT_EQ(ref, 3);
  const participant::ParticipantRecord stored = Read(ref);
  EXPECT_EQ(stored.LastName(), "SMITH");
  EXPECT_EQ(stored.City(), "KINGSTON");
  EXPECT_EQ(stored.HomeClub(), "RIDEAU");
  EXPECT_EQ(stored.Class(), 2);  // BOWHUNTER
  EXPECT_EQ(stored.TotalScore(), 250);
  // The total is right-aligned in five characters, two blanks before 250. The Total Score key is
  // made from this text, and the alignment lets text order agree with number order: "  250" sorts
  // after "  100" and before "  300".
  EXPECT_EQ(stored.TotalText(), "  250");
  EXPECT_EQ(EntriesOf(stored, ref), kAllEntries);
  // The Class index is keyed by the name of the class, while the record holds its number, here 2.
  EXPECT_TRUE(IndexHasEntry(fb_, participant::kKeyClass, ref, "BOWHUNTER"));
  // The current key is the one the Total Score index holds, so the Browser finds the entry.
  EXPECT_EQ(State().current_key, store::ReverseSortKey("  250", 5));
  // A find needs the key and the reference together: the right key with reference 0 must fail, and
  // the same key with ref must succeed. So current_key is of use to the Browser only along with
  // current_ref.
  RecordRef found = 0;
  std::string key = State().current_key;
  IndexFindEntry(fb_, participant::kKeyTotalScore, found, key, 0);
  EXPECT_FALSE(IsamSuccess) << "found without its ref";
  found = ref;
  IndexFindEntry(fb_, participant::kKeyTotalScore, found, key, 0);
  EXPECT_TRUE(IsamSuccess) << IsamError;

  // Highest total first.
  std::vector<int> totals;
  RecordRef at = 0;
  IndexResetPosition(fb_, participant::kKeyTotalScore);
  // IsamSuccess is tested straight after each IndexNext, so the Read in the body cannot disturb
  // the loop's condition. The first IndexNext that fails ends the walk. The walk overwrites key,
  // which is why the finds above come first.
  for (IndexNext(fb_, participant::kKeyTotalScore, at, key); IsamSuccess; IndexNext(fb_, participant::kKeyTotalScore, at, key)) {
    totals.push_back(Read(at).TotalScore());
  }
  EXPECT_EQ(totals, (std::vector<int>{300, 250, 100}));
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, AbortingTheNewEntryStoresNothing) {
  Type({"smith", kKeyEnter, "john", kKeyEsc});
  AddParticipant(fb_);
  EXPECT_EQ(RecordCount(fb_), 0);
  EXPECT_EQ(State().current_ref, 0);
}

TEST_F(ChangeCommandsTest, ANameAlreadyTakenIsRefusedAndNoWritesNothing) {
  Seed(Participant("SMITH", "JOHN"));
  Seed(Participant("NGUYEN", "ALEXANDRINAS"));
  Reopen();
  // Index 1 holds the first 20 characters of the last name and 10 of the first.
  for (const char* first : {"john", "alexandrinax"}) {
    // Pairs each typed first name with its seeded last name. ALEXANDRINAX differs from the stored
    // ALEXANDRINAS only in its twelfth letter; both are cut to ALEXANDRIN, so index 1 sees the
    // same name and the add must be refused.
    const char* last = first[0] == 'j' ? "smith" : "nguyen";
    Type({last, kKeyEnter, first, kKeyCtrlEnter});
    Answer('n');
    // Taken after seeding and reopening, so that the comparison below covers Add alone: a refused
    // name has to be found out before anything at all is written.
    const std::uint64_t writes = files_->writes();
    AddParticipant(fb_);
    EXPECT_EQ(files_->writes(), writes) << first;
    EXPECT_EQ(lines_, std::vector<std::string>{kNameTaken}) << first;
    lines_.clear();
  }
  EXPECT_EQ(RecordCount(fb_), 2);
  EXPECT_EQ(State().current_ref, 0);
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, YesToATakenNameReopensTheFormWithWhatWasTyped) {
  Seed(Participant("SMITH", "JOHN"));
  Type({"smith", kKeyEnter, "john", kKeyEnter, kKeyEnter, "kingston", kKeyCtrlEnter});
  Answer(kKeyEnter);  // the default: try again
  script().Then([this] {
    EXPECT_EQ(FormCells(6, 20, 5), "SMITH");
    EXPECT_EQ(FormCells(6, 55, 4), "JOHN");
  });
  Type({kKeyEnter, "jane", kKeyCtrlEnter});  // the first key of a field replaces it
  AddParticipant(fb_);
  EXPECT_EQ(lines_, std::vector<std::string>{kNameTaken});
  // Reference 2 shows that the refused first attempt used up no record slot.
  ASSERT_EQ(State().current_ref, 2);
  const participant::ParticipantRecord stored = Read(2);
  EXPECT_EQ(stored.FirstName(), "JANE");
  EXPECT_EQ(stored.City(), "KINGSTON") << "the rest of the entry kept";
  // For the Last Name index the plain key is also the stored key, unlike Total Score, so
  // ParticipantKey is enough here.
  EXPECT_EQ(State().current_key, participant::ParticipantKey(stored, participant::kKeyLastName));
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, ModifyRewritesTheRecordAndReplacesOnlyTheKeysThatChanged) {
  const participant::ParticipantRecord before = Participant("SMITH", "JOHN", "KINGSTON", 1, "RIDEAU", 100);
  const RecordRef ref = Seed(before);
  // Shares City, Class, Home Club and total with the record to be changed, so those indexes hold
  // equal keys that differ only by reference. Removing the old City and Total Score keys must take
  // the entries of ref and leave these alone.
  Seed(Participant("JONES", "MARY", "KINGSTON", 1, "RIDEAU", 100));
  MakeCurrent(ref);
  const std::string key_before = State().current_key;
  script().Then([this] {
    EXPECT_TRUE(RowShows(1, " Modify "));
    EXPECT_TRUE(RowShows(5, " Modifying Record # 1 "));
  });
  // City, then Score 1: the total follows it.
  Type({kKeyEnter, kKeyEnter, kKeyEnter, "ottawa", kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
        kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, "150", kKeyCtrlEnter});
  ModifyParticipant(fb_);
  EXPECT_TRUE(script().Exhausted()) << script().Remaining() << " keys left";

  const participant::ParticipantRecord after = Read(ref);
  EXPECT_EQ(after.City(), "OTTAWA");
  EXPECT_EQ(after.TotalScore(), 150);
  EXPECT_TRUE(participant::SameParticipant(State().current_record, after));
  EXPECT_EQ(EntriesOf(after, ref), kAllEntries);
  // Looks up the keys of the old record, one bit for each index with index 1 in the lowest bit.
  // Bits 0, 3 and 4 are still found because those keys did not change; bits 1 and 2 are the two
  // that were replaced.
  EXPECT_EQ(EntriesOf(before, ref), 0b11001) << "the old City and Total Score entries are gone";
  EXPECT_EQ(State().current_ref, ref);
  EXPECT_EQ(State().current_key, key_before) << "the name, and so key 1, unchanged";
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, AfterAModifyTheBrowserOpensOnTheChangedParticipant) {
  struct Case {
    int key_number;
    Keys keys;  // the change
  } cases[] = {
      {participant::kKeyLastName, {"zimmer", kKeyCtrlEnter}},
      {participant::kKeyTotalScore, {kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter,
                        kKeyEnter, kKeyEnter, kKeyEnter, kKeyEnter, "500", kKeyCtrlEnter}},
  };
  // All five share the total 100, so 500 takes the changed record out of a run of equal keys and
  // puts it first. In the name index it stays last, MILLER or ZIMMER, but the old key no longer
  // finds it.
  for (const char* last : {"ADAMS", "BROWN", "CLARK", "DAVIS"}) Seed(Participant(last, "X", "", 0, "", 100));
  const RecordRef ref = Seed(Participant("MILLER", "X", "", 0, "", 100));
  for (const Case& c : cases) {
    NewScript();
    State().key_number = static_cast<std::uint16_t>(c.key_number);
    MakeCurrent(ref);
    Type(c.keys);
    ModifyParticipant(fb_);
    EXPECT_EQ(State().current_key, participant::StoredParticipantKey(Read(ref), c.key_number)) << c.key_number;
    EXPECT_EQ(BrowseOnce().ref, ref) << c.key_number;
  }
  EXPECT_EQ(Read(ref).LastName(), "ZIMMER");
  EXPECT_EQ(Read(ref).TotalScore(), 500);
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, EscInModifyAsksOnlyAfterAChangeAndNoStoresIt) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "KINGSTON"));
  Reopen();
  MakeCurrent(ref);
  // One count serves both abandoned runs below, the unchanged form and the changes thrown away.
  // The third run does store and is therefore checked by its record instead.
  const std::uint64_t writes = files_->writes();

  Type({kKeyEsc});  // nothing changed: no question
  NoteTimed();
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, std::vector<std::string>{kNotChanged});
  lines_.clear();

  Type({kKeyEnter, kKeyEnter, kKeyEnter, "perth", kKeyEnter, kKeyEsc});
  Answer('y');  // ignore the changes
  NoteTimed();
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, (std::vector<std::string>{kIgnoreQuestion, kNotChanged}));
  EXPECT_EQ(files_->writes(), writes) << "nothing written, no lock taken";
  lines_.clear();

  Type({kKeyEnter, kKeyEnter, kKeyEnter, "perth", kKeyEnter, kKeyEsc});
  Answer(kKeyEnter);  // the default, No: keep them
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, std::vector<std::string>{kIgnoreQuestion});
  EXPECT_EQ(Read(ref).City(), "PERTH");
  EXPECT_EQ(State().current_record.City(), "PERTH");
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

// Esc skips the form's closing check of the required First Name, and a click can leave
// it empty: keeping such changes brings the form back instead of storing a participant
// without a first name.
TEST_F(ChangeCommandsTest, ChangesKeptAfterEscWithoutAFirstNameOpenTheFormAgain) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "KINGSTON"));
  Reopen();
  MakeCurrent(ref);
  // Without the mouse the queued click could not move the cursor out of First Name, and leaving
  // the field by Enter would not show the case meant here.
  entry::EnableEntryMouse();
  Type({kKeyEnter, " "});  // First Name typed over with a blank
  script().Click(75, 10);  // left for Telephone by a click: not checked
  Type({kKeyEsc});
  Answer(kKeyEnter);       // No: keep the changes
  // Answers the notice about the empty field. The scripted keys are taken in the order they are
  // queued, so this one has to stand between the answer to the question and the typing into the
  // reopened form.
  Acknowledge();
  Type({kKeyEnter, "ann", kKeyCtrlEnter});
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, (std::vector<std::string>{kIgnoreQuestion, Padded(" Field is required. Press any key...")}));
  EXPECT_EQ(Read(ref).FirstName(), "ANN");
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

TEST_F(ChangeCommandsTest, ModifyRefusesAnotherParticipantsNameButNotItsOwn) {
  Seed(Participant("SMITH", "JOHN"));
  const RecordRef ref = Seed(Participant("JONES", "MARY", "KINGSTON"));
  MakeCurrent(ref);
  Type({"smith", kKeyEnter, "john", kKeyCtrlEnter});
  Answer('n');
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, std::vector<std::string>{kNameTaken});
  EXPECT_EQ(Read(ref).LastName(), "JONES");
  lines_.clear();

  // Typing the name it already has is no duplicate.
  Type({"jones", kKeyEnter, "mary", kKeyEnter, kKeyEnter, "perth", kKeyCtrlEnter});
  // Index 1 does hold JONES, MARY at this moment, but under the record's own reference, so a test
  // that looked at the name alone would wrongly refuse this change.
  ModifyParticipant(fb_);
  EXPECT_EQ(lines_, std::vector<std::string>{});
  EXPECT_EQ(Read(ref).City(), "PERTH");
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

// What another station (or an earlier command) may have done while the form was open.
TEST_F(ChangeCommandsTest, AChangeMadeMeanwhileStopsTheModification) {
  struct Case {
    const char* name;
    std::function<void(Fileblock*, RecordRef, store::FaultFiles&)> meanwhile;
    const char* message;
    bool current_is_disk;  // current_record afterwards holds the record now on disk
  } cases[] = {
      {"CHANGED",
       [](Fileblock* fb, RecordRef ref, store::FaultFiles&) {
         // Rewrites the data record only and leaves the index entries as they were. The old keys
         // can therefore still be looked up afterwards, and this test does not ask for
         // Inconsistencies, since record and indexes differ on purpose.
         participant::ParticipantRecord r = Participant("CHANGED", "JOHN", "CORNWALL");
         RecordRewrite(fb, ref, r.Bytes());
       },
       "The record has been changed in the meantime.", true},
      {"UNREADABLE",
       [](Fileblock*, RecordRef, store::FaultFiles& files) { files.FailRead(1, store::Fault::kIoError); },
       "Record could not be read from disk.", false},
      // Last: its slot, freed, would be taken by the next case's record.
      {"ERASED", [](Fileblock* fb, RecordRef ref, store::FaultFiles&) { RecordRemove(fb, ref); },
       "The record has been erased in the meantime.", false},
  };
  for (const Case& c : cases) {
    NewScript();
    lines_.clear();
    // Each case has a last name of its own, so that records left by earlier cases cannot turn the
    // seeding or the change into a question about a taken name.
    const RecordRef ref = Seed(Participant(c.name, "JOHN", "KINGSTON"));
    MakeCurrent(ref);
    // A copy, because Modify replaces current_record in the CHANGED case. It serves as the
    // expected record in the other two and as the source of the old keys in all three.
    const participant::ParticipantRecord shown = State().current_record;
    Type({kKeyEnter, kKeyEnter, kKeyEnter, "perth"});
    // Runs after the new city was typed and before Ctrl-Enter, so the other station's change falls
    // between the opening of the form and the read that Modify makes under the write lock.
    script().Then([&] { c.meanwhile(fb_, ref, *files_); });
    Type({kKeyCtrlEnter});
    NoteTimed();
    ModifyParticipant(fb_);
    // Must come before the reads below, so that a fault still armed cannot hit the test's own look
    // at the disk.
    files_->ClearFaults();
    EXPECT_EQ(lines_, std::vector<std::string>{Padded(c.message)}) << c.name;
    participant::ParticipantRecord on_disk;
    RecordRead(fb_, ref, on_disk.Bytes());
    // Holds for the erased record too: whatever the read of a freed slot leaves in on_disk, it
    // must not be the operator's new city.
    EXPECT_NE(on_disk.City(), "PERTH") << c.name << ": nothing written";
    EXPECT_TRUE(participant::SameParticipant(State().current_record, c.current_is_disk ? on_disk : shown)) << c.name;
    EXPECT_EQ(EntriesOf(shown, ref), kAllEntries) << c.name << ": the indexes untouched";
  }
}

TEST_F(ChangeCommandsTest, DeleteAsksWithDefaultNoAndYesRemovesRecordAndKeys) {
  // Equal to the doomed record in all but the name, so four of the five deleted keys have a twin
  // here. A removal that went by key alone could take the wrong entry, which the check of
  // reference 1 at the end would show.
  const participant::ParticipantRecord keep = Participant("JONES", "MARY", "KINGSTON", 1, "RIDEAU", 80);
  Seed(keep);
  const participant::ParticipantRecord doomed = Participant("SMITH", "JOHN", "KINGSTON", 1, "RIDEAU", 80);
  const RecordRef ref = Seed(doomed);
  MakeCurrent(ref);
  struct Case {
    KeyWord answer;
    bool deleted;
  } cases[] = {{kKeyEnter, false}, {'n', false}, {'N', false}, {'y', true}};
  // The one answer that deletes stands last, because the others need the record to be there still.
  for (const Case& c : cases) {
    script().Then([this, ref] {
      EXPECT_TRUE(RowShows(1, " Deleting "));
      EXPECT_TRUE(RowShows(5, " Deleting Record # " + std::to_string(ref) + " "));
      EXPECT_EQ(FormCells(6, 20, 5), "SMITH") << "the record is shown";
    });
    Answer(c.answer);
    DeleteParticipant(fb_);
    EXPECT_EQ(lines_, std::vector<std::string>{kDeleteQuestion}) << c.answer;
    lines_.clear();
    // The keys come from the copy in memory, so they can be looked up even after the record itself
    // is gone.
    EXPECT_EQ(EntriesOf(doomed, ref), c.deleted ? 0 : kAllEntries) << c.answer;
    EXPECT_EQ(RecordCount(fb_), c.deleted ? 1 : 2) << c.answer;
  }
  EXPECT_EQ(State().current_ref, ref) << "the Browser re-positions from the deleted entry";
  EXPECT_EQ(EntriesOf(keep, 1), kAllEntries);
  EXPECT_EQ(Inconsistencies(), std::vector<std::string>{});
}

// Store failures part-way: each read, then each write, that an add or a delete makes
// after the operator confirmed it fails in turn. A drive not ready asks to try again: Yes
// completes the change, No leaves the steps done so far; any other failure is shown once
// and leaves them as well (there is no undo: Rebuild mends the indexes).
TEST_F(ChangeCommandsTest, AStoreFailurePartWayAsksOrReportsAndLeavesTheStepsDone) {
  const participant::ParticipantRecord subject = Participant("SMITH", "JOHN", "KINGSTON");
  // The three outcomes of one failing access. An answer of 0 means that no question is expected,
  // as an i/o error is reported and not asked about.
  struct Mode {
    const char* what;
    store::Fault fault;
    KeyWord answer;  // to the lock question
  } modes[] = {{"not ready, tried again", store::Fault::kNotReady, 'y'},
               {"not ready, given up", store::Fault::kNotReady, 'n'},
               {"i/o error", store::Fault::kIoError, 0}};

  // A fileblock of three others (and the subject, to delete it), nothing of it in memory.
  auto prepare = [&](bool adding) {
    NewScript();
    lines_.clear();
    ResetState();
    FileblockClose(fb_);
    // A fatal assertion leaves only this lambda, which has to return void for it; the test itself
    // goes on.
    ASSERT_TRUE(participant::CreateParticipantFileblock());
    Open();
    Seed(Participant("ADAMS", "AMY", "OTTAWA", 1, "QUINTE", 90));
    Seed(Participant("BROWN", "BEN", "PERTH", 2, "RIDEAU", 70));
    // When deleting, the subject sits between other records with reference 3; when adding, it is
    // not seeded and the form supplies it.
    if (!adding) MakeCurrent(Seed(subject));
    Seed(Participant("CLARK", "CARL", "NAPANEE", 3, "", 50));
    Reopen();
    if (!adding) MakeCurrent(State().current_ref);
  };
  // The change, with `arm` run the moment the operator confirms it.
  auto confirm = [&](bool adding, const std::function<void()>& arm) {
    if (adding) {
      Type({"smith", kKeyEnter, "john", kKeyEnter, kKeyEnter, "kingston"});
      script().Then(arm);
      Type({kKeyCtrlEnter});
    } else {
      script().Then(arm);
      Answer('y');
    }
  };
  auto run = [&](bool adding) { adding ? AddParticipant(fb_) : DeleteParticipant(fb_); };
  // The live slot holding the subject, 0 when none does.
  auto subject_ref = [&]() -> RecordRef {
    // A deleted record keeps its slot, so live and deleted records together give the highest
    // reference. With 3 live and 1 deleted, references 1 to 4 are looked at.
    const RecordRef slots = RecordCount(fb_) + DeletedRecordCount(fb_);
    for (RecordRef ref = 1; ref <= slots; ++ref) {
      participant::ParticipantRecord r;
      RecordRead(fb_, ref, r.Bytes());
      // The success flag is tested first because a failed read may leave r without a record; a
      // status other than 0 marks a slot that is not live.
      if (IsamSuccess && r.Status() == 0 && r.LastName() == "SMITH") return ref;
    }
    return 0;
  };

  for (const bool adding : {true, false}) {
    // How many reads and writes the change makes once confirmed.
    prepare(adding);
    std::uint64_t reads = 0;
    std::uint64_t writes = 0;
    confirm(adding, [&] {
      // Reads the counters at the moment of confirming, so what the form or the question needed
      // beforehand is left out. The difference taken after the run is the number of accesses that
      // can be made to fail.
      reads = files_->reads();
      writes = files_->writes();
    });
    run(adding);
    reads = files_->reads() - reads;
    writes = files_->writes() - writes;
    // With both counts at zero the loops below would run no case and the test would pass without
    // having tested anything.
    ASSERT_GT(reads + writes, 0u);

    std::set<int> steps_left;  // index entries done when a change was left part-way
    for (const Mode& mode : modes) {
      for (const bool on_write : {false, true}) {
        // Each round builds a new fileblock and fails one access, the n-th after confirming. With
        // 4 reads and 6 writes, say, a mode would take 10 rounds. Starting afresh keeps n meaning
        // the same access as in the counted run.
        for (std::uint64_t n = 1; n <= (on_write ? writes : reads); ++n) {
          const std::string label = std::string(adding ? "add, " : "delete, ") + mode.what +
                                    (on_write ? ", write " : ", read ") + std::to_string(n);
          prepare(adding);
          confirm(adding, [&] {
            if (on_write) {
              files_->FailWrite(static_cast<int>(n), mode.fault);
            } else {
              files_->FailRead(static_cast<int>(n), mode.fault);
            }
          });
          std::vector<std::string> expected;
          if (!adding) expected.push_back(kDeleteQuestion);
          const bool not_ready = mode.fault == store::Fault::kNotReady;
          const int code = not_ready ? 10110 : 10140;
          if (not_ready) {
            Answer(mode.answer);
            expected.push_back(kLockQuestion);
          } else {
            Acknowledge();  // the failing step's report
            expected.push_back(IsamErrorLine(code));
          }
          const bool completes = mode.answer == 'y';
          // An add that was given up shows no notice after the question, whereas a delete does;
          // hence the extra key press and line for this combination alone.
          if (!adding && !completes && not_ready) {
            // The delete tells the number itself only where no step reported it: a lock
            // given up. A failing step's own report is not repeated.
            Acknowledge();
            expected.push_back(IsamErrorLine(code));
          }
          run(adding);
          files_->ClearFaults();
          EXPECT_EQ(lines_, expected) << label;

          const RecordRef ref = subject_ref();
          const int entries = ref == 0 ? 0 : EntriesOf(subject, ref);
          // The armed fault strikes once, so one Yes is enough: the repeated call succeeds, the
          // rest of the change follows, and a single lock question is expected.
          if (completes) {
            EXPECT_EQ(entries, adding ? kAllEntries : 0) << label;
            EXPECT_EQ(ref != 0, adding) << label;
            if (adding) {
              EXPECT_EQ(State().current_ref, ref) << label;
            }
            EXPECT_EQ(Inconsistencies(), std::vector<std::string>{}) << label;
            continue;
          }
          // Left part-way: the first j entries added, or the first j removed.
          int done = 0;
          while (done < participant::kParticipantKeyCount && ((adding ? entries : ~entries) >> done & 1) != 0) ++done;
          // The lowest done bits set. With two entries done this is 0b00011: an add must then show
          // exactly those two, and a delete the other three, 0b11100. A gap in the order of the
          // steps would fail here.
          const int prefix = (1 << done) - 1;
          EXPECT_EQ(entries, adding ? prefix : kAllEntries & ~prefix) << label;
          if (!adding) {
            // A delete takes out the keys first and the record last, so the record is still there
            // even when all five entries are already gone.
            EXPECT_NE(ref, 0) << label << ": a delete that failed leaves the record";
          } else {
            // An add stores the record first and then its keys, so a part-way add lacks at least
            // the last entry, and where there is no record there can be no entry either.
            EXPECT_LT(done, participant::kParticipantKeyCount) << label;
            // ResetState cleared the reference before the run, and an add that was not stored
            // whole must not set it.
            EXPECT_EQ(State().current_ref, 0) << label;
            if (ref == 0) {
              EXPECT_EQ(done, 0) << label;
            }
          }
          steps_left.insert(done);
        }
      }
    }
    // Failures fell between the index steps, not only before the first one.
    EXPECT_TRUE(steps_left.count(2) == 1) << (adding ? "add" : "delete") << ": entries 1 and 2 done";
  }
}

TEST_F(ChangeCommandsTest, WithoutACurrentRecordModifyAndDeleteDoNothing) {
  Seed(Participant("SMITH", "JOHN"));
  // Both sides of the limit for a missing current record: 0 and a negative reference. No keys are
  // queued, so neither command may open a form or ask a question.
  for (RecordRef ref : {0, -1}) {
    State().current_ref = ref;
    ModifyParticipant(fb_);
    DeleteParticipant(fb_);
  }
  EXPECT_EQ(RecordCount(fb_), 1);
  EXPECT_TRUE(script().Exhausted());
}

// ---- Their store calls through the retry protocol ----

using StoreRetryingTest = CommandsTest;

TEST_F(StoreRetryingTest, KeysAreStoredAsTheirIndexHoldsThem) {
  // This participant's own total is not 250, so the entry looked for below can only come from the
  // insert under test. The callers pass the plain text of the total, and turning it into the
  // stored form is left to the called functions.
  const RecordRef ref = Seed(Participant("SMITH", "JOHN"));
  EXPECT_TRUE(participant::InsertParticipantKey(fb_, "  250", ref, participant::kKeyTotalScore, ReportingStep));
  EXPECT_TRUE(IndexHasEntry(fb_, participant::kKeyTotalScore, ref, store::ReverseSortKey("  250", 5)));
  EXPECT_FALSE(IndexHasEntry(fb_, participant::kKeyTotalScore, ref, "  250"));
  EXPECT_TRUE(participant::ReplaceParticipantKey(fb_, "  250", "  300", ref, participant::kKeyTotalScore, ReportingStep));
  EXPECT_FALSE(IndexHasEntry(fb_, participant::kKeyTotalScore, ref, store::ReverseSortKey("  250", 5)));
  EXPECT_TRUE(IndexHasEntry(fb_, participant::kKeyTotalScore, ref, store::ReverseSortKey("  300", 5)));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(StoreRetryingTest, AFailureIsShownAndAReplaceStopsAtAFailedRemove) {
  // The record is indexed under PERTH, so there is no KINGSTON entry to remove. The replace fails
  // at its first half and must not go on to insert OTTAWA, which would leave the record with two
  // City entries.
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "PERTH"));
  Acknowledge();
  EXPECT_FALSE(participant::ReplaceParticipantKey(fb_, "KINGSTON", "OTTAWA", ref, participant::kKeyCity, ReportingStep));
  EXPECT_EQ(lines_, std::vector<std::string>{Padded(" IsamError: 10220. Press any key...")});
  EXPECT_EQ(IsamError, store::kErrNoEntryToRemove) << "left as the failing call set it";
  EXPECT_FALSE(IndexHasEntry(fb_, participant::kKeyCity, ref, "OTTAWA")) << "nothing inserted";
  EXPECT_EQ(script().Tones(), std::vector<int>{700});
}

TEST_F(StoreRetryingTest, ALockIsAskedAboutAndGivingUpEndsTheCallWithoutAReport) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "PERTH"));
  // Giving up comes first: it stores nothing, so the second round can still insert the same key.
  // The other way round, the OTTAWA entry would already be there when the No case checks that it
  // is absent.
  for (KeyWord answer : {KeyWord{'n'}, KeyWord{kKeyEnter}}) {
    Reopen();  // the index pages must be read again
    lines_.clear();
    files_->FailRead(1, store::Fault::kNotReady);
    Answer(answer);
    const bool stored = participant::InsertParticipantKey(fb_, "OTTAWA", ref, participant::kKeyCity, ReportingStep);
    EXPECT_EQ(lines_, std::vector<std::string>{Padded("A lock prevents access. Try again? [Y]")}) << answer;
    EXPECT_EQ(stored, answer == kKeyEnter) << answer;
    // The flag stays set after giving up and is clear after a retry that succeeded, which lets a
    // caller tell a lock given up from a stored key without any notice having been shown.
    EXPECT_EQ(State().lock_retry, !stored) << answer;
    EXPECT_EQ(IndexHasEntry(fb_, participant::kKeyCity, ref, "OTTAWA"), stored) << answer;
  }
  EXPECT_TRUE(script().Tones().empty()) << "no IsamError notice";
}

// StoreLockAll is refused only by a store that is not running.
TEST(LockFileblockRetrying, AsksWhileTheLockIsRefusedUntilNo) {
  // This test stands without the fixture and opens no store, so it sets the colours and makes its
  // own console.
  SetColours(kColourTextSet);
  ScriptedConsole script;
  std::vector<std::string> lines;
  for (KeyWord answer : {KeyWord{kKeyEnter}, KeyWord{'y'}, KeyWord{'n'}}) {
    // The bottom row is noted before each key is given, while the question is still showing. Enter
    // and y each bring it back and n ends the loop, so three answers make three identical lines
    // and a result of false.
    script.Then([&] { lines.push_back(script.RowText(25)); }).Wait(20).Key(answer);
  }
  EXPECT_FALSE(LockFileblockRetrying());
  EXPECT_EQ(lines, std::vector<std::string>(3, Padded("The file is presently in use. Try again? [Y]")));
  EXPECT_TRUE(script.Exhausted());
}

}  // namespace
}  // namespace app

