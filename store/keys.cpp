// ReverseSortKey works on a 1-based copy b[1..255] of the text s (length L), padded to
// the maximum length m with 0xFF:
//   1. m < L: the empty string.        2. b[L+1..m] := 0xFF.
//   3. L = 0: m bytes 0xFF.            4. b[1..L] := complement of s.
//   5. n := m, x := b[m].
//   6. x ≥ L: b[m] := x − L.
//   7. else x + 1 = L: n := m − 1.
//   8. else b[m] := (x + 1 − L) mod 256, t := b[m], and from j = m − 1 down: a byte
//      above 0 is decremented and the walk stops; a 0 becomes 0xFF while t < 0xFF
//      (t counts up); otherwise n := j − 1 and the walk stops. Walking off the start
//      gives n := 0.
//   9. The result is b[1..n].
// The totals of the participant index (five blanks and digits) only ever take step 6.
#include "store/keys.h"

#include <array>
#include <cstdint>

namespace store {

std::size_t ReverseSortKeyInto(std::string_view text, int max_length, char* out) {
  constexpr int kWork = 255;
  const int m = max_length;
  const int length = static_cast<int>(text.size());
  if (m < length || m < 0 || m > kWork) return 0;
  // b[i] of the steps above is o[i - 1].
  uint8_t* const o = reinterpret_cast<uint8_t*>(out);
  for (int i = 0; i < length; ++i) o[i] = static_cast<uint8_t>(~static_cast<uint8_t>(text[i]));
  for (int i = length; i < m; ++i) o[i] = 0xFF;
  if (length == 0) return static_cast<std::size_t>(m);

  int n = m;
  const int x = o[m - 1];
  if (x >= length) {
    o[m - 1] = static_cast<uint8_t>(x - length);
  } else if (x + 1 == length) {
    n = m - 1;
  } else {
    o[m - 1] = static_cast<uint8_t>(((x + 1 - length) % 256 + 256) % 256);
    int t = o[m - 1];
    int j = m - 1;
    while (j > 0) {
      if (o[j - 1] > 0) {
        --o[j - 1];
        break;
      }
      if (t < 0xFF) {
        o[j - 1] = 0xFF;
        --j;
        ++t;
        continue;
      }
      n = j - 1;
      break;
    }
    if (j == 0) n = 0;
  }
  return static_cast<std::size_t>(n);
}

std::string ReverseSortKey(std::string_view text, int max_length) {
  std::array<char, 255> out;
  const std::size_t n = ReverseSortKeyInto(text, max_length, out.data());
  return std::string(out.data(), n);
}

}  // namespace store
