// A small read-only HTTP/1.1 server: a fixed set of routes, each a text held in memory,
// answered to GET and HEAD from a thread of its own. Built on libmicrohttpd, which
// parses the requests; the bounds around it are ours.
//
// What a request gets:
//   GET/HEAD of a route's path   200 with the text (gzip when the client accepts it), or
//                                304 when If-None-Match names the route's ETag
//   any other method             405 (Allow: GET, HEAD); CONNECT too
//   a target not starting "/"    400 (absolute-form, authority-form)
//   any other path               404; the path is compared whole and byte for byte, as
//                                sent (no %-decoding, no dot segments), with the routes'
//                                paths: no path of a request ever reaches the file system
//   a request line and headers   414 / 431, or the connection closed, when they do not
//   beyond the connection's        fit ServerLimits::connection_memory
//   memory
// Bounds: at most max_connections at once (one more is answered 503 and closed at once);
// every request must arrive whole and be answered within request_time of its
// connection's opening or of the answer before it, else the connection is closed (a
// client that trickles bytes, or sits idle, is let go). The answers are made once per
// Publish and shared by every request, so a room full of browsers costs little.
//
// Every answer carries X-Content-Type-Options: nosniff and Referrer-Policy:
// no-referrer; an error's body is plain text under Content-Security-Policy:
// default-src 'none'. A route's own headers (its Content-Security-Policy) come with it.
//
// Threads: Start, Publish and Stop may be called from any one thread; Publish may be
// called while requests are being answered (they keep the answers they began with).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace http {

struct Header {
  std::string name;
  std::string value;
};

struct Route {
  std::string path;          // "/board"; a query ("?...") after it is ignored
  std::string content_type;  // "text/html; charset=utf-8"
  std::string body;
  std::string etag;          // letters and digits; empty: a hash of the body
  std::vector<Header> headers;
};

struct ServerLimits {
  unsigned max_connections = 512;
  std::chrono::milliseconds request_time{10000};
  std::size_t connection_memory = 32 * 1024;
};

struct ServerCounts {
  std::uint64_t answered = 0;   // requests given an answer (any status)
  std::uint64_t refused = 0;    // connections beyond max_connections (503)
  std::uint64_t timed_out = 0;  // connections closed for running out of request_time
};

class Server {
 public:
  Server();
  ~Server();  // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on host (a numeric address or a name) and port (0: a free one) and starts
  // answering, with no routes until Publish. False with error in words (the address is
  // taken, not this machine's, ...).
  bool Start(const std::string& host, std::uint16_t port, const ServerLimits& limits, std::string& error);
  // The routes from now on, in place of those before.
  void Publish(std::vector<Route> routes);
  // Stops answering and closes every connection; the thread ends.
  void Stop();

  std::uint16_t port() const;  // the port listened on
  ServerCounts counts() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace http
