// Code page 437 between its bytes and Unicode, in the screen form and the interchange
// form (cp437.h). One table serves both: the interchange form is the screen form with
// the control range 0x00-0x1F and 0x7F taken as ASCII itself.
#include "text/cp437.h"

#include <cstring>

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "text/message_text.h"
#include "text/utf8.h"

namespace text {
namespace {

// The 256 characters of code page 437 in their usual screen forms.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// (Unicode, byte) for the typeable bytes, sorted by Unicode value.
using ReverseTable = std::array<std::pair<char32_t, std::uint8_t>, 0xFF - 0x20>;
ReverseTable MakeReverse() {
  ReverseTable table{};
  std::size_t n = 0;
  for (int b = 0x20; b <= 0xFF; ++b) {
    if (b == 0x7F) continue;
    table[n++] = {kCp437[b], static_cast<std::uint8_t>(b)};
  }
  std::sort(table.begin(), table.end());
  return table;
}

// The interchange byte of each character U+0080..U+07FF (the two-byte UTF-8 sequences),
// 0 where it has none: the bytes 0x80-0xFF whose characters lie there. (The control
// range's pictures, such as U+00B6 for 0x14, are no interchange form.)
constexpr std::array<std::uint8_t, 0x800> MakeTwoByteTable() {
  std::array<std::uint8_t, 0x800> table{};
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (kCp437[b] >= 0x80 && kCp437[b] < 0x800) table[kCp437[b]] = static_cast<std::uint8_t>(b);
  }
  return table;
}
constexpr std::array<std::uint8_t, 0x800> kTwoByte = MakeTwoByteTable();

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

bool IsControl(char32_t c) { return c < 0x20 || c == 0x7F; }

// The interchange form: the control range is ASCII itself; the rest is the screen's.
char32_t InterchangeCharToUnicode(std::uint8_t ch) { return ch < 0x80 ? ch : kCp437[ch]; }

std::optional<std::uint8_t> UnicodeToInterchangeChar(char32_t c) {
  if (c < 0x80) return static_cast<std::uint8_t>(c);
  const auto b = UnicodeToScreenChar(c);
  if (!b || *b < 0x80) return std::nullopt;
  return *b;
}

}  // namespace

char32_t ScreenCharToUnicode(std::uint8_t ch) { return kCp437[ch]; }

std::optional<std::uint8_t> UnicodeToScreenChar(char32_t ch) {
  static const ReverseTable reverse = MakeReverse();
  auto it = std::lower_bound(reverse.begin(), reverse.end(), std::make_pair(ch, std::uint8_t{0}));
  if (it == reverse.end() || it->first != ch) return std::nullopt;
  return it->second;
}

std::string ScreenToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() * 2);
  for (char c : cp437) AppendUtf8(out, kCp437[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string Utf8ToScreen(std::string_view utf8) {
  std::string out;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto c = DecodeUtf8(utf8, i);
    if (!c) {
      out += '?';
      ++i;
      continue;
    }
    if (IsControl(*c)) {
      out += static_cast<char>(*c);  // control characters stay what they are
    } else {
      const auto mapped = UnicodeToScreenChar(*c);
      out += mapped ? static_cast<char>(*mapped) : '?';
    }
  }
  return out;
}

std::string InterchangeToUtf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char ch : cp437) AppendUtf8(out, InterchangeCharToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

std::size_t Utf8ToInterchangeInto(std::string_view utf8, char* out, std::size_t room) {
  constexpr std::size_t kRefused = std::string_view::npos;
  std::size_t n = 0;
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    if (n == room) return kRefused;
    if (lead < 0x80) {
      out[n++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    // Two bytes (no overlong forms: the lead is C2..DF) by the table; longer ones decoded.
    if (lead >= 0xC2 && lead <= 0xDF && i + 1 < utf8.size() && (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
      const std::uint8_t b = kTwoByte[((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu)];
      if (b == 0) return kRefused;
      out[n++] = static_cast<char>(b);
      i += 2;
      continue;
    }
    const auto c = DecodeUtf8(utf8, i);
    if (!c) return kRefused;
    const auto b = UnicodeToInterchangeChar(*c);
    if (!b) return kRefused;
    out[n++] = static_cast<char>(*b);
  }
  return n;
}

std::optional<std::string> Utf8ToInterchange(std::string_view utf8, std::string& error) {
  // Plain ASCII, most texts, is the same in both (tested 8 bytes at a time).
  std::uint64_t high = 0;
  std::size_t at = 0;
  for (; at + 8 <= utf8.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, utf8.data() + at, 8);
    high |= word;
  }
  for (; at < utf8.size(); ++at) high |= static_cast<unsigned char>(utf8[at]);
  if ((high & 0x8080808080808080ull) == 0) return std::string(utf8);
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
    const auto b = UnicodeToInterchangeChar(*c);
    if (!b) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(*c));
      error.assign(1, '"');
      error.append(ShownInMessage(utf8.substr(start, i - start)))
          .append("\" (")
          .append(code)
          .append(") has no code page 437 form");
      return std::nullopt;
    }
    out += static_cast<char>(*b);
  }
  return out;
}

}  // namespace text
