// The output file on every kind of name a user may give: what each kind gets, what is
// left in the folder, and how a refusal is worded.
#include "participant/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "testing/temp_dir.h"

namespace participant {
namespace {

namespace fs = std::filesystem;

using testing_support::FileText;

// Outcome of one attempt, copied out because the OutputFile itself is gone when Write returns.
// `ok` stays false when Open fails as well as when Commit does; `message` tells the two apart.
struct Written {
  bool ok = false;
  std::string message;
};

// Takes the whole path a caller would: open, stream, commit. A refused Open skips the other two
// steps. The stream's state is not looked at, so a write error, such as that of a full device, has
// to come back through Commit.
Written Write(const std::string& path, const std::string& bytes, const OutputFile::WaitProc& wait = {}) {
  OutputFile file(path, "the output");
  Written written;
  if (file.Open(wait)) {
    file.stream() << bytes;
    written.ok = file.Commit();
  }
  // Read after both steps, so it carries the words of whichever one failed.
  written.message = file.message();
  return written;
}

// Reads everything from a FIFO or an accepted connection into `got`.
void ReadAll(int fd, std::string& got) {
  char buffer[4096];
  // Runs until the writer closes its end (0) or an error (-1), so a caller that joins this thread
  // also waits for the writer's close. An `fd` of -1 fails at the first read and leaves `got`
  // empty.
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<std::size_t>(n));
  close(fd);
}

// Waits about ten seconds at most for a FIFO's reader.
OutputFile::WaitProc ABoundedWait() {
  // The closure only counts: 199 calls answer true and the 200th false. The seconds come from the
  // pause its caller makes between calls.
  return [waits = 0]() mutable { return ++waits < 200; };
}

// One row of the table test. `make` runs before the write and `check` after it, both on the same
// fresh folder.
struct Kind {
  const char* name;
  // Makes what the name `out` is in the folder; returns the name to write to.
  std::function<std::string(const testing_support::TempDir&)> make;
  bool ok;
  // Searched for as a part of the message, so the rows need not repeat all of it; not looked at in
  // rows that succeed.
  const char* message_part;  // in the message when !ok
  // Checks the folder afterwards.
  std::function<void(const testing_support::TempDir&)> check;
};

TEST(OutputFile, EachKindOfNameGetsTheOutputTheWayItNeeds) {
  const std::string bytes = "line one\nline two\n";
  // Only root may give a file to another user, so the ownership half of the private file's case
  // runs for root alone.
  const bool root = geteuid() == 0;
  // Set by that case's `make` and read by its `check`, which is otherwise handed only the folder.
  // It must outlive the table, whose closures hold it by reference.
  std::string device;  // the full device of the case
  const Kind kinds[] = {
      {"a missing name: a new file with the umask's bits",
       [](const auto& dir) { return dir.File("out"); }, true, "",
       [&](const auto& dir) {
         EXPECT_EQ(FileText(dir.File("out")), bytes);
         // The umask can only be read by setting one, so 022 stands for a moment and the next line
         // puts the old one back. With a mask of 022 the file must have 0666 & ~022 = 0644.
         const mode_t mask = umask(022);
         umask(mask);
         EXPECT_EQ(fs::status(dir.File("out")).permissions(), static_cast<fs::perms>(0666 & ~mask));
       }},
      {"a private file of another user: replaced, its bits and (as root) its owner kept",
       [&](const auto& dir) {
         // Longer than the new text on purpose: writing over it in place without truncating would
         // leave a tail and fail the comparison.
         std::ofstream(dir.File("out")) << "the old contents, much longer than the new ones ...............\n";
         // 0640 is not what a new file gets under the common umask 022 (0644), so kept bits can be
         // told from fresh ones.
         chmod(dir.File("out").c_str(), 0640);
         if (root) {
           EXPECT_EQ(chown(dir.File("out").c_str(), 65534, 65534), 0);
         }
         return dir.File("out");
       },
       true, "",
       [&](const auto& dir) {
         EXPECT_EQ(FileText(dir.File("out")), bytes);
         struct stat st {};
         ASSERT_EQ(stat(dir.File("out").c_str(), &st), 0);
         // The mask drops the file type that st_mode also holds and keeps the permission, set-id
         // and sticky bits.
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         if (root) {
           EXPECT_EQ(st.st_uid, 65534u);
         }
       }},
      {"a link to a file: the file is replaced, the link stays",
       [](const auto& dir) {
         fs::create_directory(dir.File("elsewhere"));
         std::ofstream(dir.File("elsewhere/target")) << "old";
         chmod(dir.File("elsewhere/target").c_str(), 0600);
         // A relative target counts from the link's own folder, not from the working directory of
         // the test.
         fs::create_symlink("elsewhere/target", dir.File("out"));
         return dir.File("out");
       },
       true, "",
       [&](const auto& dir) {
         // is_symlink looks at the name itself, so a file renamed over the link would fail here
         // even with the right contents.
         EXPECT_TRUE(fs::is_symlink(dir.File("out")));
         EXPECT_EQ(FileText(dir.File("elsewhere/target")), bytes);
         EXPECT_EQ(fs::status(dir.File("elsewhere/target")).permissions(), fs::perms::owner_read | fs::perms::owner_write);
         // The sweep after each case lists only the top folder, so a temporary left beside the
         // target has to be caught here.
         EXPECT_EQ(std::distance(fs::directory_iterator(dir.File("elsewhere")), fs::directory_iterator()), 1)
             << "nothing left beside the target";
       }},
      {"a link to a link to nothing: the file it names is made, the links stay",
       [](const auto& dir) {
         // The first link is relative and the second absolute, so one chain covers both ways of
         // resolving. Neither needs its target to exist when it is made.
         fs::create_symlink("second", dir.File("out"));
         fs::create_symlink(dir.File("target"), dir.File("second"));
         return dir.File("out");
       },
       true, "",
       [&](const auto& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.File("out")));
         EXPECT_TRUE(fs::is_symlink(dir.File("second")));
         EXPECT_EQ(FileText(dir.File("target")), bytes);
       }},
      {"a character device that is full: its error, and the device stays",
       [&](const auto& dir) { return device = dir.FullDevice(); }, false,
       "writing the output failed: No space left on device",
       [&](const auto&) { EXPECT_TRUE(fs::is_character_file(device)); }},
      {"a link to a character device: written into, the link stays",
       [](const auto& dir) {
         fs::create_symlink("/dev/null", dir.File("out"));
         return dir.File("out");
       },
       true, "",
       [](const auto& dir) {
         EXPECT_TRUE(fs::is_symlink(dir.File("out")));
         EXPECT_TRUE(fs::is_character_file("/dev/null"));
       }},
      {"a directory: refused",
       [](const auto& dir) {
         fs::create_directory(dir.File("out"));
         return dir.File("out");
       },
       false, "cannot write the output: Is a directory",
       [](const auto& dir) { EXPECT_TRUE(fs::is_empty(dir.File("out"))); }},
      {"a link in a loop: refused",
       [](const auto& dir) {
         // The link names itself, so resolving it can never end.
         fs::create_symlink("out", dir.File("out"));
         return dir.File("out");
       },
       false, "cannot write the output: Too many levels of symbolic links", [](const auto&) {}},
      {"a FIFO nobody reads, without a wait: refused at once",
       [](const auto& dir) {
         EXPECT_EQ(mkfifo(dir.File("out").c_str(), 0600), 0);
         return dir.File("out");
       },
       false, "cannot write the output: nothing reads from the FIFO",
       [](const auto& dir) { EXPECT_TRUE(fs::is_fifo(dir.File("out"))); }},
  };
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    // A new folder per row, as nearly every row makes the same name `out`.
    testing_support::TempDir dir;
    const std::string path = kind.make(dir);
    const Written written = Write(path, bytes);
    EXPECT_EQ(written.ok, kind.ok) << written.message;
    if (!kind.ok) {
      EXPECT_NE(written.message.find(kind.message_part), std::string::npos) << written.message;
    }
    kind.check(dir);
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      // No name the rows make has a dot, so one with a dot is a leftover of the write.
      EXPECT_EQ(entry.path().filename().string().find('.'), std::string::npos) << "left behind: " << entry.path();
      EXPECT_FALSE(entry.path().filename().string().starts_with("full.")) << "left behind: " << entry.path();
    }
  }
}

