/*
 * Turns the listening address a user writes into a host and port, and a host and port into links
 * for a browser. Parsing splits off the port at a place that depends on whether the text opens
 * with a bracket, then checks host and port the same way for both forms. The host is stored
 * without brackets, and Url puts them back. Whether a host resolves is not looked at here.
 */
#include "http/listen_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <charconv>

namespace http {
namespace {

std::string Url(const std::string& host, std::uint16_t port) {
  const bool v6 = host.find(':') != std::string::npos;
  return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  ListenAddress address;
  std::string_view port;
  if (text.starts_with('[')) {
    // The bracket needs a colon right behind it; the size test comes first so that text[close + 1]
    // is never read past the end, as it would be for "[::1]".
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "an IPv6 address is written [ADDRESS]:PORT, e.g. [::1]:8080";
      return std::nullopt;
    }
    address.host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
  } else {
    // Split at the last colon: "::1:8080" gives the host "::1", whose remaining colons then get it
    // refused below, with a hint about brackets.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
      error = "give an address and a port, e.g. 127.0.0.1:8080 or 0.0.0.0:8080";
      return std::nullopt;
    }
    address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    if (address.host.find(':') != std::string::npos) {
      error = "an IPv6 address goes in brackets, e.g. [::1]:8080";
      return std::nullopt;
    }
  }
  if (address.host.empty()) {
    error = "give the address before the port, e.g. 0.0.0.0:8080 for every address of this machine";
    return std::nullopt;
  }
  unsigned value = 0;
  // from_chars stops at the first character that is no digit, so "80x" yields 80 and only the
  // comparison of end refuses it. "-1" fails outright, as an unsigned value takes no sign; 65536
  // parses and falls to the range check.
  const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), value);
  if (port.empty() || failure != std::errc() || end != port.data() + port.size() || value > 65535) {
    error = "the port is a number from 0 to 65535, not \"" + std::string(port) + "\"";
    return std::nullopt;
  }
  address.port = static_cast<std::uint16_t>(value);
  return address;
}

std::vector<std::string> AddressesToOpen(const std::string& host, std::uint16_t port) {
  const bool any4 = host == "0.0.0.0";
  const bool any6 = host == "::" || host == "0:0:0:0:0:0:0:0";
  if (!any4 && !any6) return {Url(host, port)};
  std::vector<std::string> network;
  std::vector<std::string> loopback;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (const ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
      // An interface may be listed without an address, so the pointer is tested before its family
      // is read.
      if (at->ifa_addr == nullptr || !(at->ifa_flags & IFF_UP)) continue;
      char text[INET6_ADDRSTRLEN] = {};
      const int family = at->ifa_addr->sa_family;
      if (family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr, text, sizeof text);
      } else if (family == AF_INET6 && any6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(at->ifa_addr)->sin6_addr;
        if (IN6_IS_ADDR_LINKLOCAL(&a)) continue;  // needs a zone a browser's address cannot carry
        inet_ntop(AF_INET6, &a, text, sizeof text);
      } else {
        continue;
      }
      (at->ifa_flags & IFF_LOOPBACK ? loopback : network).push_back(Url(text, port));
    }
    freeifaddrs(list);
  }
  // Also covers a failed getifaddrs, so the result is never empty.
  if (loopback.empty()) loopback.push_back(Url(any6 ? "::1" : "127.0.0.1", port));
  network.insert(network.end(), loopback.begin(), loopback.end());
  return network;
}

}  // namespace http
