// The server on the loopback address with small bounds (8 connections, 1.5 s a
// request): what its routes answer, and a table of hostile requests, each answered with
// its status or closed, with a plain request answered after each. Bounded: every read
// waits a few seconds at most.
#include "http/server.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "http/http_test_support.h"

namespace http {
namespace {

using namespace std::chrono_literals;
using testing::Connection;
using testing::HeaderOf;
using testing::Request;
using testing::StatusOf;

constexpr auto kRequestTime = 1500ms;
constexpr unsigned kCap = 8;

std::string Inflated(const std::string& gzipped) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) return "";
  std::string out(1 << 20, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gzipped.data()));
  z.avail_in = static_cast<uInt>(gzipped.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int done = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return done == Z_STREAM_END ? out : "";
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start("127.0.0.1", 0, {kCap, kRequestTime, 16 * 1024}, error)) << error;
    port_ = server_.port();
    ASSERT_NE(port_, 0);
    Publish("first");
  }

  void Publish(const std::string& word) {
    page_ = "<!DOCTYPE html><title>" + word + "</title>" + std::string(4000, 'x') + "\n";
    server_.Publish({{"/", "text/html; charset=utf-8", page_, "v" + word, {{"Content-Security-Policy", "default-src 'none'"}}},
                     {"/results.csv", "text/csv; charset=utf-8", "a,b\r\n", "", {}}});
  }

  // A plain GET of / is answered whole.
  void ExpectServing(const std::string& after) {
    const std::string answer = Request(port_, "GET", "/");
    EXPECT_EQ(StatusOf(answer), 200) << "after " << after;
    EXPECT_TRUE(testing::BodyOf(answer) == page_) << "after " << after;
  }

  Server server_;
  std::uint16_t port_ = 0;
  std::string page_;
};

