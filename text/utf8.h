// Decoding UTF-8, the one decoder of every text the programs take in or measure (the
// code page 437 conversions, the texts of messages, the encodings of archery-tool and
// the widths of the results' plain text).
//
// Well-formed means: a lead byte and as many continuation bytes as it says, no overlong
// form, no surrogate (U+D800..U+DFFF) and nothing above U+10FFFF.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace text {

// Decodes the character at text[i] (i < text.size()) and moves i past it; nothing, with
// i unchanged, for a sequence that is not well-formed (a bad lead or continuation byte,
// one cut short by the end of text, an overlong form, a surrogate, a value too large).
inline std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t extra = 0;
  char32_t c = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (i + extra >= text.size()) return std::nullopt;  // cut short
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return c;
}

// The length of the well-formed sequence at text[i]; 0 when there is none.
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  std::size_t end = i;
  return DecodeUtf8(text, end) ? end - i : 0;
}

}  // namespace text
