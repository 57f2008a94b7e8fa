/*
 * Converts texts between UTF-8 and one of four encodings, and finds where bytes stop being
 * well-formed UTF-8. A decoder or encoder serves one encoding for its lifetime: UTF-8 is checked
 * or copied here, code page 437 goes through the project's table, and the other two share RunIconv
 * on a descriptor opened in the constructor. A descriptor that could not be opened is noted there
 * and told only when a text is converted. RunIconv returns just an offset, from which Decode and
 * Encode word their refusals.
 */
#include "tool/text_encoding.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <iconv.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "text/cp437.h"
#include "text/message_text.h"
#include "text/utf8.h"

namespace tool {
namespace {

struct Known {
  std::string_view name;
  TextEncoding encoding;
};
// Names stand in lower case because ParseTextEncoding lowers its input before comparing. Keep the
// count equal to the entries: a spare element would have an empty name and kUtf8, so an empty name
// would be accepted as UTF-8.
constexpr std::array<Known, 12> kNames = {{
    {"utf-8", TextEncoding::kUtf8},        {"utf8", TextEncoding::kUtf8},
    {"cp1252", TextEncoding::kCp1252},     {"windows-1252", TextEncoding::kCp1252},
    {"windows1252", TextEncoding::kCp1252}, {"latin1", TextEncoding::kLatin1},
    {"latin-1", TextEncoding::kLatin1},    {"iso-8859-1", TextEncoding::kLatin1},
    {"iso8859-1", TextEncoding::kLatin1},  {"cp437", TextEncoding::kCp437},
    {"ibm437", TextEncoding::kCp437},      {"437", TextEncoding::kCp437},
}};

// The names glibc's iconv knows them by.
const char* IconvName(TextEncoding encoding) {
  // Meaningful only where UsesIconv holds; any encoding but Windows-1252 gets the Latin-1 name.
  return encoding == TextEncoding::kCp1252 ? "CP1252" : "ISO-8859-1";
}

bool UsesIconv(TextEncoding encoding) {
  return encoding == TextEncoding::kCp1252 || encoding == TextEncoding::kLatin1;
}

std::string HexByte(unsigned char c) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", c);
  return text;
}

// Runs the whole of `in` through cd into out. On a refusal returns the offset in `in`
// of the input it stopped at.
std::optional<std::size_t> RunIconv(iconv_t cd, std::string_view in, std::string& out) {
  // On a refusal out keeps what was converted before the stop.
  out.clear();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
  char* from = const_cast<char*>(in.data());
  std::size_t left = in.size();
  std::array<char, 1024> buffer;
  while (left > 0) {
    char* to = buffer.data();
    std::size_t room = buffer.size();
    // iconv moves from and left past what it took, so a full buffer (E2BIG) just means another
    // round: 3000 ASCII bytes take three, of 1024, 1024 and 952. Any other error ends the run, a
    // sequence cut short at the end of the input included.
    const std::size_t rc = iconv(cd, &from, &left, &to, &room);
    out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
    if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
      return static_cast<std::size_t>(from - in.data());
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<TextEncoding> ParseTextEncoding(std::string_view name) {
  std::string lower;
  // The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
  // char may hold.
  for (const char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& known : kNames) {
    if (known.name == lower) return known.encoding;
  }
  return std::nullopt;
}

std::string_view TextEncodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return "utf-8";
    case TextEncoding::kCp1252: return "cp1252";
    case TextEncoding::kLatin1: return "latin1";
    case TextEncoding::kCp437: return "cp437";
  }
  return "utf-8";
}

std::string_view TextEncodingTitle(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return "UTF-8";
    case TextEncoding::kCp1252: return "Windows-1252";
    case TextEncoding::kLatin1: return "Latin-1";
    case TextEncoding::kCp437: return "code page 437";
  }
  return "UTF-8";
}

std::size_t FirstBadUtf8Byte(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Plain ASCII, most of every text, is passed sixteen (else eight) bytes at a time, to
    // the first byte that is not.
#ifdef __SSE2__
    for (; i + 16 <= n; i += 16) {
      // One bit per byte, set where the byte is 0x80 or more. With five ASCII bytes before 0xC3
      // the lowest set bit is 5, so i moves 5 and stands on the 0xC3.
      const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
      if (high != 0) {
        i += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        break;
      }
    }
#else
    // Here the break leaves i at the start of the word, and the byte loop below walks to the exact
    // place. The memcpy allows a word at any alignment.
    for (std::uint64_t word; i + 8 <= n; i += 8) {
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
    }
#endif
    while (i < n && p[i] < 0x80) ++i;
    if (i == n) break;
    // Relies on DecodeUtf8 to move i past a sequence it accepts and to leave i at the start of one
    // it refuses.
    if (!text::DecodeUtf8(bytes, i)) return i;
  }
  return std::string_view::npos;
}

