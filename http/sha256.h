// SHA-256 (FIPS 180-4) of a text, and the two ways the server writes a digest: base64
// for the hashes a Content-Security-Policy names ('sha256-...'), and hexadecimal for
// the validators (ETags) of its answers. Plain functions, no state.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace http {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(std::string_view bytes);

// RFC 4648 base64 with padding.
std::string Base64(std::span<const std::uint8_t> bytes);
// Lower-case hexadecimal, two digits a byte.
std::string Hex(std::span<const std::uint8_t> bytes);

// "'sha256-BASE64'": how a Content-Security-Policy allows one inline element's text.
std::string CspHash(std::string_view element_text);

}  // namespace http
