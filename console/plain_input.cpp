#include "console/plain_input.h"

#include <cwchar>

#include "text/utf8.h"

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
  if (bytes.empty()) return std::nullopt;
  std::size_t end = 0;
  const std::optional<char32_t> c = text::DecodeUtf8(bytes, end);
  return end == bytes.size() ? c : std::nullopt;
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
