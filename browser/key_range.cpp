/*
 * Tests keys against a range and finds the range's end entries with two index steps, one upwards
 * from the low bound and one backwards from the padded high bound, checking each key found against
 * both bounds.
 */
#include "browser/key_range.h"

#include "browser/browser_settings.h"
#include "browser/index_steps.h"

namespace browser {

bool InKeyRange(std::string_view key, std::string_view low, std::string_view high) {
  // string_view compares as unsigned bytes, a proper beginning first.
  return key.substr(0, low.size()) >= low && key.substr(0, high.size()) <= high;
}

std::string PadToTop(std::string_view key) {
  std::string padded(key.substr(0, kMaxKeyLength));
  padded.resize(kMaxKeyLength, '\xFF');
  return padded;
}

int FindRangeEnds(Fileblock* fb, int key_number, std::string& low, std::string& high,
                  RecordRef& first, RecordRef& last) {
  // The steps overwrite low and high with the keys they find, so the range tests need their own
  // copies of the bounds.
  const std::string low_bound = low;
  const std::string high_bound = high;
  store::ErrorKind kind = SearchStep(fb, key_number, first, low).kind();
  if (kind > store::ErrorKind::kExpected) return 2;
  if (kind == store::ErrorKind::kExpected || !InKeyRange(low, low_bound, high_bound)) return 1;
  high = PadToTop(high_bound);
  last = kTopRef;
  kind = FindEntryStep(fb, key_number, last, high, -1).kind();
  if (kind > store::ErrorKind::kExpected) return 2;
  if (kind == store::ErrorKind::kExpected || !InKeyRange(high, low_bound, high_bound)) return 1;
  return 0;
}

}  // namespace browser