// Owns the descriptor. The value -1 is what iconv_open returns on failure, so it serves both for
// "not needed" and "not available", and neither is closed.
struct TextDecoder::Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Iconv() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

TextDecoder::TextDecoder(TextEncoding encoding) : encoding_(encoding), iconv_(std::make_unique<Iconv>()) {
  // iconv_open takes the target first, then the source; TextEncoder has them the other way round.
  if (UsesIconv(encoding)) iconv_->cd = iconv_open("UTF-8", IconvName(encoding));
}

TextDecoder::~TextDecoder() = default;

bool TextDecoder::Decode(std::string_view bytes, std::string& utf8, std::string& error) {
  switch (encoding_) {
    case TextEncoding::kUtf8: {
      const std::size_t bad = FirstBadUtf8Byte(bytes);
      if (bad != std::string_view::npos) {
        // Offsets count from 0, messages from 1: in "ab\xE9" the bad offset is 2 and the message
        // says byte 3.
        error = "bytes that are not UTF-8 at byte " + std::to_string(bad + 1) + " (\"" +
                text::ShownInMessage(bytes) + "\")";
        return false;
      }
      utf8.assign(bytes);
      return true;
    }
    case TextEncoding::kCp437:
      utf8 = text::InterchangeToUtf8(bytes);
      return true;
    case TextEncoding::kCp1252:
    case TextEncoding::kLatin1:
      break;
  }
  if (iconv_->cd == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("this system's iconv has no ") + std::string(TextEncodingTitle(encoding_));
    return false;
  }
  // Both encodings here have one byte per character, so the byte at the offset is the whole
  // offender.
  if (const auto at = RunIconv(iconv_->cd, bytes, utf8)) {
    error = "the byte " + HexByte(static_cast<unsigned char>(bytes[*at])) + " at byte " + std::to_string(*at + 1) +
            " stands for no character in " + std::string(TextEncodingTitle(encoding_));
    return false;
  }
  return true;
}

// A sound UTF-8 text returns at once. Everything else is converted into a separate string, since
// Decode still reads from text while it writes, and text is replaced only on success.
bool TextDecoder::DecodeInPlace(std::string& text, std::string& error) {
  if (encoding_ == TextEncoding::kUtf8 && FirstBadUtf8Byte(text) == std::string_view::npos) return true;
  std::string utf8;
  if (!Decode(text, utf8, error)) return false;
  text = std::move(utf8);
  return true;
}

struct TextEncoder::Iconv {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  ~Iconv() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

TextEncoder::TextEncoder(TextEncoding encoding) : encoding_(encoding), iconv_(std::make_unique<Iconv>()) {
  if (UsesIconv(encoding)) iconv_->cd = iconv_open(IconvName(encoding), "UTF-8");
}

TextEncoder::~TextEncoder() = default;

bool TextEncoder::Encode(std::string_view utf8, std::string& bytes, std::string& error) {
  switch (encoding_) {
    case TextEncoding::kUtf8:
      // Copied as it stands, with no check that it is well formed.
      bytes.assign(utf8);
      return true;
    case TextEncoding::kCp437: {
      // The table's conversion words its own refusal in error; bytes is then left as it was.
      auto converted = text::Utf8ToInterchange(utf8, error);
      if (!converted) return false;
      bytes = std::move(*converted);
      return true;
    }
    case TextEncoding::kCp1252:
    case TextEncoding::kLatin1:
      break;
  }
  if (iconv_->cd == reinterpret_cast<iconv_t>(-1)) {
    error = std::string("this system's iconv has no ") + std::string(TextEncodingTitle(encoding_));
    return false;
  }
  // For "1 \xE2\x82\xAC" in Latin-1 the offset is 2 and end runs from 3 to 5, so the message
  // quotes all three bytes of the character and not a torn piece.
  if (const auto at = RunIconv(iconv_->cd, utf8, bytes)) {
    // The character that stopped it: the whole UTF-8 sequence from there.
    std::size_t end = *at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    error = "\"" + text::ShownInMessage(utf8.substr(*at, end - *at)) + "\" has no " +
            std::string(TextEncodingTitle(encoding_)) + " form";
    return false;
  }
  return true;
}

}  // namespace tool
