#include "text/message_text.h"

#include <cstdio>

#include "text/utf8.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string Hex(unsigned char c) { return std::string("\\x") + kHex[c >> 4] + kHex[c & 15]; }

// Characters a terminal shows as nothing or as a mere blank, or not at all: spaces other
// than the blank, zero-width and joining characters, direction marks, the byte order
// mark, variation selectors and tags. Sorted, ranges inclusive.
struct Range {
  char32_t first, last;
};
constexpr Range kInvisible[] = {
    {0x00A0, 0x00A0}, {0x00AD, 0x00AD}, {0x034F, 0x034F}, {0x061C, 0x061C}, {0x115F, 0x1160},
    {0x1680, 0x1680}, {0x17B4, 0x17B5}, {0x180B, 0x180E}, {0x2000, 0x200F}, {0x2028, 0x202F},
    {0x205F, 0x206F}, {0x2800, 0x2800}, {0x3000, 0x3000}, {0x3164, 0x3164}, {0xFE00, 0xFE0F},
    {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFFB}, {0xE0000, 0xE0FFF},
};

char32_t Decoded(std::string_view text, std::size_t i, std::size_t length) {
  const auto lead = static_cast<unsigned char>(text[i]);
  char32_t c = length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return c;
}

}  // namespace

bool IsInvisibleCharacter(char32_t c) {
  for (const Range& r : kInvisible) {
    if (c < r.first) return false;
    if (c <= r.last) return true;
  }
  return false;
}

std::string CodePointText(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  return code;
}

std::string ShownInMessage(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = Utf8SequenceLength(utf8, i);
    if (length == 0) {
      out += Hex(c);
      ++i;
    } else if (length == 1) {
      if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\r') {
        out += "\\r";
      } else if (c < 0x20 || c == 0x7F) {
        out += Hex(c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
    } else if (const char32_t code = Decoded(utf8, i, length); (code >= 0x80 && code < 0xA0) ||
                                                                 IsInvisibleCharacter(code)) {
      // C1 controls, and characters that would show as nothing or as a blank.
      char escape[16];
      std::snprintf(escape, sizeof escape, code > 0xFFFF ? "\\U%08X" : "\\u%04X", static_cast<unsigned>(code));
      out += escape;
      i += length;
    } else {
      out.append(utf8.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace text
