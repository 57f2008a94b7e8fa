// The server's one thread runs libmicrohttpd in its external mode (epoll), beside the
// listening socket, which it accepts on itself so that a connection beyond the cap is
// answered 503 and closed at once rather than left waiting in the backlog:
//
//   loop: poll(listening socket, libmicrohttpd's epoll descriptor, wake-up descriptor)
//         accept: below the cap hand to libmicrohttpd, else 503 and close
//         MHD_run: read, parse, answer (OnRequest), write, close
//         every kSweep: shut down connections past their deadline
//
// Every callback runs on this thread, so the table of connections (tracked_) needs no
// lock. A connection's deadline is request_time after its opening, and again after each
// answer (OnCompleted); libmicrohttpd's own timeout closes a silent one too, but counts
// only silence, so a client that sends a byte a second would outlast it. Shutting the
// socket down makes libmicrohttpd see its end at the next run and close it there, which
// it tells OnConnection before the descriptor is freed: the table never names a
// descriptor that has been given to another connection.
//
// The answers (MHD_Response) are made by Publish on the caller's thread and shared:
// libmicrohttpd counts the requests holding each, and a body stays alive (BodyHolder)
// until the last of them lets go, so a Publish never pulls a text from under a request.
#include "http/server.h"

#include "http/microhttpd_library.h"
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "http/gzip.h"
#include "http/sha256.h"

namespace http {
namespace {

using Clock = std::chrono::steady_clock;

// libmicrohttpd's functions: nothing below calls them before a Start has loaded them.
const Microhttpd& Mhd() {
  static const Microhttpd* const loaded = [] {
    std::string error;
    return LoadMicrohttpd(error);
  }();
  return *loaded;
}
constexpr std::chrono::milliseconds kSweep{50};
constexpr std::size_t kSmallestGzipped = 512;  // shorter bodies go as they are
constexpr int kAcceptsPerTurn = 64;

// A response of libmicrohttpd's, its reference given back with this object.
class Response {
 public:
  Response() = default;
  explicit Response(MHD_Response* response) : response_(response) {}
  ~Response() {
    if (response_ != nullptr) Mhd().destroy_response(response_);
  }
  Response(Response&& other) noexcept : response_(std::exchange(other.response_, nullptr)) {}
  Response& operator=(Response&& other) noexcept {
    std::swap(response_, other.response_);
    return *this;
  }
  MHD_Response* get() const { return response_; }
  void Add(std::string_view name, std::string_view value) const {
    Mhd().add_response_header(response_, std::string(name).c_str(), std::string(value).c_str());
  }

 private:
  MHD_Response* response_ = nullptr;
};

struct BodyHolder {
  std::shared_ptr<const std::string> body;
};

void FreeBody(void* holder) { std::unique_ptr<BodyHolder>(static_cast<BodyHolder*>(holder)); }

Response FromBody(std::shared_ptr<const std::string> body) {
  auto holder = std::make_unique<BodyHolder>(BodyHolder{std::move(body)});
  const std::string& text = *holder->body;
  MHD_Response* made = Mhd().create_response_from_buffer_with_free_callback_cls(
      text.size(), const_cast<char*>(text.data()), &FreeBody, holder.get());
  if (made != nullptr) holder.release();  // libmicrohttpd's now, until FreeBody
  return Response(made);
}

Response FromStatic(std::string_view text) {
  return Response(
      Mhd().create_response_from_buffer(text.size(), const_cast<char*>(text.data()), MHD_RESPMEM_PERSISTENT));
}

void AddCommon(const Response& r) {
  r.Add("X-Content-Type-Options", "nosniff");
  r.Add("Referrer-Policy", "no-referrer");
}

// One route, its answers ready.
struct Answers {
  std::string path;
  std::string etag;  // quoted
  Response full;
  Response gzipped;  // none when not worth it
  Response not_modified;
};

struct Site {
  std::vector<Answers> routes;
};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls each(item) for the comma-separated items of a header value, trimmed.
template <typename Each>
bool AnyItem(std::string_view list, Each each) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (each(Trimmed(list.substr(0, comma)))) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// Accept-Encoding names gzip without q=0.
bool AcceptsGzip(const char* value) {
  if (value == nullptr) return false;
  return AnyItem(value, [](std::string_view item) {
    const std::size_t semicolon = item.find(';');
    if (!SameLetters(Trimmed(item.substr(0, semicolon)), "gzip")) return false;
    if (semicolon == std::string_view::npos) return true;
    std::string_view q = Trimmed(item.substr(semicolon + 1));
    if (!q.starts_with("q=") && !q.starts_with("Q=")) return true;
    q.remove_prefix(2);
    return q.find_first_not_of("0.") != std::string_view::npos;  // q=0, 0.0, 0.000: refused
  });
}

// If-None-Match names the ETag (weakly compared, as the header asks) or is "*".
bool NamesEtag(const char* value, std::string_view quoted) {
  if (value == nullptr) return false;
  return AnyItem(value, [&](std::string_view item) {
    if (item.starts_with("W/")) item.remove_prefix(2);
    return item == "*" || item == quoted;
  });
}

constexpr std::string_view kFullText = "Too many connections: try again.\n";
const std::string kRefusedFull = "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nRetry-After: 2\r\n"
                                 "Content-Type: text/plain; charset=utf-8\r\nX-Content-Type-Options: nosniff\r\n"
                                 "Content-Length: " + std::to_string(kFullText.size()) + "\r\n\r\n" +
                                 std::string(kFullText);
constexpr std::string_view kNotFound = "Not found.\n";
constexpr std::string_view kNotAllowed = "Only GET and HEAD are answered here.\n";
constexpr std::string_view kBadRequest = "Bad request: the target must be a path starting with /.\n";
constexpr std::string_view kNotReady = "The results are not ready yet: try again.\n";

std::string ListenError(const std::string& host, std::uint16_t port, int error) {
  const std::string where = (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
  switch (error) {
    case EADDRINUSE: return where + " is in use by another program (another archery-tool serve?): choose another port";
    case EADDRNOTAVAIL: return where + " is not an address of this machine";
    case EACCES: return "cannot listen on " + where + ": ports below 1024 are for root";
    default: return "cannot listen on " + where + ": " + std::strerror(error);
  }
}

}  // namespace

class Server::Impl {
 public:
  ~Impl() { Stop(); }

