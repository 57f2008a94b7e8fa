// archery-tool serve under load, on the loopback address only: a fixed number of
// clients, each on one kept-alive connection, asking for the page (or, one in ten, the
// board) every second as the pages' scripts do (If-None-Match with the mark they hold,
// gzip accepted), while this process adds a participant every two seconds as a station
// would. Every request must be answered 200 or 304; the latency of each (from its first
// byte sent to its last byte read), and the server's CPU time and peak memory, are
// reported. The goal: p99 under 50 ms with 3,000 participants and 200 clients. It is a
// measurement, not a timed test: only failed requests fail it.
//
//   CampaignServeLoad   200 clients for 60 s on 3,000 participants (make test-load, make
//                       campaigns); SERVE_LOAD_CLIENTS, _SECONDS, _PARTICIPANTS change it
//   ServeLoadSample     20 clients for 3 s on 300 participants (make test)
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "http/http_test_support.h"
#include "tool/sample_participants.h"
#include "tool/serve_test_support.h"

namespace tool {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

struct LoadPlan {
  int clients;
  int seconds;
  int participants;
  std::chrono::milliseconds poll{1000};
  std::chrono::milliseconds station{2000};  // between two participants added
};

int FromEnvironment(const char* name, int otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : otherwise;
}

// The server's CPU seconds (user and system) and its peak resident memory, from /proc.
struct ProcessUse {
  double cpu_seconds = 0;
  long peak_kib = 0;
};

ProcessUse UseOf(pid_t pid) {
  ProcessUse use;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 13 && fields >> field; ++i) {
    if (i >= 12) ticks += std::stol(field);
  }
  use.cpu_seconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) use.peak_kib = std::stol(line.substr(6));
  }
  return use;
}

// One client: a kept-alive connection asking for its path every poll interval.
struct Client {
  int fd = -1;
  std::string path;
  std::string etag;
  Clock::time_point next;     // when to ask next
  Clock::time_point sent_at;  // of the request in flight
  bool waiting = false;
  std::string got;
};

struct LoadResult {
  std::vector<double> latencies_ms;
  long ok = 0, not_modified = 0, failed = 0;
  std::size_t largest_body = 0;
  std::string first_failure;
};

int Connect(std::uint16_t port) { return http::testing::Connection(port).Release(); }

// A whole answer in got: its length, else 0.
std::size_t AnswerLength(const std::string& got) {
  const std::size_t end = got.find("\r\n\r\n");
  if (end == std::string::npos) return 0;
  const auto length = http::testing::HeaderOf(got.substr(0, end + 4), "Content-Length");
  const std::size_t body = length ? std::stoul(*length) : 0;
  return got.size() >= end + 4 + body ? end + 4 + body : 0;
}

LoadResult RunClients(std::uint16_t port, const LoadPlan& plan, const Clock::time_point end) {
  LoadResult result;
  std::vector<Client> clients(static_cast<std::size_t>(plan.clients));
  const Clock::time_point start = Clock::now();
  for (std::size_t i = 0; i < clients.size(); ++i) {
    clients[i].fd = Connect(port);
    clients[i].path = i % 10 == 9 ? "/board" : "/";
    clients[i].next = start + plan.poll * static_cast<long>(i) / plan.clients;  // spread over one interval
    if (clients[i].fd < 0) ++result.failed;
  }
  const auto fail = [&](Client& c, const std::string& why) {
    ++result.failed;
    if (result.first_failure.empty()) result.first_failure = why;
    close(c.fd);
    c.fd = Connect(port);
    c.waiting = false;
    c.got.clear();
  };
  std::vector<pollfd> fds(clients.size());
  while (Clock::now() < end) {
    const Clock::time_point now = Clock::now();
    for (Client& c : clients) {
      if (c.fd < 0 || c.waiting || now < c.next) continue;
      std::string request = "GET " + c.path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept-Encoding: gzip\r\n";
      if (!c.etag.empty()) request += "If-None-Match: " + c.etag + "\r\n";
      request += "\r\n";
      c.sent_at = Clock::now();
      if (send(c.fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        fail(c, "a request could not be sent");
        continue;
      }
      c.waiting = true;
      c.next = c.sent_at + plan.poll;
    }
    for (std::size_t i = 0; i < clients.size(); ++i) fds[i] = {clients[i].waiting ? clients[i].fd : -1, POLLIN, 0};
    if (poll(fds.data(), fds.size(), 5) <= 0) continue;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      Client& c = clients[i];
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[65536];
      const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
      if (n <= 0) {
        fail(c, "the server closed a connection in the middle of a request");
        continue;
      }
      c.got.append(buffer, static_cast<std::size_t>(n));
      const std::size_t length = AnswerLength(c.got);
      if (length == 0) continue;
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - c.sent_at).count();
      const int status = http::testing::StatusOf(c.got);
      if (status == 200) {
        ++result.ok;
        c.etag = http::testing::HeaderOf(c.got, "ETag").value_or("");
        result.largest_body = std::max(result.largest_body, length);
      } else if (status == 304) {
        ++result.not_modified;
      } else {
        fail(c, "answered " + std::to_string(status));
        continue;
      }
      result.latencies_ms.push_back(ms);
      c.got.erase(0, length);
      c.waiting = false;
    }
  }
  for (Client& c : clients) {
    if (c.fd >= 0) close(c.fd);
  }
  return result;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[at];
}

