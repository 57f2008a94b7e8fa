// Tests of the club-name file.
#include "participant/club_name.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace participant {
namespace {

TEST(ParseClubName, TheFirstNameLineCounts) {
  struct Case {
    const char* contents;
    std::optional<std::string> name;
  } cases[] = {
      {"name = BRAMBLEWOOD FLETCHERS\n", "BRAMBLEWOOD FLETCHERS"},
      {"name=Bogenschützen Münster", "Bogenschützen Münster"},
      {"\xEF\xBB\xBF# the club's name\r\n\r\n  name \t=  Les Archers  \r\n", "Les Archers"},
      {"colour = red\nname = A\nname = B\n", "A"},
      {"names = A\nnamed = B\n", std::nullopt},
      {"name =\n", std::nullopt},
      {"name = \xFF\xFE\n", std::nullopt},            // not UTF-8
      {"name = A\x1B[2JB\n", std::nullopt},          // a terminal control
      {"", std::nullopt},
      {"just a line\n", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseClubName(c.contents), c.name) << c.contents;
}

TEST(ReadClubName, FromTheFileBesideTheClubsFilesOrNone) {
  testing_support::TempDir dir;
  const std::string folder = dir.path().string();
  EXPECT_EQ(ReadClubName(folder), std::nullopt) << "no file";
  std::ofstream(dir.File(std::string(kClubNameFile))) << "name = QUINTE ARCHERS\n";
  EXPECT_EQ(ReadClubName(folder), "QUINTE ARCHERS");

  std::ofstream(dir.File(std::string(kClubNameFile))) << std::string(70 * 1024, '#') << "\nname = BIG\n";
  EXPECT_EQ(ReadClubName(folder), std::nullopt) << "a file far larger than a name needs";

  std::filesystem::remove(dir.File(std::string(kClubNameFile)));
  std::filesystem::create_directory(dir.File(std::string(kClubNameFile)));
  EXPECT_EQ(ReadClubName(folder), std::nullopt) << "a folder of that name";
}

}  // namespace
}  // namespace participant