TEST_F(ServerTest, RoutesAreAnsweredFromMemoryWithTheirValidatorsAndHeaders) {
  const std::string page = Request(port_, "GET", "/");
  EXPECT_EQ(StatusOf(page), 200);
  EXPECT_EQ(testing::BodyOf(page), page_);
  EXPECT_EQ(HeaderOf(page, "ETag"), "\"vfirst\"");
  EXPECT_EQ(HeaderOf(page, "Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(HeaderOf(page, "Content-Security-Policy"), "default-src 'none'");
  EXPECT_EQ(HeaderOf(page, "X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(HeaderOf(page, "Cache-Control"), "no-cache");

  const std::string head = Request(port_, "HEAD", "/");
  EXPECT_EQ(StatusOf(head), 200);
  EXPECT_EQ(testing::BodyOf(head), "") << "HEAD has no body";
  EXPECT_EQ(HeaderOf(head, "Content-Length"), std::to_string(page_.size()));

  // The validator: the same mark gets 304 without a body; an old or a weak one too.
  for (const char* mark : {"\"vfirst\"", "W/\"vfirst\"", "\"old\", \"vfirst\"", "*"}) {
    const std::string same = Request(port_, "GET", "/", "If-None-Match: " + std::string(mark) + "\r\n");
    EXPECT_EQ(StatusOf(same), 304) << mark;
    EXPECT_EQ(testing::BodyOf(same), "") << mark;
  }
  EXPECT_EQ(StatusOf(Request(port_, "GET", "/", "If-None-Match: \"old\"\r\n")), 200);

  // gzip when accepted, the same text inside; not when refused with q=0.
  const std::string packed = Request(port_, "GET", "/", "Accept-Encoding: br, gzip;q=0.8\r\n");
  EXPECT_EQ(HeaderOf(packed, "Content-Encoding"), "gzip");
  EXPECT_LT(testing::BodyOf(packed).size(), page_.size());
  EXPECT_EQ(Inflated(testing::BodyOf(packed)), page_);
  EXPECT_EQ(HeaderOf(packed, "ETag"), "\"vfirst\"");
  EXPECT_EQ(HeaderOf(Request(port_, "GET", "/", "Accept-Encoding: gzip;q=0\r\n"), "Content-Encoding"), std::nullopt);
  EXPECT_EQ(HeaderOf(Request(port_, "GET", "/results.csv", "Accept-Encoding: gzip\r\n"), "Content-Encoding"),
            std::nullopt)
      << "a short body goes as it is";

  // A route without its own mark gets a hash of its body.
  const auto csv_etag = HeaderOf(Request(port_, "GET", "/results.csv"), "ETag");
  ASSERT_TRUE(csv_etag);
  EXPECT_EQ(csv_etag->size(), 34u);

  // Two requests on one connection, and a Publish between requests changes the answer.
  Connection c(port_);
  ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"));
  bool closed = false;
  const std::string first = c.Read(3s, [&](const std::string& got) { return got.ends_with(page_); }, closed);
  EXPECT_EQ(StatusOf(first), 200);
  Publish("second");
  ASSERT_TRUE(c.Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  const std::string second = c.ReadToClose(3s, closed);
  EXPECT_EQ(HeaderOf(second, "ETag"), "\"vsecond\"");
  EXPECT_TRUE(testing::BodyOf(second) == page_);
}

TEST_F(ServerTest, HostileRequestsGetTheirStatusOrAreClosedAndTheOthersAreStillServed) {
  std::string many_headers = "GET / HTTP/1.1\r\nHost: x\r\n";
  for (int i = 0; i < 2000; ++i) many_headers += "X-Filler-" + std::to_string(i) + ": " + std::string(30, 'f') + "\r\n";
  many_headers += "\r\n";
  constexpr int kClosed = 0;
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> allowed;  // statuses, kClosed: closed without an answer
  } cases[] = {
      {"a request line of 64 KiB", "GET /" + std::string(65536, 'a') + " HTTP/1.1\r\nHost: x\r\n\r\n", {414, kClosed}},
      {"headers of 90 KiB", many_headers, {431, kClosed}},
      {"one header line of 64 KiB", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(65536, 'b') + "\r\n\r\n",
       {431, kClosed}},
      {"dot segments", "GET /../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"dot segments after a route", "GET /results.csv/../../etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"encoded dot segments", "GET /%2e%2e/%2E%2E/etc/passwd HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"an encoded route", "GET /results%2ecsv HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"an encoded NUL", "GET /results.csv%00.html HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      // libmicrohttpd's path ends at the NUL: the route before it, if any, is answered.
      {"a NUL byte", std::string("GET /\0/../x HTTP/1.1\r\nHost: x\r\n\r\n", 34), {200, 400, 404, kClosed}},
      {"a body with GET", "GET / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc", {200}},
      {"backslashes", "GET /..\\..\\etc\\passwd HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"a doubled slash", "GET // HTTP/1.1\r\nHost: x\r\n\r\n", {404}},
      {"absolute-form", "GET http://127.0.0.1/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {400}},
      {"an encoded slash first", "GET %2F HTTP/1.1\r\nHost: x\r\n\r\n", {400}},
      {"CONNECT", "CONNECT 127.0.0.1:22 HTTP/1.1\r\nHost: 127.0.0.1:22\r\n\r\n", {405}},
      {"POST with a body", "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nhello", {405}},
      {"PUT", "PUT /results.csv HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx", {405}},
      {"DELETE", "DELETE / HTTP/1.1\r\nHost: x\r\n\r\n", {405}},
      {"OPTIONS *", "OPTIONS * HTTP/1.1\r\nHost: x\r\n\r\n", {405}},
      {"TRACE", "TRACE / HTTP/1.1\r\nHost: x\r\n\r\n", {405}},
      {"a made-up method", "BREW / HTTP/1.1\r\nHost: x\r\n\r\n", {405}},
      {"no version", "GET /\r\n\r\n", {400, 505, kClosed}},
      {"a TLS greeting", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11) + std::string(500, '\x01'),
       {400, 505, kClosed}},
      {"a bad header line", "GET / HTTP/1.1\r\nHost: x\r\nno colon here\r\n\r\n", {400, kClosed}},
  };
  for (const Case& c : cases) {
    Connection hostile(port_);
    ASSERT_TRUE(hostile.open());
    hostile.Send(c.bytes);  // the server may close before it is all sent
    bool closed = false;
    const std::string answer = hostile.Read(
        3s, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; }, closed);
    const int status = StatusOf(answer);
    EXPECT_TRUE(std::find(c.allowed.begin(), c.allowed.end(), status) != c.allowed.end())
        << c.what << ": " << (status == 0 ? (closed ? "closed" : "no answer within 3 s") : std::to_string(status));
    if (status == 405) {
      EXPECT_EQ(HeaderOf(answer, "Allow"), "GET, HEAD") << c.what;
    }
    if (status == 404 || status == 405) {  // libmicrohttpd's own 400 and 414 have it not
      EXPECT_EQ(HeaderOf(answer, "X-Content-Type-Options"), "nosniff") << c.what;
    }
    ExpectServing(c.what);
  }
  // A query is no part of the path.
  EXPECT_EQ(StatusOf(Request(port_, "GET", "/?../../etc/passwd")), 200);
}

// A client that sends a byte a second, and one that sends nothing, are closed once their
// request time is up; another client is answered meanwhile.
TEST_F(ServerTest, SlowAndSilentClientsAreClosedWhenTheirTimeIsUp) {
  const auto start = testing::Clock::now();
  Connection silent(port_);
  Connection slow(port_);
  bool slow_closed = false;
  const std::string request = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";
  std::thread trickle([&] {
    for (const char byte : request) {
      if (!slow.Send(std::string(1, byte))) {
        slow_closed = true;
        return;
      }
      bool closed = false;
      slow.Read(1s, [](const std::string&) { return false; }, closed);
      if (closed) {
        slow_closed = true;
        return;
      }
    }
  });
  ExpectServing("two slow clients connected");
  trickle.join();
  const auto slow_end = testing::Clock::now() - start;
  EXPECT_TRUE(slow_closed) << "the slow client was never closed";
  EXPECT_LT(slow_end, kRequestTime + 1500ms) << "closed late";
  bool silent_closed = false;
  const std::string said = silent.ReadToClose(2s, silent_closed);
  EXPECT_TRUE(silent_closed);
  EXPECT_EQ(said, "");
  EXPECT_GE(server_.counts().timed_out, 2u);
  ExpectServing("the slow clients were closed");
}

// Connections beyond the cap are answered 503 and closed at once; those held to the cap
// run out of time, and then the server serves again.
TEST_F(ServerTest, AFloodBeyondTheCapIsRefusedAtOnceAndServingResumes) {
  std::vector<Connection> held;
  for (unsigned i = 0; i < kCap; ++i) held.emplace_back(port_);
  std::this_thread::sleep_for(200ms);  // all taken in
  for (int i = 0; i < 20; ++i) {
    Connection extra(port_);
    bool closed = false;
    const std::string answer = extra.ReadToClose(1s, closed);
    EXPECT_EQ(StatusOf(answer), 503) << "connection " << kCap + i + 1;
    EXPECT_TRUE(closed) << "connection " << kCap + i + 1;
  }
  EXPECT_EQ(server_.counts().refused, 20u);
  for (Connection& c : held) {
    bool closed = false;
    c.ReadToClose(kRequestTime + 1s, closed);
    EXPECT_TRUE(closed) << "a held connection outlived its time";
  }
  ExpectServing("the flood");
}

}  // namespace
}  // namespace http
