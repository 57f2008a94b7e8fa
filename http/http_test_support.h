// A raw HTTP client for tests, on the loopback address only: it sends bytes exactly as
// given (well-formed or not) and reads what comes back until the server closes or a
// time runs out, so a test can tell "answered with a status" from "closed" from "left
// hanging". Header-only, for *_test.cpp files.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace http::testing {

using Clock = std::chrono::steady_clock;

// One connection to 127.0.0.1:port, closed with the object.
class Connection {
 public:
  explicit Connection(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
      close(fd_);
      fd_ = -1;
    }
    const int on = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

  bool open() const { return fd_ >= 0; }
  // The socket, now the caller's to close.
  int Release() { return std::exchange(fd_, -1); }

  // False when the server has closed (or reset) the connection.
  bool Send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  // Reads until the server closes, until `until` returns true for what came so far, or
  // until the time runs out. closed tells whether the server closed (or reset).
  template <typename Until>
  std::string Read(std::chrono::milliseconds time, Until until, bool& closed) {
    std::string got;
    closed = false;
    const auto end = Clock::now() + time;
    while (!until(got)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
      char buffer[65536];
      const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  std::string ReadToClose(std::chrono::milliseconds time, bool& closed) {
    return Read(time, [](const std::string&) { return false; }, closed);
  }

 private:
  int fd_ = -1;
};

// The status of the first answer in bytes ("HTTP/1.1 404 ..." -> 404), 0 when none.
inline int StatusOf(std::string_view answer) {
  if (!answer.starts_with("HTTP/1.") || answer.size() < 12) return 0;
  return std::stoi(std::string(answer.substr(9, 3)));
}

// A header of the first answer, without the blanks around it.
inline std::optional<std::string> HeaderOf(std::string_view answer, std::string_view name) {
  const std::size_t end = answer.find("\r\n\r\n");
  std::string_view head = answer.substr(0, end);
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    const std::string_view line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
    const std::size_t colon = line.find(':');
    if (colon != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < colon && same; ++i) same = std::tolower(line[i]) == std::tolower(name[i]);
    if (!same) continue;
    std::string value(line.substr(colon + 1));
    while (!value.empty() && value.front() == ' ') value.erase(value.begin());
    return value;
  }
  return std::nullopt;
}

// The body of a whole answer read to its close.
inline std::string BodyOf(std::string_view answer) {
  const std::size_t end = answer.find("\r\n\r\n");
  return end == std::string_view::npos ? std::string() : std::string(answer.substr(end + 4));
}

// GET (or another method) of target with Connection: close, the answer read to its end.
inline std::string Request(std::uint16_t port, std::string_view method, std::string_view target,
                           std::string_view headers = "", std::chrono::milliseconds time = std::chrono::seconds(5)) {
  Connection c(port);
  if (!c.Send(std::string(method) + " " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
              std::string(headers) + "Connection: close\r\n\r\n")) {
    return "";
  }
  bool closed = false;
  return c.ReadToClose(time, closed);
}

}  // namespace http::testing
