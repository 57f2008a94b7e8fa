// Tests of the club-name file: its line, the names it takes, reading and writing it.
#include "participant/club_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/temp_dir.h"

namespace participant {
namespace {

TEST(ClubName, TheFileLiesInTheFolderOfTheFileblock) {
  EXPECT_EQ(ClubNamePath("Arch"), "club-name.txt");
  EXPECT_EQ(ClubNamePath("/clubs/kingston/Arch"), "/clubs/kingston/club-name.txt");
  EXPECT_EQ(ClubNamePath("club/Arch"), "club/club-name.txt");
}

TEST(ClubName, TheFileHoldsOneNameLine) {
  struct Case {
    const char* what;
    std::string contents;
    const char* name;   // nullptr: refused
    const char* error;  // when refused
  } cases[] = {
      {"the line as the tool writes it", "name = BRAMBLEWOOD FLETCHERS\n", "BRAMBLEWOOD FLETCHERS", ""},
      {"no blanks, no line end", "name=Quinte Archers", "Quinte Archers", ""},
      {"blanks around, CR LF, any case", "  Name\t =   Rideau Bowmen  \r\n", "Rideau Bowmen", ""},
      {"comments and blank lines", "# our club\n\n  # set by the secretary\nname = Limestone\n\n", "Limestone", ""},
      {"a byte-order mark", "\xEF\xBB\xBFname = Perth", "Perth", ""},
      {"accented letters", "name = Archers de Lévis", "Archers de Lévis", ""},
      {"an equals sign in the name", "name = A=B", "A=B", ""},
      {"empty file", "", nullptr, "no \"name = ...\" line"},
      {"only comments", "# name = X\n", nullptr, "no \"name = ...\" line"},
      {"another key", "title = X\n", nullptr, "line 1: not a \"name = ...\" line"},
      {"no equals sign", "\nBRAMBLEWOOD\n", nullptr, "line 2: not a \"name = ...\" line"},
      {"two names", "name = A\nname = B\n", nullptr, "line 2: a second \"name = ...\" line"},
      {"an empty name", "name =   \n", nullptr, "line 1: the name is empty"},
      {"too long", "name = " + std::string(34, 'X'), nullptr, "line 1: the name is longer than 33 characters"},
      {"no code page 437 form", "name = Łódź", nullptr,
       "line 1: \"Ł\" (U+0141) has no code page 437 form"},
      {"not UTF-8", "name = Caf\xE9", nullptr, "line 1: the name holds bytes that are not UTF-8 at byte 4"},
      {"a control character", "name = A\tB", nullptr, "line 1: the name holds a control character"},
  };
  for (const Case& c : cases) {
    std::string name = "untouched";
    std::string error;
    const bool ok = ParseClubNameFile(c.contents, name, error);
    EXPECT_EQ(ok, c.name != nullptr) << c.what;
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name) << c.what;
    } else {
      EXPECT_EQ(error, c.error) << c.what;
      EXPECT_EQ(name, "untouched") << c.what;
    }
  }
}

TEST(ClubName, ANameFitsTheTitleBoxAndShowsInCodePage437) {
  std::string cp437;
  std::string error;
  ASSERT_TRUE(CheckClubName("  Archers de Lévis ", cp437, error)) << error;
  EXPECT_EQ(cp437, "Archers de L\x82vis");
  ASSERT_TRUE(CheckClubName(std::string(33, 'W'), cp437, error));
  EXPECT_FALSE(CheckClubName(std::string(34, 'W'), cp437, error));
  // Characters count, not bytes: 33 accented letters are 66 bytes of UTF-8.
  std::string accented;
  for (int i = 0; i < 33; ++i) accented += "é";
  EXPECT_TRUE(CheckClubName(accented, cp437, error)) << error;
  EXPECT_FALSE(CheckClubName(accented + "é", cp437, error));
}

class ClubNameFileTest : public ::testing::Test {
 protected:
  std::string Name() const { return dir_.File("Arch"); }
  std::string Contents() const {
    std::ifstream in(dir_.File("club-name.txt"), std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
  }
  testing_support::TempDir dir_;
};

TEST_F(ClubNameFileTest, WrittenNamesAreReadBackAndRemovingGoesBackToNone) {
  EXPECT_EQ(ReadClubName(Name()).outcome, ClubName::Outcome::kNone);
  std::string error;
  ASSERT_TRUE(WriteClubName(Name(), " Archers de Lévis ", error)) << error;
  EXPECT_EQ(Contents(), "name = Archers de Lévis\n");
  ClubName read = ReadClubName(Name());
  EXPECT_EQ(read.outcome, ClubName::Outcome::kSet);
  EXPECT_EQ(read.utf8, "Archers de Lévis");
  EXPECT_EQ(read.cp437, "Archers de L\x82vis");

  ASSERT_TRUE(WriteClubName(Name(), "QUINTE ARCHERS", error)) << error;
  EXPECT_EQ(ReadClubName(Name()).utf8, "QUINTE ARCHERS") << "replaced whole";
  EXPECT_FALSE(std::filesystem::exists(dir_.File("club-name.txt.new")));

  EXPECT_FALSE(WriteClubName(Name(), std::string(40, 'X'), error));
  EXPECT_EQ(error, "the name is longer than 33 characters");
  EXPECT_EQ(ReadClubName(Name()).utf8, "QUINTE ARCHERS") << "a refused name leaves the file";

  ASSERT_TRUE(RemoveClubName(Name(), error)) << error;
  EXPECT_EQ(ReadClubName(Name()).outcome, ClubName::Outcome::kNone);
  EXPECT_TRUE(RemoveClubName(Name(), error)) << "nothing to remove is no error";
}

TEST_F(ClubNameFileTest, AFileThatCannotServeIsReportedAndLeftAsItIs) {
  std::ofstream(dir_.File("club-name.txt")) << "BRAMBLEWOOD FLETCHERS\n";
  ClubName read = ReadClubName(Name());
  EXPECT_EQ(read.outcome, ClubName::Outcome::kBad);
  EXPECT_EQ(read.error, "club-name.txt, line 1: not a \"name = ...\" line");
  EXPECT_EQ(Contents(), "BRAMBLEWOOD FLETCHERS\n");

  std::ofstream(dir_.File("club-name.txt")) << std::string(70000, 'x');
  read = ReadClubName(Name());
  EXPECT_EQ(read.outcome, ClubName::Outcome::kBad);
  EXPECT_EQ(read.error, "club-name.txt is larger than a name file can be");

  std::filesystem::remove(dir_.File("club-name.txt"));
  std::filesystem::create_directory(dir_.File("club-name.txt"));
  read = ReadClubName(Name());
  EXPECT_EQ(read.outcome, ClubName::Outcome::kBad);
  EXPECT_EQ(read.error, "club-name.txt cannot be read: Is a directory");
  std::string error;
  EXPECT_FALSE(WriteClubName(Name(), "X", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_TRUE(std::filesystem::is_directory(dir_.File("club-name.txt")));
}

}  // namespace
}  // namespace participant
