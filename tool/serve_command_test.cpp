// archery-tool serve as the built program on the loopback address: what it answers, how
// it takes in the changes a station makes between its readings, how it keeps out of the
// way of the program that writes, and how it ends. The station here is this test
// process, adding participants through archery-tool's own import (the participant
// library, under the club lock). The server's handling of hostile requests is
// http/server_test.cpp's.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "http/http_test_support.h"
#include "participant/club_lock.h"
#include "participant/results_board.h"
#include "participant/results_writers.h"
#include "tool/live_results.h"
#include "tool/serve_test_support.h"
#include "tool/station_test_support.h"

namespace tool {
namespace {

using namespace std::chrono_literals;
using http::testing::BodyOf;
using http::testing::HeaderOf;
using http::testing::Request;
using http::testing::StatusOf;
using testing::ServedClub;
using testing::ToolDirectory;

constexpr const char* kHeader = "last_name,first_name,address,telephone,home_club,category,class,score1,score2\n";

class ServeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(dir_.Run({"create"}).code, 0);
    Add("Smith,John,12 Elm Street,613-555-0101,Quinte,MEN,LIMITED,300,290\n"
        "Doe,Jane,4 Oak Road,613-555-0102,Rideau,LADIES,UNLIMITED,250,250\n");
  }

  void Add(const std::string& rows) {
    dir_.Write("add.csv", kHeader + rows);
    const auto run = dir_.Run({"import", "add.csv"});
    ASSERT_LE(run.code, 1) << run.err;
  }

  std::string Etag(std::uint16_t port) { return HeaderOf(Request(port, "GET", "/results.txt"), "ETag").value_or(""); }

  // Waits up to `time` for the ETag to change from `from`.
  std::string NewEtag(std::uint16_t port, const std::string& from, std::chrono::milliseconds time = 4s) {
    const auto end = std::chrono::steady_clock::now() + time;
    std::string now = Etag(port);
    while (now == from && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(100ms);
      now = Etag(port);
    }
    return now;
  }

  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  ToolDirectory dir_;
};

TEST_F(ServeTest, AnswersWhatTheResultsShowAndNothingElseOfTheRecords) {
  ServedClub served(dir_, {"--title", "Autumn Shoot", "--date", "18 October 2026"});
  ASSERT_NE(served.port(), 0) << served.Said();
  const auto text = dir_.Run({"results", "--format", "text", "--title", "Autumn Shoot", "--date", "18 October 2026"});
  struct Case {
    const char* path;
    const char* type;
    std::string body;  // empty: not compared
    std::string policy;
  } cases[] = {
      {"/results.csv", "text/csv; charset=utf-8",
       "category,class,place,last_name,first_name,home_club,score1,score2,score3,score4,total\r\n"
       "LADIES,UNLIMITED,1,DOE,JANE,RIDEAU,250,250,0,0,500\r\n"
       "MEN,LIMITED,1,SMITH,JOHN,QUINTE,300,290,0,0,590\r\n",
       "default-src 'none'"},
      {"/results.txt", "text/plain; charset=utf-8", text.out, "default-src 'none'"},
      {"/", "text/html; charset=utf-8", "",
       PagePolicy(participant::ResultsPageStyle(), participant::ResultsPageScript())},
      {"/board", "text/html; charset=utf-8", "", PagePolicy(participant::BoardStyle(), participant::BoardScript())},
  };
  std::string etag;
  for (const Case& c : cases) {
    const std::string answer = Request(served.port(), "GET", c.path);
    EXPECT_EQ(StatusOf(answer), 200) << c.path;
    EXPECT_EQ(HeaderOf(answer, "Content-Type"), c.type) << c.path;
    EXPECT_EQ(HeaderOf(answer, "Content-Security-Policy"), c.policy) << c.path;
    EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff") << c.path;
    if (!c.body.empty()) {
      EXPECT_TRUE(BodyOf(answer) == c.body) << c.path << " is not what results writes";
    }
    for (const char* private_text : {"ELM STREET", "OAK ROAD", "613-555", "555-01"}) {
      EXPECT_EQ(BodyOf(answer).find(private_text), std::string::npos) << c.path << " shows " << private_text;
    }
    if (etag.empty()) etag = HeaderOf(answer, "ETag").value_or("");
    EXPECT_EQ(HeaderOf(answer, "ETag"), etag) << "one change mark for " << c.path;
    EXPECT_EQ(StatusOf(Request(served.port(), "GET", c.path, "If-None-Match: " + etag + "\r\n")), 304) << c.path;
  }
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/")).find("data-version=\"" + etag.substr(1, etag.size() - 2)),
            std::string::npos)
      << "the page carries the mark its server gives it";
  for (const char* other : {"/index.html", "/results.html", "/Arch.DAT", "/club.conf", "/serve.log", "/../Arch.DAT",
                            "/%2e%2e/Arch.DAT", "/board/../club.conf", "/results.csv%00"}) {
    EXPECT_EQ(StatusOf(Request(served.port(), "GET", other)), 404) << other;
  }
  EXPECT_EQ(StatusOf(Request(served.port(), "POST", "/")), 405);
}

