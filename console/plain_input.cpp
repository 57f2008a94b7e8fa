#include "console/plain_input.h"

#include <cwchar>

namespace console {
namespace {

std::optional<char32_t> LocaleByte(std::uint8_t byte) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  const char c = static_cast<char>(byte);
  if (std::mbrtowc(&wide, &c, 1, &state) != 1) return std::nullopt;
  return static_cast<char32_t>(wide);
}

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins none
// (a continuation byte, the overlong leads C0 and C1, F5-FF).
std::size_t SequenceLength(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The character of a whole sequence; nothing for an overlong form, a surrogate or a
// value beyond Unicode.
std::optional<char32_t> Decode(const std::string& bytes) {
  const auto b = [&bytes](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])); };
  std::uint32_t cp = 0;
  std::uint32_t least = 0;
  switch (bytes.size()) {
    case 2: cp = (b(0) & 0x1F) << 6 | (b(1) & 0x3F); least = 0x80; break;
    case 3: cp = (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F); least = 0x800; break;
    case 4:
      cp = (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
      least = 0x10000;
      break;
    default: return std::nullopt;
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return static_cast<char32_t>(cp);
}

}  // namespace

PlainInput::PlainInput() : single_(LocaleByte) {}

void PlainInput::Feed(std::uint8_t byte, std::vector<std::optional<char32_t>>& out) {
  const bool continuation = byte >= 0x80 && byte <= 0xBF;
  if (!pending_.empty()) {
    if (continuation) {
      pending_ += static_cast<char>(byte);
      if (pending_.size() == length_) {
        out.push_back(Decode(pending_));
        pending_.clear();
      }
      return;
    }
    Interrupt(out);
  }
  if (byte < 0x80) {
    out.emplace_back(byte);
  } else if (const std::size_t n = SequenceLength(byte); n != 0) {
    pending_.assign(1, static_cast<char>(byte));
    length_ = n;
  } else {
    Stray(byte, out);
  }
}

void PlainInput::Interrupt(std::vector<std::optional<char32_t>>& out) {
  if (pending_.empty()) return;
  // The bytes were no UTF-8 after all: one byte of an 8-bit locale each, or dropped.
  const std::string bytes = pending_;
  pending_.clear();
  for (const char c : bytes) Stray(static_cast<std::uint8_t>(c), out);
}

void PlainInput::Stray(std::uint8_t byte, std::vector<std::optional<char32_t>>& out) {
  const std::optional<char32_t> ch = single_ ? single_(byte) : std::nullopt;
  out.push_back(ch && *ch >= 0x80 ? ch : std::nullopt);
}

}  // namespace console
