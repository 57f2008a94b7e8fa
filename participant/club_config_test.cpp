// Tests of club.conf: what kinds of file are read, which lines count, and writing one
// setting among lines the programs do not know.
#include "participant/club_config.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "testing/fifo_release.h"
#include "testing/temp_dir.h"

namespace participant {
namespace {

namespace fs = std::filesystem;

using testing_support::FileText;

// Each row makes club.conf in a directory of its own and states the outcome, the value and the
// exact error text expected. The read runs beside a FifoRelease, so that a read which waits on a
// FIFO shows up as a failed expectation.
TEST(ClubConfig, OnlyARegularFileIsReadAndNothingElseIsWaitedOn) {
  struct Kind {
    const char* name;
    std::function<void(const testing_support::TempDir&)> make;  // makes club.conf
    ClubConfig::Outcome outcome;
    const char* error;
  };
  const Kind kinds[] = {
      {"none", [](const auto&) {}, ClubConfig::Outcome::kNone, ""},
      {"a file", [](const auto& dir) { std::ofstream(dir.File("club.conf")) << "name = RIDEAU\n"; },
       ClubConfig::Outcome::kRead, ""},
      {"a link to a file",
       [](const auto& dir) {
         // The temporary stream ends with its statement, which flushes and closes the file before
         // anything reads it.
         std::ofstream(dir.File("shared.conf")) << "name = RIDEAU\n";
         // A relative target is resolved from the folder of the link, so the link holds wherever
         // the temporary directory lies.
         fs::create_symlink("shared.conf", dir.File("club.conf"));
       },
       ClubConfig::Outcome::kRead, ""},
      {"a FIFO", [](const auto& dir) { ASSERT_EQ(mkfifo(dir.File("club.conf").c_str(), 0644), 0); },
       ClubConfig::Outcome::kBad, "club.conf is a FIFO, not a settings file"},
      {"a link to a FIFO",
       [](const auto& dir) {
         ASSERT_EQ(mkfifo(dir.File("pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", dir.File("club.conf"));
       },
       ClubConfig::Outcome::kBad, "club.conf is a FIFO, not a settings file"},
      {"a link to a device", [](const auto& dir) { fs::create_symlink("/dev/zero", dir.File("club.conf")); },
       ClubConfig::Outcome::kBad, "club.conf is a device, not a settings file"},
      {"a folder", [](const auto& dir) { fs::create_directory(dir.File("club.conf")); }, ClubConfig::Outcome::kBad,
       "club.conf is a folder, not a settings file"},
      {"a link in a loop", [](const auto& dir) { fs::create_symlink("club.conf", dir.File("club.conf")); },
       ClubConfig::Outcome::kBad, "club.conf cannot be read: Too many levels of symbolic links"},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    testing_support::TempDir dir;
    kind.make(dir);
    ClubConfig config;
    {
      std::error_code no_such;
      // is_fifo follows links, so both FIFO rows give club.conf here, the linked one too; the
      // other rows give "pipe", a name they never make. The error_code form matters for the link
      // in a loop: it yields false where the other form would throw.
      const testing_support::FifoRelease release(fs::is_fifo(dir.File("club.conf"), no_such) ? dir.File("club.conf") : dir.File("pipe"));
      config = ReadClubConfig(dir.path().string());
      EXPECT_FALSE(release.released()) << "the read waited on the FIFO";
    }
    EXPECT_EQ(config.outcome, kind.outcome) << config.error;
    EXPECT_EQ(config.error, kind.error);
    // A value is expected from the kRead rows alone; a missing file and a refused one both give
    // nullopt.
    EXPECT_EQ(config.Get("name"), kind.outcome == ClubConfig::Outcome::kRead ? std::optional<std::string>("RIDEAU")
                                                                              : std::nullopt);
    // Problem is empty for a missing file as well as for a good one, so an unset name is no
    // problem to report.
    EXPECT_EQ(config.Problem("name"), kind.error);
  }
}

// One file mixes the lines a reader must pass over with two lines of the same key, then a second
// file holds a value that its check refuses.
TEST(ClubConfig, TheFirstLineOfAKnownKeyCountsAndItsCheckDecides) {
  testing_support::TempDir dir;
  std::ofstream(dir.File("club.conf"), std::ios::binary)
      << "\xEF\xBB\xBF# the club\r\n\r\ncolours = 4\r\nno equals sign here\r\n  name \t=  Les Archers  \r\nname = B\n";
  const ClubConfig config = ReadClubConfig(dir.path().string());
  ASSERT_EQ(config.outcome, ClubConfig::Outcome::kRead);
  EXPECT_EQ(config.Get("name"), "Les Archers");
  // Skipped lines are counted too: the first name is the first known key in the file, yet its
  // number is 5.
  EXPECT_EQ(config.values.at("name").line, 5);
  EXPECT_FALSE(config.values.contains("colours")) << "a key the programs do not know is not read";
  EXPECT_EQ(config.Get("colours"), std::nullopt);

  std::ofstream(dir.File("club.conf")) << "name = " << std::string(40, 'X') << "\n";
  const ClubConfig refused = ReadClubConfig(dir.path().string());
  // A refused value is withheld from Get, while Problem gives the reason with the line number.
  EXPECT_EQ(refused.Get("name"), std::nullopt);
  EXPECT_EQ(refused.Problem("name"), "club.conf, line 1: the name is longer than 33 characters");
  std::vector<std::string_view> keys;
  for (const ClubSetting& setting : ClubSettings()) keys.push_back(setting.key);
  // The comparison covers the order as well, so a setting added to the table or moved in it must
  // be changed here too.
  EXPECT_EQ(keys, (std::vector<std::string_view>{"name", "title", "date", "stations"}));
}

// The settings file is reached through a link, so each write must change the target and leave the
// link standing.
TEST(ClubConfig, SettingOneKeyKeepsEveryOtherLineAndTheFilesLinkAndBits) {
  testing_support::TempDir dir;
  std::ofstream(dir.File("shared.conf"), std::ios::binary) << "# ours\r\ntitle = Autumn Shoot\r\nname = OLD\r\n";
  // Reading and writing for the owner alone differs from the usual mode of a new file, so a
  // rewrite that lost the permissions would be noticed.
  fs::permissions(dir.File("shared.conf"), fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("shared.conf", dir.File("club.conf"));
  std::string error;
  ASSERT_TRUE(SetClubSetting(dir.path().string(), "name", "  QUINTE ARCHERS ", error)) << error;
  // The blanks around the value are gone, and the new line ends in a plain LF while the untouched
  // lines keep their CR LF.
  EXPECT_EQ(FileText(dir.File("shared.conf")), "# ours\r\ntitle = Autumn Shoot\r\nname = QUINTE ARCHERS\n");
  EXPECT_TRUE(fs::is_symlink(dir.File("club.conf")));
  EXPECT_EQ(fs::status(dir.File("shared.conf")).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_FALSE(SetClubSetting(dir.path().string(), "colour", "red", error));
  EXPECT_EQ(error, "there is no setting \"colour\"");
  // Written as it stands, this value would become two lines of the file. It has to be refused with
  // the file unchanged, which the next line compares byte by byte.
  EXPECT_FALSE(SetClubSetting(dir.path().string(), "name", "A\nname = B", error));
  EXPECT_EQ(FileText(dir.File("shared.conf")), "# ours\r\ntitle = Autumn Shoot\r\nname = QUINTE ARCHERS\n");

  // The comment and the title remain, so the file stays, and the link to it as well.
  ASSERT_TRUE(RemoveClubSetting(dir.path().string(), "name", error)) << error;
  EXPECT_EQ(FileText(dir.File("shared.conf")), "# ours\r\ntitle = Autumn Shoot\r\n");
  EXPECT_TRUE(fs::is_symlink(dir.File("club.conf")));

  // A FIFO is neither read nor written.
  fs::remove(dir.File("club.conf"));
  ASSERT_EQ(mkfifo(dir.File("club.conf").c_str(), 0644), 0);
  // Both ways of changing the file are tried on the same FIFO, each under its own FifoRelease.
  for (const bool set : {true, false}) {
    const testing_support::FifoRelease release(dir.File("club.conf"));
    // Emptied so that the message of the first pass cannot satisfy the comparison in the second.
    error.clear();
    EXPECT_FALSE(set ? SetClubSetting(dir.path().string(), "name", "RIDEAU", error)
                     : RemoveClubSetting(dir.path().string(), "name", error));
    EXPECT_EQ(error, "club.conf is a FIFO, not a settings file");
    // A write that ends in a rename would have put a regular file in the place of the FIFO.
    EXPECT_TRUE(fs::is_fifo(dir.File("club.conf")));
    EXPECT_FALSE(release.released());
  }
}

}  // namespace
}  // namespace participant
