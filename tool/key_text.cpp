#include "tool/key_text.h"

#include <array>

#include "participant/participant.h"
#include "store/keys.h"
#include "text/cp437.h"

namespace tool {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// The quote and the backslash are escaped too, as \x22 and \x5C, so a quote inside a key cannot be
// taken for its end.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    // Plain char may be signed; without the cast a byte from 0x80 up could give a negative index
    // into kHex.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += text::InterchangeToUtf8(std::string(1, ch));
    }
  }
  return out + "\"";
}

std::string Hex(std::string_view bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (!out.empty()) out += ' ';
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out.empty() ? "(empty)" : out;
}

}  // namespace

std::string_view IndexName(int key_number) {
  constexpr std::array<std::string_view, 5> kNames = {"Last Name", "Total Score", "City", "Class", "Home Club"};
  // Numbers start at 1, so 1 reads kNames[0]; 0 and 6 give the empty text.
  return key_number >= 1 && key_number <= 5 ? kNames[key_number - 1] : "";
}

std::string ReadableKey(int key_number, std::string_view stored) {
  if (key_number != participant::kKeyTotalScore) return Quoted(stored);
  // For a total of the key's full length (blanks and digits) the reversal complements
  // every byte and takes the length from the last; undo that and keep the result only
  // when it maps back.
  constexpr std::size_t kLength = store::kReversedKeyLength;
  if (stored.size() == kLength) {
    std::string text;
    for (std::size_t i = 0; i < kLength; ++i) {
      auto b = static_cast<unsigned char>(stored[i]);
      if (i == kLength - 1) b = static_cast<unsigned char>(b + kLength);
      text += static_cast<char>(static_cast<unsigned char>(~b));
    }
    if (participant::ReverseSortKey(text, store::kReversedKeyLength) == stored) return "total " + Quoted(text);
  }
  return "bytes " + Hex(stored);
}

}  // namespace tool
