// Where the server listens, as the user writes it (--listen ADDRESS:PORT), and the
// addresses to open in a browser once it does.
//
//   127.0.0.1:8080     this machine only (the default)
//   0.0.0.0:8080       every IPv4 address of the machine: the club's network too
//   [::]:8080          every address, IPv6 as well; [::1]:8080 this machine over IPv6
//   192.168.1.20:8080  one address of the machine
//   localhost:8080     a name the machine resolves
//
// Port 0 asks the system for a free port (the server then says which).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace http {

inline constexpr std::string_view kDefaultListen = "127.0.0.1:8080";

struct ListenAddress {
  std::string host;  // without the brackets of an IPv6 address
  std::uint16_t port = 0;
};

// Null with error in words for anything else than the forms above.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

// The addresses people open, e.g. "http://127.0.0.1:8080/": the host itself, or for a
// host that stands for every address (0.0.0.0, ::), those of the machine's network
// interfaces that are up, this machine's own (loopback) last.
std::vector<std::string> AddressesToOpen(const std::string& host, std::uint16_t port);

}  // namespace http
