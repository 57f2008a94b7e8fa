// The commands that only read the club's files, on files the user may read but not
// write and on a read-only medium: they work, give what they give on writable files,
// change nothing (not even a file's time), and word a refusal of the system as one.
//
// The built program runs as another user: as root through setpriv (root passes every
// permission check, nobody does not), otherwise with the folder and files made
// read-only for their owner. The read-only medium is a read-only bind mount of the
// folder in a mount namespace of its own (unshare, as root); without one the cases of
// the medium are skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "tool/tool_test_support.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

struct Ran {
  int code = -1;
  std::string out, err;
};

bool Root() { return geteuid() == 0; }

bool HaveCommand(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Each file's size, a hash of its bytes and its time of last change (short, so that a
// failure shows which file changed rather than all of them).
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = std::to_string(bytes.str().size()) + " bytes, hash " +
                                              std::to_string(std::hash<std::string>{}(bytes.str())) + ", time " +
                                              std::to_string(entry.last_write_time().time_since_epoch().count());
  }
  return files;
}

// How the program is started for a user who may not write the club's files.
enum class Access { kOwner, kReadOnlyUser, kReadOnlyMedium };

class ReadOnlyFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    club_.Write("in.csv", SampleParticipantFile(0, 40));
    ASSERT_EQ(club_.Run({"create"}).code, kExitOk);
    ASSERT_EQ(club_.Run({"import", "in.csv"}).code, kExitOk);
    ASSERT_EQ(club_.Run({"club-name", "Riverside"}).code, kExitOk);
    fs::remove(club_.File("in.csv"));
    fs::permissions(club_.path(), static_cast<fs::perms>(0755));
    for (const auto& entry : fs::directory_iterator(club_.path())) fs::permissions(entry, static_cast<fs::perms>(0644));
  }
  void TearDown() override { fs::permissions(club_.path(), static_cast<fs::perms>(0755)); }

  bool Possible(Access access) const {
    if (access == Access::kReadOnlyUser) return !Root() || HaveCommand("setpriv");
    if (access == Access::kReadOnlyMedium) return Root() && HaveCommand("unshare") && HaveCommand("mount");
    return true;
  }

  // archery-tool ARGUMENTS on the club's folder, its output kept in another folder.
  Ran Run(Access access, const std::string& arguments) {
    const std::string tool = testing::ToolBinary() + " -C " + club_.path() + " " + arguments;
    std::string command;
    switch (access) {
      case Access::kOwner: command = tool; break;
      case Access::kReadOnlyUser:
        if (Root()) {
          command = "setpriv --reuid=65534 --regid=65534 --clear-groups " + tool;
        } else {
          // The owner takes the write bits away from itself.
          command = "chmod a-w " + club_.path() + " " + club_.path() + "/* && " + tool +
                    "; code=$?; chmod u+w " + club_.path() + " " + club_.path() + "/*; exit $code";
        }
        break;
      case Access::kReadOnlyMedium:
        command = "unshare -m sh -c 'mount --bind " + club_.path() + " " + club_.path() + " && mount -o remount,bind,ro " +
                  club_.path() + " && exec " + tool + "'";
        break;
    }
    const int status =
        std::system(("( " + command + " ) >" + output_.File("out") + " 2>" + output_.File("err")).c_str());
    Ran ran;
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ran.out = output_.Read("out");
    ran.err = output_.Read("err");
    return ran;
  }

  testing::ToolDirectory club_;
  testing::ToolDirectory output_;
};

const char* const kReadingCommands[] = {"check", "stats", "dump --index 2", "export", "results --format text",
                                        "print C"};

TEST_F(ReadOnlyFilesTest, TheReadingCommandsWorkOnFilesThatMayNotBeWrittenAndChangeNothing) {
  std::map<std::string, std::string> expected;  // what the owner gets, who comes first
  const auto before = Files(club_.path());
  usleep(20000);  // past the file system's clock step, so that a write would show
  for (const Access access : {Access::kOwner, Access::kReadOnlyUser, Access::kReadOnlyMedium}) {
    if (!Possible(access)) {
      if (access == Access::kReadOnlyUser) ADD_FAILURE() << "setpriv is missing: no way to run as another user";
      if (access == Access::kReadOnlyMedium) std::cout << "no read-only medium without root and unshare: skipped\n";
      continue;
    }
    for (const std::string command : kReadingCommands) {
      SCOPED_TRACE(command + (access == Access::kOwner ? " by the owner"
                              : access == Access::kReadOnlyUser ? " by a user who may only read"
                                                                : " on a read-only medium"));
      const Ran ran = Run(access, command);
      EXPECT_EQ(ran.code, kExitOk) << ran.err;
      if (access == Access::kOwner) {
        expected[command] = ran.out;
      } else {
        EXPECT_EQ(ran.out, expected[command]) << "the same as the owner gets";
      }
      EXPECT_EQ(Files(club_.path()), before) << "a file was written";
    }
  }
  EXPECT_EQ(expected["check"], "check: clean\n");
}

