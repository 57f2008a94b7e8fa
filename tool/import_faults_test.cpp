// Bad CSV input, read errors and stop signals: every one reported, the rows before it
// kept, the fileblock closed as after a completed row.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "participant/participant.h"
#include "testing/temp_dir.h"
#include "tool/stop_signals.h"
#include "tool/tool_test_support.h"

namespace tool {
namespace {

using testing::ToolDirectory;

int Participants(const ToolDirectory& dir) {
  const auto stats = dir.Run({"stats"});
  std::smatch m;
  if (!std::regex_search(stats.out, m, std::regex("participants (\\d+),"))) return -1;
  return std::stoi(m[1]);
}

// True when no byte a terminal acts on (ESC, CR, other controls) is in a message text;
// line feeds end its lines.
bool NoRawControls(const std::string& text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if ((u < 0x20 && u != '\n') || u == 0x7F) return false;
  }
  return true;
}

TEST(ImportFaults, AHeaderThatCannotBeUsedStopsTheImportWithExitTwo) {
  const std::pair<std::string, std::string> cases[] = {
      {"last_name,frst_name\nA,B\n", "a column \"frst_name\" (field 2), close to the field first_name"},
      {"last_name,first_name,Last Name\nA,B,C\n", "names the column last_name twice (fields 1 and 3)"},
      {"first_name,city\nA,B\n", "the header has no column last_name"},
      {"", "is empty; its first row must name the columns"},
      {"\x1B[2Jlast_name,first_name\n", "a column \"\\x1B[2Jlast_name\""},
      {"\"last_name,first_name\n", "a quoted field is still open at the end of the file"},
  };
  for (const auto& [file, message] : cases) {
    ToolDirectory dir;
    dir.Write("in.csv", file);
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    const auto run = dir.Run({"import", "in.csv"});
    EXPECT_EQ(run.code, kExitFailed) << message;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    EXPECT_TRUE(NoRawControls(run.err)) << run.err;
    EXPECT_EQ(Participants(dir), 0);
  }
}

TEST(ImportFaults, ControlCharactersAreRefusedByLineAndShownEscaped) {
  ToolDirectory dir;
  dir.Write("in.csv",
            "last_name,first_name,address,company\n"
            "Good,Ann,1 Main St,\n"
            "Feed,Bob,\"12 Main\nSt\",\n"                  // lines 3-4: a line feed in a quoted address
            "Clear,Cy,\"\x1B[2J\x1B[H\",\n"               // line 5: the escape sequence that clears a screen
            "Back,Di,,\"Acme\rCo\"\n"                     // line 6
            "Csi,Ed,\"x\xC2\x9B" "2J\",\n"                // line 8 (a lone CR ends a line): UTF-8's CSI
            "Good,Flo,2 Main St,\n");
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  const auto run = dir.Run({"import", "in.csv"});
  EXPECT_EQ(run.code, kExitFindings);
  EXPECT_EQ(run.out, "import in.csv: 2 added, 4 refused\n");
  for (const char* message : {
           "line 3, column address: \"12 Main\\nSt\": the control character 0x0A (line feed) at position 8",
           "line 5, column address: \"\\x1B[2J\\x1B[H\": the control character 0x1B (escape) at position 1",
           "line 6, column company: \"Acme\\rCo\": the control character 0x0D (carriage return)",
           "line 8, column address: \"x\\u009B2J\": \"\\u009B\" (U+009B) has no code page 437 form",
       }) {
    EXPECT_NE(run.err.find(message), std::string::npos) << message << "\n" << run.err;
  }
  EXPECT_TRUE(NoRawControls(run.err)) << run.err;
  const std::string exported = dir.Run({"export"}).out;
  EXPECT_EQ(exported.find('\x1B'), std::string::npos);
  EXPECT_EQ(exported.find("MAIN\n"), std::string::npos);
  // A file name is a text from outside too.
  const auto named = dir.Run({"import", "\x1B[2J.csv"});
  EXPECT_EQ(named.err, "archery-tool: cannot read " + dir.path() + "/\\x1B[2J.csv: No such file or directory\n");
}

TEST(ImportFaults, ARecordPastTheBoundIsRefusedByLineAndMemoryStaysBounded) {
  const std::string header = "last_name,first_name\n";
  struct Case {
    std::string name, file;
    int code;
    std::string out, message;
  };
  const Case cases[] = {
      {"a long line", header + "A,B\n" + std::string(100'000, 'x') + ",C\nD,E\n", kExitFindings,
       "import in.csv: 2 added, 1 refused\n", "line 3: the record is longer than 64 KiB"},
      {"a quote left open runs over many lines", header + "A,B\n\"C,D\n" + std::string(70'000, '\n') + "E,F\n",
       kExitFindings, "import in.csv: 2 added, 1 refused\n", "line 3: the record is longer than 64 KiB (the longest row of participants is a few hundred "
                          "bytes; a quote left open?); lines 3 to "},
      {"no line end at all", header + "A,B\n" + std::string(2'000'000, '\0'), kExitFailed,
       "import in.csv: 1 added, 1 refused\n", "no line end follows within 1 MiB: this is no CSV file of participants"},
      {"a malformed field without a line end", header + "A,B\n\"C\"D" + std::string(2'000'000, 'x'), kExitFailed,
       "import in.csv: 1 added, 1 refused\n", "text follows the closing quote of field 1; no line end follows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToolDirectory dir;
    dir.Write("in.csv", c.file);
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    const auto run = dir.Run({"import", "in.csv"});
    EXPECT_EQ(run.code, c.code) << run.err;
    if (!c.out.empty()) {
      EXPECT_EQ(run.out, c.out);
    }
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err.substr(0, 500);
    EXPECT_LT(run.err.size(), 2000u) << "one message, not one per skipped line";
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  }
}

// A source of bytes that gives its text and then fails as a disk does.
class FailingSource : public ByteSource {
 public:
  explicit FailingSource(std::string text) : text_(std::move(text)) {}
  ReadResult Read(char* buffer, std::size_t size) override {
    ReadResult r;
    if (at_ == text_.size()) {
      r.error = EIO;
      return r;
    }
    r.count = std::min(size, text_.size() - at_);
    std::copy_n(text_.data() + at_, r.count, buffer);
    at_ += r.count;
    return r;
  }

 private:
  std::string text_;
  std::size_t at_ = 0;
};

TEST(ImportFaults, AReadErrorIsToldWithTheLineAndReasonAndTheRowsBeforeItStay) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  FailingSource source("last_name,first_name\nA,B\nC,D\nE,");
  const auto run = dir.Run({"import", "-"}, &source);
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.out, "import -: 2 added, 0 refused\n");
  EXPECT_NE(run.err.find("reading the standard input failed at line 4: Input/output error. The rows before it are "
                         "in; the rest was not read."),
            std::string::npos) << run.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  EXPECT_EQ(Participants(dir), 2);

  // A directory opens, and its first read fails.
  ASSERT_EQ(mkdir(dir.File("folder").c_str(), 0755), 0);
  const auto folder = dir.Run({"import", "folder"});
  EXPECT_EQ(folder.code, kExitFailed);
  EXPECT_NE(folder.err.find("reading " + dir.path() + "/folder failed at line 1: Is a directory"), std::string::npos)
      << folder.err;
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
}

// ---- The built program ----

struct Finished {
  bool ended = false;  // before the deadline
  int code = -1;       // exit code, or 128 + signal when killed
  std::string out, err;
  long max_rss_kib = 0;
};

// archery-tool with the arguments, its standard input a pipe the test writes to (or a
// file), its output in files of dir.
class Program {
 public:
  Program(const ToolDirectory& dir, std::vector<std::string> args, bool pipe_input) : dir_(dir) {
    int fds[2] = {-1, -1};
    if (pipe_input && pipe(fds) != 0) return;
    const std::string binary = testing::ToolBinary();
    args.insert(args.begin(), {"archery-tool", "-C", dir.path()});
    pid_ = fork();
    if (pid_ == 0) {
      if (pipe_input) {
        dup2(fds[0], 0);
        close(fds[0]);
        close(fds[1]);
      }
      if (!freopen(dir.File("out.txt").c_str(), "w", stdout) || !freopen(dir.File("err.txt").c_str(), "w", stderr)) {
        _exit(126);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(binary.c_str(), argv.data());
      _exit(127);
    }
    if (pipe_input) {
      close(fds[0]);
      input_ = fds[1];
    }
  }
  ~Program() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Send(const std::string& bytes) const {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = write(input_, bytes.data() + at, bytes.size() - at);
      if (n <= 0) return;
      at += static_cast<std::size_t>(n);
    }
  }
  void Signal(int sig) const { kill(pid_, sig); }
  bool Running() {
    int status = 0;
    if (reaped_ || waitpid(pid_, &status, WNOHANG) != pid_) return !reaped_;
    reaped_ = true;
    status_ = status;
    return false;
  }
  // Waits for the end, killing the program when it is not over by the deadline.
  Finished Wait(std::chrono::seconds limit) {
    Finished f;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    f.ended = !Running() || reaped_;
    if (!reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status_, 0);
      reaped_ = true;
      f.ended = false;
    }
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    f.max_rss_kib = usage.ru_maxrss;
    f.code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    f.out = dir_.Read("out.txt");
    f.err = dir_.Read("err.txt");
    return f;
  }

 private:
  const ToolDirectory& dir_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool reaped_ = false;
  int status_ = 0;
};

off_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// Waits until the data file holds `records` participants; false when the program ended first.
// Outside Save mode an import writes its records 1 MiB at a time (5,826 participants).
bool WaitForRecords(Program& program, const ToolDirectory& dir, int records) {
  const off_t wanted = static_cast<off_t>(records + 1) * participant::kParticipantSize;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (FileSize(dir.File("Arch.DAT")) < wanted) {
    if (!program.Running() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Waits until the import has taken its first row: the data file is marked unclean
// (UpdateFlag 1) before the first record goes in. False when the program ended first.
bool WaitForFirstRow(Program& program, const ToolDirectory& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string data = dir.Read("Arch.DAT");
    if (data.size() > 20 && data[20] == 1) return true;
    if (!program.Running() || std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ImportSignals, EachStopSignalEndsTheImportAfterTheRowInHandWithASummaryAndACleanFileblock) {
  for (const int sig : {SIGTERM, SIGHUP, SIGINT}) {
    // A pipe that stays silent after three rows: the read that waits is woken.
    {
      SCOPED_TRACE("import - waiting on a pipe, " + std::to_string(sig));
      ToolDirectory dir;
      ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
      Program program(dir, {"import", "-"}, true);
      program.Send("last_name,first_name\nA,B\nC,D\nE,F\n");
      ASSERT_TRUE(WaitForFirstRow(program, dir));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into the read that waits
      program.Signal(sig);
      const Finished f = program.Wait(std::chrono::seconds(10));
      EXPECT_TRUE(f.ended) << "the import went on waiting after the signal";
      EXPECT_EQ(f.code, 128 + sig) << f.err;
      EXPECT_EQ(f.out, "import -: 3 added, 0 refused\n");
      EXPECT_NE(f.err.find("stopped by " + SignalName(sig) + " after line 4; the fileblock is closed"),
                std::string::npos) << f.err;
      EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
      EXPECT_EQ(Participants(dir), 3);
    }
    // A long file: the signal comes between rows; --skip-existing goes on from there. In
    // Save mode the batch in hand is written as it stands, so every row before the stop
    // is in there too.
    for (const bool save_mode : {false, true}) {
      SCOPED_TRACE("import of a file, " + std::to_string(sig) + (save_mode ? ", Save mode" : ""));
      ToolDirectory dir;
      // Outside Save mode long enough that the signal comes after the first 1 MiB of
      // records is written (the bulk load writes records a block at a time).
      const std::uint32_t kRows = save_mode ? 4000 : 40000;
      dir.Write("in.csv", SampleParticipantFile(0, kRows));
      ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
      std::vector<std::string> args = {"import", "in.csv"};
      if (save_mode) args.push_back("--save-mode");
      Program program(dir, args, false);
      ASSERT_TRUE(WaitForRecords(program, dir, save_mode ? 50 : 5826)) << "the import ended before the signal";
      program.Signal(sig);
      const Finished f = program.Wait(std::chrono::seconds(10));
      EXPECT_TRUE(f.ended);
      EXPECT_EQ(f.code, 128 + sig) << f.err;
      std::smatch m;
      ASSERT_TRUE(std::regex_search(f.out, m, std::regex("^import in.csv: (\\d+) added, 0 refused\n$"))) << f.out;
      const int added = std::stoi(m[1]);
      // Every row up to the one in hand is in: the header, then `added` rows.
      EXPECT_NE(f.err.find("stopped by " + SignalName(sig) + " after line " + std::to_string(added + 1) +
                           "; the fileblock is closed with every row before it"),
                std::string::npos) << f.err;
      EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
      EXPECT_EQ(Participants(dir), added);
      const auto rest = dir.Run({"import", "in.csv", "--skip-existing"});
      EXPECT_EQ(rest.out, "import in.csv: " + std::to_string(kRows - added) + " added, " + std::to_string(added) +
                              " already in the fileblock, 0 refused\n");
      EXPECT_EQ(Participants(dir), static_cast<int>(kRows));
    }
  }
}

TEST(ImportSignals, ImportOfAnEndlessFileEndsWithAClearErrorInBoundedMemory) {
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  // What the program takes before it reads a line (tens of MiB more under the sanitizers)
  // is measured apart, by a command that opens the same fileblock and reads no input.
  Program opened(dir, {"stats"}, false);
  const Finished baseline = opened.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(baseline.ended);
  Program program(dir, {"import", "/dev/zero"}, false);
  const Finished f = program.Wait(std::chrono::seconds(20));
  ASSERT_TRUE(f.ended) << "import /dev/zero did not end";
  EXPECT_EQ(f.code, kExitFailed);
  EXPECT_NE(f.err.find("line 1: the record is longer than 64 KiB, and no line end follows within 1 MiB"),
            std::string::npos) << f.err;
  EXPECT_LT(f.max_rss_kib - baseline.max_rss_kib, 64 * 1024)
      << "peak memory in KiB: " << f.max_rss_kib << ", of which " << baseline.max_rss_kib << " before any input";
  EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
}

// The 40 MB file system, for real: a tmpfs of that size mounted over the club
// folder (as root; skipped elsewhere). An import too large for it stops at its full disk
// counting as added exactly the participants the rebuild then finds, once the file
// system has grown; the import the message advises brings every row in once. Two sizes:
// one that fills the disk with records, one whose records fit and whose indexes do not.
TEST(CampaignImportOnASmallFileSystem, TheCountAddedIsWhatTheRebuildFinds) {
  for (const std::uint32_t rows : {300000u, 200000u}) {
    SCOPED_TRACE(::testing::Message() << rows << " rows");
    testing_support::TempDir input;
    const std::string csv = input.File("in.csv");
    std::ofstream(csv, std::ios::binary) << SampleParticipantFile(0, rows);
    ToolDirectory dir;
    if (::geteuid() != 0 || ::mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=40m,mode=0700") != 0) {
      GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    struct Unmount {
      std::string at;
      ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{dir.path()};
    ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
    const auto run = dir.Run({"import", csv});
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_NE(run.err.find("IsamError 10075 "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("The fileblock is left marked unclean; once there is room on the disk, 'archery-tool "
                           "rebuild' recovers "),
              std::string::npos)
        << run.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(run.out, m, std::regex("^import .*: (\\d+) added, \\d+ refused\n$"))) << run.out;
    const int added = std::stoi(m[1]);
    std::printf("%u rows on 40 MB: %d added; %s", rows, added, run.err.c_str());
    ASSERT_EQ(::mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT, "size=400m,mode=0700"), 0);
    EXPECT_EQ(dir.Run({"rebuild"}).out, "rebuild: " + std::to_string(added) + " participants\n");
    const auto again = dir.Run({"import", csv, "--skip-existing", "-q"});
    EXPECT_EQ(again.code, kExitOk) << again.err;
    EXPECT_EQ(Participants(dir), static_cast<int>(rows));
    EXPECT_EQ(dir.Run({"check"}).out, "check: clean\n");
  }
}

// The Arch~.SRT made a folder: an import large enough for the key sort to need
// its scratch file (past 64 MiB of keys) fails on it and names it, and the rows it
// counts added are those the rebuild finds.
TEST(CampaignImportScratchFile, AFolderInItsPlaceIsNamedAsTheFailuresFile) {
  constexpr std::uint32_t kRows = 400000;
  testing_support::TempDir input;
  const std::string csv = input.File("in.csv");
  std::ofstream(csv, std::ios::binary) << SampleParticipantFile(0, kRows);
  ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, kExitOk);
  std::filesystem::create_directory(dir.File("Arch~.SRT"));
  const auto run = dir.Run({"import", csv});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_NE(run.err.find("failed on Arch~.SRT (the key sort's scratch file): IsamError 10140"), std::string::npos)
      << run.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(run.out, m, std::regex("^import .*: (\\d+) added, \\d+ refused\n$"))) << run.out;
  std::filesystem::remove(dir.File("Arch~.SRT"));
  EXPECT_EQ(dir.Run({"rebuild"}).out, "rebuild: " + std::string(m[1]) + " participants\n");
}

}  // namespace
}  // namespace tool
