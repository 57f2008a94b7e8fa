#include "tool/cp437_text.h"

#include <cstdio>

#include "console/cp437.h"

namespace tool {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {  // every character of the code page lies below 0x10000
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one character at text[i], advancing i; nothing for a malformed sequence
// (overlong forms, surrogates and values above U+10FFFF included).
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  int extra = 0;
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
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  i += extra + 1;
  return c;
}

}  // namespace

// The upper half is the screen's; the lower half is ASCII itself rather than the
// screen's pictures of the control codes.
std::optional<unsigned char> UnicodeToCp437(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  const auto b = console::UnicodeToCp437(c);
  if (!b || *b < 0x80) return std::nullopt;
  return *b;
}

char32_t Cp437ToUnicode(unsigned char c) { return c < 0x80 ? c : console::Cp437ToUnicode(c); }

std::optional<std::string> Utf8ToCp437(std::string_view utf8, std::string& error) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const std::size_t start = i;
    const auto c = DecodeUtf8(utf8, i);
    if (!c) {
      error = "bytes that are not UTF-8 at byte " + std::to_string(start + 1);
      return std::nullopt;
    }
    const auto b = UnicodeToCp437(*c);
    if (!b) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
      error.assign(1, '"');
      error.append(utf8.substr(start, i - start)).append("\" (").append(code).append(") has no code page 437 form");
      return std::nullopt;
    }
    out += static_cast<char>(*b);
  }
  return out;
}

std::string Cp437ToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) AppendUtf8(out, Cp437ToUnicode(static_cast<unsigned char>(ch)));
  return out;
}

}  // namespace tool