// Shared operation: a user who may only read reads under the read lock of the station
// file a station made; before any station made one, the refusal says so.
TEST_F(ReadOnlyFilesTest, InSharedOperationAReaderUsesTheStationFileOrSaysWhyNot) {
  ASSERT_TRUE(Possible(Access::kReadOnlyUser));
  ASSERT_EQ(club_.Run({"stations", "shared"}).code, kExitOk);
  fs::permissions(club_.File("club.conf"), static_cast<fs::perms>(0644));
  const Ran missing = Run(Access::kReadOnlyUser, "check");
  EXPECT_EQ(missing.code, kExitFailed);
  EXPECT_NE(missing.err.find("the station file Arch.LCK of shared operation"), std::string::npos) << missing.err;
  for (const std::string command : {"check", "export"}) {
    SCOPED_TRACE(command);
    const Ran owner = Run(Access::kOwner, command);  // the owner's reading makes the station file
    EXPECT_EQ(owner.code, kExitOk) << owner.err;
    const Ran reader = Run(Access::kReadOnlyUser, command);
    EXPECT_EQ(reader.code, kExitOk) << reader.err;
    EXPECT_EQ(reader.out, owner.out);
  }
  EXPECT_TRUE(fs::exists(club_.File("Arch.LCK")));
}

// A file the user may not read, and the one thing a read-only open cannot do (put in
// place a change a Save-mode session cut short), are refused in words, changing nothing.
TEST_F(ReadOnlyFilesTest, ARefusalIsToldInWordsAndNothingChanges) {
  ASSERT_TRUE(Possible(Access::kReadOnlyUser));
  struct Case {
    const char* what;
    const char* file;
    std::string error;
    const char* check_out;  // what check says besides
  } cases[] = {
      {"an index file only its owner may read", "Arch.IX",
       "archery-tool: cannot open the fileblock Arch in " + club_.path() + ": Arch.IX cannot be read: permission denied\n",
       "index file Arch.IX cannot be opened\ncheck: the fileblock cannot be opened; the findings above\n"},
      // The club lock, taken first, reads the data file.
      {"a data file only its owner may read", "Arch.DAT", "archery-tool: Arch.DAT cannot be read: permission denied\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = Files(club_.path());
    fs::permissions(club_.File(c.file), static_cast<fs::perms>(0200));
    for (const std::string command : {"check", "export"}) {
      const Ran ran = Run(Access::kReadOnlyUser, command);
      EXPECT_EQ(ran.code, kExitFailed) << command;
      EXPECT_EQ(ran.err, c.error) << command;
      EXPECT_EQ(ran.out, command == "check" ? c.check_out : "") << command;
    }
    fs::permissions(club_.File(c.file), static_cast<fs::perms>(0644));
    EXPECT_EQ(Files(club_.path()), before);
  }

  // A journal holding a record (index 1's header as it stands, so that putting it in
  // place changes nothing of the participants).
  std::string index = club_.Read("Arch.IX");
  // Record type 1000, index 1, the 26 bytes of its header, no link (-2).
  std::string journal = std::string("\0\xE8\x03\x01\x00", 5) + index.substr(0, 26) + "\xFE\xFF\xFF\xFF";
  club_.Write("Arch.DIA", journal);
  fs::permissions(club_.File("Arch.DIA"), static_cast<fs::perms>(0644));
  const auto before = Files(club_.path());
  const Ran refused = Run(Access::kReadOnlyUser, "export");
  EXPECT_EQ(refused.code, kExitFailed);
  EXPECT_EQ(refused.err, "archery-tool: cannot open the fileblock Arch in " + club_.path() +
                             ": Arch.DIA holds a change cut short in Save mode, which only a user who may write the "
                             "club's files can put in place (any archery-tool command of theirs, or the club program, "
                             "does it first)\n");
  EXPECT_EQ(Files(club_.path()), before);
  // Its owner's check puts it in place first, as every open that may write does.
  const Ran checked = Run(Access::kOwner, "check");
  EXPECT_EQ(checked.out, "check: clean\n") << checked.err;
  EXPECT_FALSE(fs::exists(club_.File("Arch.DIA")));
}

}  // namespace
}  // namespace tool