TEST(OutputFile, AFifoIsWrittenStraightToItsReaderAndStays) {
  testing_support::TempDir dir;
  const std::string fifo = dir.File("out");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string got;
  // The reader comes after the writer has started waiting.
  std::thread reader([&] {
    usleep(100'000);
    // Opening for reading blocks until a writer has the FIFO open, and the loop then runs to end
    // of file.
    ReadAll(open(fifo.c_str(), O_RDONLY), got);
  });
  // A Linux pipe holds 64 KiB by default, so the bytes cannot go in one write; a writer that
  // stopped after a partial one would leave `got` short.
  const std::string bytes(200'000, 'x');  // more than a pipe holds
  const Written written = Write(fifo, bytes, ABoundedWait());
  // `got` belongs to the reader thread until this join; comparing it earlier would be a race.
  reader.join();
  EXPECT_TRUE(written.ok) << written.message;
  EXPECT_EQ(got, bytes);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // A wait that gives up ends the open with its own words.
  const Written stopped = Write(fifo, bytes, [] { return false; });
  EXPECT_FALSE(stopped.ok);
  EXPECT_EQ(stopped.message, "cannot write the output: stopped waiting for the FIFO's reader");
}

TEST(OutputFile, ASocketIsConnectedToAndStays) {
  testing_support::TempDir dir;
  const std::string path = dir.File("out");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  struct sockaddr_un address {};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array. The strict comparison leaves room for the terminating zero
  // that the copy below takes along.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<const struct sockaddr*>(&address), sizeof address), 0);
  // Listening before the thread and the write start lets the connection queue in the kernel, so it
  // does not matter whether accept or connect comes first.
  ASSERT_EQ(listen(listener, 1), 0);
  std::string got;
  std::thread server([&] { ReadAll(accept(listener, nullptr, nullptr), got); });
  const Written written = Write(path, "to the socket\n");
  server.join();
  // Closing a listener does not remove its name from the folder, so the last check still finds the
  // socket.
  close(listener);
  EXPECT_TRUE(written.ok) << written.message;
  EXPECT_EQ(got, "to the socket\n");
  EXPECT_TRUE(fs::is_socket(path));
}

// A failure before Commit leaves the file as it was and nothing beside it.
TEST(OutputFile, AnOutputNotCommittedLeavesTheOldFile) {
  testing_support::TempDir dir;
  std::ofstream(dir.File("out")) << "the good old file";
  {
    // The block ends the OutputFile's life without a Commit, and the checks after it see what its
    // destructor left.
    OutputFile file(dir.File("out"), "out");
    ASSERT_TRUE(file.Open());
    EXPECT_TRUE(file.replaces());
    file.stream() << "half of a new one";
  }
  EXPECT_EQ(FileText(dir.File("out")), "the good old file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace participant