  bool Start(const std::string& host, std::uint16_t port, const ServerLimits& limits, std::string& error);
  void Publish(std::vector<Route> routes);
  void Stop();
  std::uint16_t port() const { return port_; }
  ServerCounts counts() const { return {answered_.load(), refused_.load(), timed_out_.load()}; }

 private:
  struct Tracked {
    int fd = -1;
    Clock::time_point deadline;
    bool shut = false;
  };

  void Loop();
  void AcceptAll();
  void Sweep();
  MHD_Result Answer(MHD_Connection* connection, const char* url, bool readable);

  // Called once when the request's head is in, then for each piece of a body, then once
  // more at its end. GET and HEAD are answered at the end: an answer queued earlier
  // makes libmicrohttpd close the connection afterwards, as it cannot know what of the
  // request is still to come. Any other method is refused at once, and its connection
  // closed after the answer.
  static MHD_Result OnRequest(void* self, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* upload, std::size_t* upload_size, void** request) {
    (void)version, (void)upload;
    static int head_seen;  // the mark of a request whose head has come: its address only
    const std::string_view verb = method;
    const bool readable = verb == MHD_HTTP_METHOD_GET || verb == MHD_HTTP_METHOD_HEAD;
    if (readable && *request == nullptr) {
      *request = &head_seen;
      return MHD_YES;
    }
    if (readable && *upload_size != 0) {
      *upload_size = 0;  // a body sent with GET is read and dropped
      return MHD_YES;
    }
    return static_cast<Impl*>(self)->Answer(connection, url, readable);
  }
  static void OnConnection(void* self, MHD_Connection* connection, void** context,
                           MHD_ConnectionNotificationCode code) {
    (void)context;
    Impl& impl = *static_cast<Impl*>(self);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const MHD_ConnectionInfo* info = Mhd().get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      impl.tracked_[connection] = {info != nullptr ? info->connect_fd : -1, Clock::now() + impl.limits_.request_time};
    } else {
      impl.tracked_.erase(connection);
    }
  }
  static void OnCompleted(void* self, MHD_Connection* connection, void** request, MHD_RequestTerminationCode code) {
    (void)request, (void)code;
    Impl& impl = *static_cast<Impl*>(self);
    const auto found = impl.tracked_.find(connection);
    if (found != impl.tracked_.end()) found->second.deadline = Clock::now() + impl.limits_.request_time;
  }
  // Paths are compared as sent: nothing is decoded.
  static std::size_t KeepEscaped(void*, MHD_Connection*, char* text) { return std::strlen(text); }

  ServerLimits limits_;
  int listen_fd_ = -1;
  int wake_fd_ = -1;
  std::uint16_t port_ = 0;
  MHD_Daemon* daemon_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stopping_{false};

  std::mutex site_mutex_;
  std::shared_ptr<const Site> site_;  // under site_mutex_

