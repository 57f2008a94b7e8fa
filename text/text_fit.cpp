/*
 * Fits byte strings to a width by cutting, padding with blanks and trimming, counting one byte as
 * one column.
 */
#include "text/text_fit.h"

namespace text {

std::string PadOrTruncate(std::string_view text, int width) {
  const std::size_t n = width < 0 ? 0 : static_cast<std::size_t>(width);
  std::string out(text.substr(0, n));
  out.resize(n, ' ');
  return out;
}

std::string TrimRight(std::string_view text) {
  const std::size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string NumberText(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  // The sign is tested first because a negative width cast to size_t would be huge; 123456 in
  // width 5 stays whole.
  if (width > 0 && digits.size() < static_cast<std::size_t>(width)) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  }
  return digits;
}

}  // namespace text
