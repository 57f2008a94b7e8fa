// A text compressed as gzip (RFC 1952) in memory, for the answers the server keeps
// ready for clients that accept it. Null when zlib fails (out of memory).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace http {

std::optional<std::string> Gzipped(std::string_view bytes);

}  // namespace http