  Response not_found_, not_allowed_, bad_request_, not_ready_;
  std::unordered_map<MHD_Connection*, Tracked> tracked_;  // the loop's thread only
  std::atomic<std::uint64_t> answered_{0}, refused_{0}, timed_out_{0};
};

bool Server::Impl::Start(const std::string& host, std::uint16_t port, const ServerLimits& limits,
                         std::string& error) {
  limits_ = limits;
  if (LoadMicrohttpd(error) == nullptr) return false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int looked_up = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (looked_up != 0) {
    error = "cannot find the address \"" + host + "\": " + gai_strerror(looked_up);
    return false;
  }
  int last_error = EADDRNOTAVAIL;
  for (const addrinfo* at = found; at != nullptr && listen_fd_ < 0; at = at->ai_next) {
    const int fd = socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) {
      last_error = errno;
      continue;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) == 0 && listen(fd, SOMAXCONN) == 0) {
      listen_fd_ = fd;
    } else {
      last_error = errno;
      close(fd);
    }
  }
  freeaddrinfo(found);
  if (listen_fd_ < 0) {
    error = ListenError(host, port, last_error);
    return false;
  }
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  if (getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&bound), &length) == 0) {
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  }
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);

  const auto seconds = static_cast<unsigned>((limits_.request_time.count() + 999) / 1000);
  daemon_ = Mhd().start_daemon(
      MHD_USE_NO_LISTEN_SOCKET | MHD_USE_EPOLL, 0, nullptr, nullptr, &Impl::OnRequest, this,
      MHD_OPTION_CONNECTION_LIMIT, limits_.max_connections + 1, MHD_OPTION_CONNECTION_TIMEOUT, seconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.connection_memory, MHD_OPTION_NOTIFY_CONNECTION,
      &Impl::OnConnection, this, MHD_OPTION_NOTIFY_COMPLETED, &Impl::OnCompleted, this,
      MHD_OPTION_UNESCAPE_CALLBACK, &Impl::KeepEscaped, nullptr, MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
  if (daemon_ == nullptr || wake_fd_ < 0) {
    error = "the HTTP server (libmicrohttpd) does not start";
    Stop();
    return false;
  }

  const auto canned = [](std::string_view text) {
    Response r = FromStatic(text);
    r.Add("Content-Type", "text/plain; charset=utf-8");
    r.Add("Content-Security-Policy", "default-src 'none'");
    r.Add("Cache-Control", "no-store");
    AddCommon(r);
    return r;
  };
  not_found_ = canned(kNotFound);
  not_allowed_ = canned(kNotAllowed);
  not_allowed_.Add("Allow", "GET, HEAD");
  bad_request_ = canned(kBadRequest);
  not_ready_ = canned(kNotReady);
  not_ready_.Add("Retry-After", "2");
  thread_ = std::thread(&Impl::Loop, this);
  return true;
}

void Server::Impl::Publish(std::vector<Route> routes) {
  auto site = std::make_shared<Site>();
  for (Route& route : routes) {
    auto body = std::make_shared<const std::string>(std::move(route.body));
    Answers answers;
    answers.path = std::move(route.path);
    answers.etag = "\"" + (route.etag.empty() ? Hex(Sha256(*body)).substr(0, 32) : route.etag) + "\"";
    const auto headers = [&](const Response& r) {
      r.Add("ETag", answers.etag);
      r.Add("Cache-Control", "no-cache");
      r.Add("Vary", "Accept-Encoding");
      AddCommon(r);
    };
    const auto full = [&](const Response& r) {
      r.Add("Content-Type", route.content_type);
      for (const Header& h : route.headers) r.Add(h.name, h.value);
      headers(r);
    };
    if (body->size() >= kSmallestGzipped) {
      if (auto packed = Gzipped(*body); packed && packed->size() < body->size()) {
        answers.gzipped = FromBody(std::make_shared<const std::string>(std::move(*packed)));
        if (answers.gzipped.get() != nullptr) {
          answers.gzipped.Add("Content-Encoding", "gzip");
          full(answers.gzipped);
        }
      }
    }
    answers.full = FromBody(std::move(body));
    answers.not_modified = FromStatic("");
    if (answers.full.get() == nullptr || answers.not_modified.get() == nullptr) continue;  // out of memory
    full(answers.full);
    headers(answers.not_modified);
    site->routes.push_back(std::move(answers));
  }
  std::shared_ptr<const Site> old;
  {
    std::lock_guard<std::mutex> hold(site_mutex_);
    old = std::exchange(site_, std::move(site));
  }
  // old goes here, outside the lock; requests still holding its answers keep them.
}