// The station adds a participant: the answers change within the server's look at the
// files, the terminal has one line for it however many requests came, and between its
// readings the server holds no lock (the station could write at any moment).
TEST_F(ServeTest, TakesInEachChangeAndTellsItOnceHoldingNoLockBetween) {
  ServedClub served(dir_, {});
  ASSERT_NE(served.port(), 0) << served.Said();
  const std::string first = Etag(served.port());
  for (int i = 0; i < 3; ++i) {
    participant::ClubLock lock;
    ASSERT_EQ(lock.Acquire(dir_.File("Arch")), participant::ClubLock::Outcome::kHeld) << "serve holds the files between readings";
  }
  Add("Roe,Rick,,,Quinte,MEN,LIMITED,310,300\n");
  const std::string second = NewEtag(served.port(), first);
  EXPECT_NE(second, first) << "the new participant was never taken in";
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/results.csv")).find("ROE"), std::string::npos);
  for (int i = 0; i < 20; ++i) Request(served.port(), "GET", "/");
  // A change of the files that changes no result (a row refused) gives no line.
  Add("Roe,Rick,,,Quinte,MEN,LIMITED,310,300\n");
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(Etag(served.port()), second);
  EXPECT_EQ(Count(served.Said(), " results: "), 1) << served.Said();
  EXPECT_NE(served.Said().find(" results: 3 participants ranked in 2 tables"), std::string::npos) << served.Said();
}

// club.conf is watched too: the shoot's title set meanwhile shows.
TEST_F(ServeTest, TakesInTheShootsTitleSetMeanwhile) {
  ServedClub served(dir_, {});
  ASSERT_NE(served.port(), 0) << served.Said();
  const std::string first = Etag(served.port());
  ASSERT_EQ(dir_.Run({"shoot", "--title", "Winter Shoot"}).code, 0);
  EXPECT_NE(NewEtag(served.port(), first), first);
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/")).find("<h1>Winter Shoot</h1>"), std::string::npos);
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/board")).find("Winter Shoot"), std::string::npos);
}

TEST_F(ServeTest, RefusesToStartWhileAnotherProgramHoldsTheFiles) {
  participant::ClubLock lock;
  ASSERT_EQ(lock.Acquire(dir_.File("Arch")), participant::ClubLock::Outcome::kHeld);
  ServedClub served(dir_, {});
  EXPECT_EQ(served.port(), 0);
  EXPECT_EQ(served.Stop(SIGTERM), 2);
  EXPECT_NE(served.Said().find("in use by another program"), std::string::npos) << served.Said();
  EXPECT_NE(served.Said().find("switch the club to shared stations"), std::string::npos) << served.Said();
}

