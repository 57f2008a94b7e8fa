// Tests of the club's name: the names the screen takes, reading the name line of
// club.conf, and writing it; the shoot's title and date beside it.
#include "participant/club_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "participant/club_config.h"
#include "testing/temp_dir.h"

namespace participant {
namespace {

// Checks how a club's name, shoot title and date are taken from club.conf, judged and written
// back. The plain tests call ClubFolder and CheckClubName without touching the disk; the
// ClubNameFileTest ones put exact bytes into club.conf in a temporary folder, call the reader or
// writer, and compare the result or the bytes left behind. Steps inside a file test build on one
// another, since the file written by one step is what the next one finds.
TEST(ClubName, TheFileLiesInTheFolderOfTheFileblock) {
  EXPECT_EQ(ClubFolder("Arch"), "");
  EXPECT_EQ(ClubFolder("/clubs/kingston/Arch"), "/clubs/kingston");
  EXPECT_EQ(ClubFolder("club/Arch"), "club");
  // The root keeps its slash: cutting "/Arch" at its last slash would give "", which stands for a
  // name without a folder, as in the first case.
  EXPECT_EQ(ClubFolder("/Arch"), "/");
}

TEST(ClubName, ANameFitsTheTitleBoxAndShowsInCodePage437) {
  std::string cp437;
  std::string error;
  ASSERT_TRUE(CheckClubName("  Archers de Lévis ", cp437, error)) << error;
  // é is two bytes in UTF-8 but the single byte 0x82 in code page 437. The escape ends at the v
  // because v is no hex digit. The blanks around the name are gone too.
  EXPECT_EQ(cp437, "Archers de L\x82vis");
  EXPECT_TRUE(CheckClubName(std::string(33, 'W'), cp437, error));
  EXPECT_FALSE(CheckClubName(std::string(34, 'W'), cp437, error));
  EXPECT_EQ(error, "the name is longer than 33 characters");
  // Characters count, not bytes: 33 accented letters are 66 bytes of UTF-8.
  std::string accented;
  for (int i = 0; i < 33; ++i) accented += "é";
  EXPECT_TRUE(CheckClubName(accented, cp437, error)) << error;
  EXPECT_FALSE(CheckClubName(accented + "é", cp437, error));
}

// googletest builds a new fixture object for each test, so every test has its own folder and
// starts without a club.conf.
class ClubNameFileTest : public ::testing::Test {
 protected:
  std::string Folder() const { return dir_.path().string(); }
  // Reads in binary, so that "\r\n" and "\n" stay distinct in the comparisons. A missing file
  // gives "" just as an empty one does, so a test that cares about the difference must ask whether
  // the file exists.
  std::string Contents() const {
    std::ifstream in(dir_.File(std::string(kClubConfigFile)), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  void Write(const std::string& contents) const {
    // The stream is a temporary: it truncates the old file, and is flushed and closed at the end
    // of this statement, before any reader opens the file.
    std::ofstream(dir_.File(std::string(kClubConfigFile)), std::ios::binary) << contents;
  }
  testing_support::TempDir dir_;
};

TEST_F(ClubNameFileTest, TheScreenTakesANameItCanShowAndSaysWhatIsWrongWithOneItCannot) {
  struct Case {
    const char* what;
    std::string contents;
    ClubName::Outcome outcome;
    const char* name_or_error;
  } cases[] = {
      {"the line as the tool writes it", "name = BRAMBLEWOOD FLETCHERS\n", ClubName::Outcome::kSet,
       "BRAMBLEWOOD FLETCHERS"},
      {"accented letters", "# ours\nname = Archers de Lévis\n", ClubName::Outcome::kSet, "Archers de Lévis"},
      {"other settings only", "colour = red\n", ClubName::Outcome::kNone, ""},
      {"an empty name", "\nname =   \n", ClubName::Outcome::kBad, "club.conf, line 2: the name is empty"},
      {"too long", "name = " + std::string(34, 'X'), ClubName::Outcome::kBad,
       "club.conf, line 1: the name is longer than 33 characters"},
      {"no code page 437 form", "name = Łódź", ClubName::Outcome::kBad,
       "club.conf, line 1: \"Ł\" (U+0141) has no code page 437 form"},
      {"not UTF-8", "name = Caf\xE9", ClubName::Outcome::kBad,
       "club.conf, line 1: the name holds bytes that are not UTF-8 at byte 4"},
      {"a control character", "name = A\x1B[2JB", ClubName::Outcome::kBad,
       "club.conf, line 1: the name holds a control character"},
      {"far too large", std::string(70 * 1024, '#'), ClubName::Outcome::kBad,
       "club.conf is larger than a settings file can be"},
  };
  // Has to come before the loop, whose first Write creates the file.
  EXPECT_EQ(ReadClubName(Folder()).outcome, ClubName::Outcome::kNone) << "no file";
  for (const Case& c : cases) {
    Write(c.contents);
    const ClubName read = ReadClubName(Folder());
    EXPECT_EQ(read.outcome, c.outcome) << c.what;
    EXPECT_EQ(read.outcome == ClubName::Outcome::kBad ? read.error : read.utf8, c.name_or_error) << c.what;
    EXPECT_EQ(Contents(), c.contents) << c.what << ": the file is left as it is";
  }
  // The file must go first, as a folder cannot be created over a regular file of the same name.
  std::filesystem::remove(dir_.File(std::string(kClubConfigFile)));
  std::filesystem::create_directory(dir_.File(std::string(kClubConfigFile)));
  EXPECT_EQ(ReadClubName(Folder()).error, "club.conf is a folder, not a settings file");
}

TEST_F(ClubNameFileTest, WritingSetsTheNameLineAndKeepsEveryOtherLine) {
  std::string error;
  ASSERT_TRUE(WriteClubName(Folder(), " Archers de Lévis ", error)) << error;
  EXPECT_EQ(Contents(), "name = Archers de Lévis\n");
  const ClubName read = ReadClubName(Folder());
  EXPECT_EQ(read.utf8, "Archers de Lévis");
  EXPECT_EQ(read.cp437, "Archers de L\x82vis");

  Write("# the club\r\ncolour = red\r\nname = OLD\r\nname = OLDER\r\n");
  ASSERT_TRUE(WriteClubName(Folder(), "QUINTE ARCHERS", error)) << error;
  // Only the first name line is replaced, and the new line ends in "\n" even among "\r\n" lines;
  // the later name line and the other lines keep their bytes.
  EXPECT_EQ(Contents(), "# the club\r\ncolour = red\r\nname = QUINTE ARCHERS\nname = OLDER\r\n");
  // Catches a temporary file left in the folder after the rename.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename(), "club.conf") << "nothing left beside it";
  }

  // The last line has no line end, so the writer must add one before appending; otherwise the
  // result would be "colour = redname = RIDEAU".
  Write("colour = red");
  ASSERT_TRUE(WriteClubName(Folder(), "RIDEAU", error)) << error;
  EXPECT_EQ(Contents(), "colour = red\nname = RIDEAU\n");

  EXPECT_FALSE(WriteClubName(Folder(), std::string(40, 'X'), error));
  EXPECT_EQ(error, "the name is longer than 33 characters");
  EXPECT_EQ(Contents(), "colour = red\nname = RIDEAU\n") << "a refused name leaves the file";

  ASSERT_TRUE(RemoveClubName(Folder(), error)) << error;
  EXPECT_EQ(Contents(), "colour = red\n") << "the other settings stay";
  EXPECT_EQ(ReadClubName(Folder()).outcome, ClubName::Outcome::kNone);
  ASSERT_TRUE(WriteClubName(Folder(), "RIDEAU", error));
  // A byte order mark and blank lines do not count as content: once the name line is removed, the
  // file itself goes.
  Write("\xEF\xBB\xBF\nname = RIDEAU\n\n");
  ASSERT_TRUE(RemoveClubName(Folder(), error)) << error;
  EXPECT_FALSE(std::filesystem::exists(dir_.File(std::string(kClubConfigFile)))) << "nothing else was in it";
  EXPECT_TRUE(RemoveClubName(Folder(), error)) << "nothing to remove is no error";
}

TEST_F(ClubNameFileTest, AFileThatCannotBeReadOrWrittenIsToldAndLeftAsItIs) {
  // A folder in the file's place makes reading and writing fail for root as well, which permission
  // bits would not.
  std::filesystem::create_directory(dir_.File(std::string(kClubConfigFile)));
  std::string error;
  EXPECT_FALSE(WriteClubName(Folder(), "X", error));
  EXPECT_EQ(error, "club.conf is a folder, not a settings file");
  EXPECT_FALSE(RemoveClubName(Folder(), error));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File(std::string(kClubConfigFile))));
}

// The heading of the results: the file's name, title and date where set and clean, the
// program's own texts where not.
TEST_F(ClubNameFileTest, TheResultsHeadingTakesTheShootsTitleAndDateOrTheDefaults) {
  struct Case {
    const char* what;
    std::string contents;
    // Unlike the title and date, the club has no default text: without a name line it is "".
    const char* club;
    const char* title;  // null: "Results"
    const char* date;   // null: today's
  } cases[] = {
      {"all three", "name = QUINTE\ntitle = Autumn Shoot\ndate = 18 October 2026\n", "QUINTE", "Autumn Shoot",
       "18 October 2026"},
      {"none", "colour = red\n", "", nullptr, nullptr},
      {"the first line of each counts, blanks around it do not", "\xEF\xBB\xBFtitle =  Cup \r\ntitle = Other\r\n",
       "", "Cup", nullptr},
      {"a title that is not UTF-8 counts as none", "title = Caf\xE9\ndate = Sunday\n", "", nullptr, "Sunday"},
      {"a control character in the date", "date = 1\x1B[2J\n", "", nullptr, nullptr},
      {"an empty title", "title =\n", "", nullptr, nullptr},
      {"keys are whole words", "titles = X\nupdate = Y\n", "", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    Write(c.contents);
    // Each setting is judged by itself: a title of "Caf\xE9" falls back to "Results" while the
    // date beside it, "Sunday", is still taken.
    const ResultsHeading heading = ReadResultsHeading(Folder());
    EXPECT_EQ(heading.club_name, c.club) << c.what;
    EXPECT_EQ(heading.title, c.title ? c.title : "Results") << c.what;
    EXPECT_EQ(heading.date, c.date ? c.date : TodaysDate()) << c.what;
  }
  std::filesystem::remove(dir_.File(std::string(kClubConfigFile)));
  EXPECT_EQ(ReadResultsHeading(Folder()).title, "Results") << "no file";
}

TEST_F(ClubNameFileTest, ATitleOrDateIsCheckedAndWrittenBesideTheOtherLines) {
  std::string error;
  struct Case {
    std::string text;
    // The limit is 80 characters here, not the name's 33, and no code page 437 form is needed: the
    // dash in the French title has none, yet the title is taken.
    const char* error;  // null: taken
  } checks[] = {
      {" Autumn Shoot ", nullptr},
      {"Championnat d'automne – 18 octobre", nullptr},
      {std::string(80, 'x'), nullptr},
      {std::string(81, 'x'), "it is longer than 80 characters"},
      {"   ", "it is empty"},
      {"A\tB", "it holds a control character or bytes that are not UTF-8"},
      {"Caf\xE9", "it holds a control character or bytes that are not UTF-8"},
  };
  for (const Case& c : checks) {
    // Cleared for each row, so that an accepted text is not compared against a message from an
    // earlier one.
    error.clear();
    EXPECT_EQ(CheckShootText(c.text, error), c.error == nullptr) << c.text;
    EXPECT_EQ(error, c.error ? c.error : "") << c.text;
  }
  Write("name = QUINTE\r\n# ours\r\n");
  ASSERT_TRUE(SetClubSetting(Folder(), kTitleKey, " Autumn Shoot ", error)) << error;
  ASSERT_TRUE(SetClubSetting(Folder(), kDateKey, "18 October 2026", error)) << error;
  ASSERT_TRUE(SetClubSetting(Folder(), kTitleKey, "Winter Shoot", error)) << error;
  // The second title replaces the first where it stood, so it stays ahead of the date, which was
  // added after it.
  EXPECT_EQ(Contents(), "name = QUINTE\r\n# ours\r\ntitle = Winter Shoot\ndate = 18 October 2026\n");
  EXPECT_EQ(ReadClubConfig(Folder()).Get(kTitleKey), "Winter Shoot");
  ASSERT_TRUE(RemoveClubSetting(Folder(), kTitleKey, error)) << error;
  ASSERT_TRUE(RemoveClubSetting(Folder(), kDateKey, error)) << error;
  // Removing both settings brings back the starting bytes exactly, "\r\n" line ends included.
  EXPECT_EQ(Contents(), "name = QUINTE\r\n# ours\r\n") << "the name and the comment stay";
  EXPECT_EQ(ReadClubName(Folder()).utf8, "QUINTE");
}

}  // namespace
}  // namespace participant