void Server::Impl::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const std::uint64_t one = 1;
    if (write(wake_fd_, &one, sizeof one) < 0) {
      // The loop wakes within kSweep anyway.
    }
    thread_.join();
  }
  if (daemon_ != nullptr) Mhd().stop_daemon(daemon_);  // closes every connection
  daemon_ = nullptr;
  tracked_.clear();
  for (int* fd : {&listen_fd_, &wake_fd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

void Server::Impl::Loop() {
  const MHD_DaemonInfo* info = Mhd().get_daemon_info(daemon_, MHD_DAEMON_INFO_EPOLL_FD);
  const int epoll_fd = info != nullptr ? info->epoll_fd : -1;
  Clock::time_point next_sweep = Clock::now() + kSweep;
  while (!stopping_) {
    auto wait = static_cast<int>(kSweep.count());
    MHD_UNSIGNED_LONG_LONG due = 0;
    if (Mhd().get_timeout(daemon_, &due) == MHD_YES && due < static_cast<MHD_UNSIGNED_LONG_LONG>(wait)) {
      wait = static_cast<int>(due);
    }
    pollfd fds[3] = {{listen_fd_, POLLIN, 0}, {epoll_fd, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    if (poll(fds, 3, wait) < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) AcceptAll();
    Mhd().run(daemon_);
    if (Clock::now() >= next_sweep) {
      Sweep();
      next_sweep = Clock::now() + kSweep;
    }
  }
}

void Server::Impl::AcceptAll() {
  for (int i = 0; i < kAcceptsPerTurn; ++i) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd = accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none waiting (or an error the next poll retries)
    if (tracked_.size() >= limits_.max_connections) {
      ++refused_;
      // Whatever the client sent already is read first: closing on unread bytes would
      // reset the connection and could lose the answer.
      char sink[4096];
      while (recv(fd, sink, sizeof sink, MSG_DONTWAIT) > 0) {
      }
      (void)send(fd, kRefusedFull.data(), kRefusedFull.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      shutdown(fd, SHUT_WR);
      close(fd);
      continue;
    }
    // libmicrohttpd closes the socket itself when it cannot take it.
    Mhd().add_connection(daemon_, fd, reinterpret_cast<sockaddr*>(&peer), length);
  }
}

void Server::Impl::Sweep() {
  const Clock::time_point now = Clock::now();
  for (auto& [connection, tracked] : tracked_) {
    if (tracked.shut || tracked.fd < 0 || now < tracked.deadline) continue;
    shutdown(tracked.fd, SHUT_RDWR);
    tracked.shut = true;
    ++timed_out_;
  }
}

MHD_Result Server::Impl::Answer(MHD_Connection* connection, const char* url, bool readable) {
  ++answered_;
  if (!readable) return Mhd().queue_response(connection, MHD_HTTP_METHOD_NOT_ALLOWED, not_allowed_.get());
  if (url[0] != '/') return Mhd().queue_response(connection, MHD_HTTP_BAD_REQUEST, bad_request_.get());
  std::shared_ptr<const Site> site;
  {
    std::lock_guard<std::mutex> hold(site_mutex_);
    site = site_;
  }
  if (site == nullptr) return Mhd().queue_response(connection, MHD_HTTP_SERVICE_UNAVAILABLE, not_ready_.get());
  for (const Answers& route : site->routes) {
    if (route.path != url) continue;
    if (NamesEtag(Mhd().lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH),
                  route.etag)) {
      return Mhd().queue_response(connection, MHD_HTTP_NOT_MODIFIED, route.not_modified.get());
    }
    const bool gzip = route.gzipped.get() != nullptr &&
                      AcceptsGzip(Mhd().lookup_connection_value(connection, MHD_HEADER_KIND,
                                                              MHD_HTTP_HEADER_ACCEPT_ENCODING));
    return Mhd().queue_response(connection, MHD_HTTP_OK, gzip ? route.gzipped.get() : route.full.get());
  }
  return Mhd().queue_response(connection, MHD_HTTP_NOT_FOUND, not_found_.get());
}

Server::Server() : impl_(std::make_unique<Impl>()) {}
Server::~Server() = default;

bool Server::Start(const std::string& host, std::uint16_t port, const ServerLimits& limits, std::string& error) {
  return impl_->Start(host, port, limits, error);
}
void Server::Publish(std::vector<Route> routes) { impl_->Publish(std::move(routes)); }
void Server::Stop() { impl_->Stop(); }
std::uint16_t Server::port() const { return impl_->port(); }
ServerCounts Server::counts() const { return impl_->counts(); }

}  // namespace http