// Another program takes the files after serve started and changes them: the page keeps
// the results it has, the terminal says why once, and when the program is done the
// server reads the files again.
TEST_F(ServeTest, WhileAnotherProgramHoldsTheFilesThePageKeepsItsResults) {
  ServedClub served(dir_, {});
  ASSERT_NE(served.port(), 0) << served.Said();
  const std::string first = Etag(served.port());
  {
    participant::ClubLock program;
    ASSERT_EQ(program.Acquire(dir_.File("Arch")), participant::ClubLock::Outcome::kHeld);
    const timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.File("Arch.DAT").c_str(), now, 0), 0);  // as a change the program made
    std::this_thread::sleep_for(3500ms);                    // three looks at the files
    EXPECT_EQ(Etag(served.port()), first);
    EXPECT_EQ(StatusOf(Request(served.port(), "GET", "/")), 200);
    EXPECT_EQ(Count(served.Said(), "cannot be read now"), 1) << served.Said();
    EXPECT_NE(served.Said().find("shared stations"), std::string::npos) << served.Said();
  }
  Add("Roe,Rick,,,Quinte,MEN,LIMITED,310,300\n");
  EXPECT_NE(NewEtag(served.port(), first), first) << served.Said();
}

TEST_F(ServeTest, EndsCleanlyOnCtrlCAndSigterm) {
  for (const int signal : {SIGINT, SIGTERM}) {
    ServedClub served(dir_, {"-q"});
    ASSERT_NE(served.port(), 0) << served.Said();
    EXPECT_EQ(StatusOf(Request(served.port(), "GET", "/")), 200);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(served.Stop(signal), 128 + signal);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "slow to end";
    EXPECT_EQ(Count(served.Said(), "results: "), 0) << "-q: no line for changes";
  }
  ServedClub told(dir_, {});
  ASSERT_NE(told.port(), 0);
  told.Stop(SIGINT);
  EXPECT_NE(told.Said().find("serve: ended by SIGINT"), std::string::npos) << told.Said();
}

// Shared operation: serve is one more station that reads. It starts beside a running
// station, takes in what another station changes, and while a station holds the write
// lock for long (a rebuild) the page keeps its results, with no word of switching.
TEST_F(ServeTest, InSharedOperationReadsBesideTheStations) {
  ASSERT_EQ(dir_.Run({"stations", "shared"}).code, 0);
  {
    // Before any station made the station file.
    ASSERT_FALSE(std::filesystem::exists(dir_.File("Arch.LCK")));
    ServedClub first(dir_, {});
    EXPECT_NE(first.port(), 0) << first.Said();
  }
  testing::StationProcess station(dir_.path());
  ASSERT_TRUE(station.ok());
  ServedClub served(dir_, {});
  ASSERT_NE(served.port(), 0) << served.Said();
  const std::string first = Etag(served.port());
  Add("Roe,Rick,,,Quinte,MEN,LIMITED,310,300\n");
  const std::string second = NewEtag(served.port(), first);
  EXPECT_NE(second, first) << served.Said();
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/results.csv")).find("ROE"), std::string::npos);

  ASSERT_TRUE(station.Lock());
  std::this_thread::sleep_for(5500ms);  // a look at the files, and the read lock's wait
  EXPECT_EQ(StatusOf(Request(served.port(), "GET", "/")), 200);
  EXPECT_EQ(Etag(served.port()), second);
  EXPECT_NE(served.Said().find("are being changed by another station"), std::string::npos) << served.Said();
  EXPECT_EQ(served.Said().find("switch the club"), std::string::npos) << served.Said();
  ASSERT_TRUE(station.Unlock());
  Add("Poe,Ann,,,Quinte,LADIES,LIMITED,280,270\n");
  EXPECT_NE(NewEtag(served.port(), second), second) << served.Said();
  EXPECT_NE(BodyOf(Request(served.port(), "GET", "/results.csv")).find("POE"), std::string::npos);
}

TEST(ServeStart, AFolderWithoutAClubOrABadAddressIsRefusedInWords) {
  ToolDirectory empty;
  ServedClub served(empty, {});
  EXPECT_EQ(served.Stop(SIGTERM), 2);
  EXPECT_NE(served.Said().find("no Arch.DAT here"), std::string::npos) << served.Said();

  const auto bad = empty.Run({"serve", "--listen", "8080"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--listen: give an address and a port"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace tool