void RunLoad(const LoadPlan& plan) {
  testing::ToolDirectory dir;
  ASSERT_EQ(dir.Run({"create"}).code, 0);
  dir.Write("club.csv", SampleParticipantFile(1, static_cast<std::uint32_t>(plan.participants)));
  ASSERT_EQ(dir.Run({"import", "club.csv"}).code, 0);
  testing::ServedClub served(dir, {"--title", "Load"});
  ASSERT_NE(served.port(), 0) << served.Said();

  const Clock::time_point start = Clock::now();
  const Clock::time_point end = start + std::chrono::seconds(plan.seconds);
  const ProcessUse before = UseOf(served.pid());
  LoadResult result;
  std::thread clients([&] { result = RunClients(served.port(), plan, end); });
  int added = 0;
  for (Clock::time_point next = start + plan.station; next < end; next += plan.station) {
    std::this_thread::sleep_until(next);
    const std::uint32_t index = static_cast<std::uint32_t>(plan.participants + 1 + added);
    dir.Write("one.csv", SampleParticipantFile(index, 1));
    const auto run = dir.Run({"import", "one.csv"});
    EXPECT_EQ(run.code, 0) << run.err;  // refused while serve reads: the lock was held then
    added += run.code == 0;
  }
  clients.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const ProcessUse after = UseOf(served.pid());
  const std::string said = served.Said();
  served.Stop(SIGTERM);

  const long answered = result.ok + result.not_modified;
  const double p50 = Percentile(result.latencies_ms, 0.50);
  const double p99 = Percentile(result.latencies_ms, 0.99);
  const double worst = Percentile(result.latencies_ms, 1.0);
  int changes = 0;
  for (std::size_t at = said.find(" results: "); at != std::string::npos; at = said.find(" results: ", at + 1)) {
    ++changes;
  }
  std::printf(
      "serve load: %d clients for %d s on %d participants, %d added (%d changes taken in)\n"
      "  %ld requests answered (%ld with the page or board, %ld not modified), %ld failed\n"
      "  latency p50 %.2f ms, p99 %.2f ms, worst %.2f ms (goal p99 < 50 ms: %s)\n"
      "  largest answer %zu bytes; server CPU %.2f s in %.1f s (%.1f%% of a core), peak memory %ld KiB\n",
      plan.clients, plan.seconds, plan.participants, added, changes, answered, result.ok, result.not_modified,
      result.failed, p50, p99, worst, p99 < 50 ? "met" : "NOT met", result.largest_body,
      after.cpu_seconds - before.cpu_seconds, wall, 100 * (after.cpu_seconds - before.cpu_seconds) / wall,
      after.peak_kib);
  EXPECT_EQ(result.failed, 0) << result.first_failure;
  EXPECT_GT(answered, static_cast<long>(plan.clients) * (plan.seconds - 1)) << "the clients were not all served";
  EXPECT_GT(changes, 0) << said;
}

TEST(CampaignServeLoad, TwoHundredClientsPollingForAMinuteWhileAStationAdds) {
  RunLoad({FromEnvironment("SERVE_LOAD_CLIENTS", 200), FromEnvironment("SERVE_LOAD_SECONDS", 60),
           FromEnvironment("SERVE_LOAD_PARTICIPANTS", 3000)});
}

TEST(ServeLoadSample, TwentyClientsPollingForThreeSeconds) { RunLoad({20, 3, 300}); }

}  // namespace
}  // namespace tool
