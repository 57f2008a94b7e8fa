/*
 * Checks how the retrying store calls behave when the store refuses: a lock leads to a question on
 * the console, other failures to an IsamError notice. The fixture tests drive key inserts and
 * replaces, then compare the index entries with the captured lines. Faults and key answers are set
 * up before the call under test, because that call asks and reads the answer before it returns.
 * The last test does without the fixture and scripts its own console.
 */
#include "app/change_commands.h"

#include <gtest/gtest.h>

#include "app/commands_test_fixture.h"
#include "store/errors.h"

namespace app {
namespace {

using namespace console;  // key words

using StoreRetryingTest = CommandsTest;

TEST_F(StoreRetryingTest, KeysAreStoredAsTheirIndexHoldsThem) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN"));
  EXPECT_TRUE(InsertKeyRetrying(fb_, "  250", ref, club::kKeyTotalScore));
  EXPECT_TRUE(IndexHasEntry(fb_, club::kKeyTotalScore, ref, store::ReverseSortKey("  250", 5)));
  // The caller passes the plain key, yet the index finds only its reversed form.
  EXPECT_FALSE(IndexHasEntry(fb_, club::kKeyTotalScore, ref, "  250"));
  EXPECT_TRUE(ReplaceKeyRetrying(fb_, "  250", "  300", ref, club::kKeyTotalScore));
  EXPECT_FALSE(IndexHasEntry(fb_, club::kKeyTotalScore, ref, store::ReverseSortKey("  250", 5)));
  EXPECT_TRUE(IndexHasEntry(fb_, club::kKeyTotalScore, ref, store::ReverseSortKey("  300", 5)));
  EXPECT_TRUE(lines_.empty());
}

TEST_F(StoreRetryingTest, AFailureIsShownAndAReplaceStopsAtAFailedRemove) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "PERTH"));
  Acknowledge();
  // KINGSTON was never this record's city key, so the remove half fails before OTTAWA is tried.
  EXPECT_FALSE(ReplaceKeyRetrying(fb_, "KINGSTON", "OTTAWA", ref, club::kKeyCity));
  EXPECT_EQ(lines_, std::vector<std::string>{Line(" IsamError: 10220. Press any key...")});
  EXPECT_EQ(IsamError, store::kErrNoEntryToRemove) << "left as the failing call set it";
  EXPECT_FALSE(IndexHasEntry(fb_, club::kKeyCity, ref, "OTTAWA")) << "nothing inserted";
  EXPECT_EQ(script().Tones(), std::vector<int>{700});
}

TEST_F(StoreRetryingTest, ALockIsAskedAboutAndGivingUpEndsTheCallWithoutAReport) {
  const RecordRef ref = Seed(Participant("SMITH", "JOHN", "PERTH"));
  // The refusal comes first: after Enter, OTTAWA would already be in the index when the n round
  // expects it absent.
  for (KeyWord answer : {KeyWord{'n'}, KeyWord{kKeyEnter}}) {
    Reopen();  // the index pages must be read again
    lines_.clear();
    files_->FailRead(1, store::Fault::kNotReady);
    Answer(answer);
    const bool stored = InsertKeyRetrying(fb_, "OTTAWA", ref, club::kKeyCity);
    EXPECT_EQ(lines_, std::vector<std::string>{Line("A lock prevents access. Try again? [Y]")}) << answer;
    EXPECT_EQ(stored, answer == kKeyEnter) << answer;
    // Giving up leaves lock_retry set, which lets a caller tell a declined lock from a stored key.
    EXPECT_EQ(State().lock_retry, !stored) << answer;
    EXPECT_EQ(IndexHasEntry(fb_, club::kKeyCity, ref, "OTTAWA"), stored) << answer;
  }
  EXPECT_TRUE(script().Tones().empty()) << "no IsamError notice";
}

// StoreLockAll is refused only by a store that is not running.
TEST(LockFileblockRetrying, AsksWhileTheLockIsRefusedUntilNo) {
  SetColours(kColourTextSet);
  ScriptedConsole script;
  std::vector<std::string> lines;
  for (KeyWord answer : {KeyWord{kKeyEnter}, KeyWord{'y'}, KeyWord{'n'}}) {
    // The row is read before the key is given, while the question still stands.
    script.Then([&] { lines.push_back(script.RowText(25)); }).Wait(20).Key(answer);
  }
  EXPECT_FALSE(LockFileblockRetrying());
  EXPECT_EQ(lines, std::vector<std::string>(3, Line("The file is presently in use. Try again? [Y]")));
  // Enter and y each led to another attempt; had either ended the loop, answers would be left
  // over.
  EXPECT_TRUE(script.Exhausted());
}

}  // namespace
}  // namespace app
