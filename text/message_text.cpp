/*
 * Walks the text once from left to right, asking SequenceLength at each position how many bytes
 * form one valid character. A length of 0 escapes a single byte, 1 goes through the ASCII control
 * checks, and longer sequences are copied whole unless they encode a C1 control.
 */
#include "text/message_text.h"

namespace text {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

std::string Hex(unsigned char c) { return std::string("\\x") + kHex[c >> 4] + kHex[c & 15]; }

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is none.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t extra = 0;
  char32_t c = 0, least = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + extra >= text.size()) return 0;  // cut short
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3F);
  }
  // Rejects overlong forms, values past the Unicode range and surrogates: C0 AF decodes to 0x2F,
  // below the 0x80 that two bytes must reach.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return extra + 1;
}

}  // namespace

std::string ShownInMessage(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const std::size_t length = SequenceLength(utf8, i);
    if (length == 0) {
      out += Hex(c);
      // Advancing one byte lets a valid character right after a bad byte still be recognised; ED
      // A0 80 thus becomes three escapes.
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
    } else if (length == 2 && c == 0xC2 && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
      const auto low = static_cast<unsigned char>(utf8[i + 1]);  // U+0080..U+009F
      out += std::string("\\u00") + kHex[low >> 4] + kHex[low & 15];
      i += 2;
    } else {
      out.append(utf8.substr(i, length));
      i += length;
    }
  }
  return out;
}

}  // namespace text
