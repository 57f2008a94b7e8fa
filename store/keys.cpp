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

std::string ReverseSortKey(std::string_view text, int max_length) {
  constexpr int kWork = 255;
  const int m = max_length;
  const int length = static_cast<int>(text.size());
  if (m < length || m < 0 || m > kWork) return std::string();
  if (length == 0) return std::string(static_cast<size_t>(m), '\xFF');

  std::array<uint8_t, kWork + 1> b{};  // b[0] unused
  for (int i = 1; i <= length; ++i) b[i] = static_cast<uint8_t>(~static_cast<uint8_t>(text[i - 1]));
  for (int i = length + 1; i <= m; ++i) b[i] = 0xFF;

  int n = m;
  const int x = b[m];
  if (x >= length) {
    b[m] = static_cast<uint8_t>(x - length);
  } else if (x + 1 == length) {
    n = m - 1;
  } else {
    b[m] = static_cast<uint8_t>(((x + 1 - length) % 256 + 256) % 256);
    int t = b[m];
    int j = m - 1;
    while (j > 0) {
      if (b[j] > 0) {
        --b[j];
        break;
      }
      if (t < 0xFF) {
        b[j] = 0xFF;
        --j;
        ++t;
        continue;
      }
      n = j - 1;
      break;
    }
    if (j == 0) n = 0;
  }
  return std::string(reinterpret_cast<const char*>(&b[1]), static_cast<size_t>(n));
}

}  // namespace store
