/*
 * Interprets pictures one position at a time, with RuleFor as the single source for which
 * characters are editable, what they accept and how they force case. Typing and merging force
 * case, while the checks on finished text take characters as they stand. MergeIntoPicture and
 * StripPicture convert between bare characters and text laid out with literals. CheckMask adds a
 * second layer, judging which blanks are allowed without looking at whether the characters are
 * legal.
 */
#include "text/picture.h"

#include <array>

#include "text/entry_errors.h"
#include "text/intl_case.h"

namespace text {
namespace {

enum class CaseForce { kNone, kUpper, kLower };

enum class CharSet { kAny, kLetter, kDigit, kSignedDigit, kTrueFalse, kYesNo, kAmPm, kMeridiem };

struct PictureRule {
  CharSet set;
  CaseForce force;
};

// An empty result marks a literal. A new picture character added here becomes editable, forced and
// accepted everywhere at once, since the other functions all ask this one.
std::optional<PictureRule> RuleFor(std::uint8_t p) {
  switch (p) {
    case 'X': return PictureRule{CharSet::kAny, CaseForce::kNone};
    case '!': return PictureRule{CharSet::kAny, CaseForce::kUpper};
    case 'L': return PictureRule{CharSet::kAny, CaseForce::kLower};
    case 'a': return PictureRule{CharSet::kLetter, CaseForce::kNone};
    case 'A': return PictureRule{CharSet::kLetter, CaseForce::kUpper};
    case 'l': return PictureRule{CharSet::kLetter, CaseForce::kLower};
    case '9': return PictureRule{CharSet::kDigit, CaseForce::kNone};
    case '#': return PictureRule{CharSet::kSignedDigit, CaseForce::kNone};
    case 'B': return PictureRule{CharSet::kTrueFalse, CaseForce::kUpper};
    case 'Y': return PictureRule{CharSet::kYesNo, CaseForce::kUpper};
    case 'm': case 'M': case 'd': case 'D': case 'y':
    case 'h': case 'H': case 's': case 'S':
      return PictureRule{CharSet::kDigit, CaseForce::kNone};
    case 't': return PictureRule{CharSet::kAmPm, CaseForce::kNone};
    case 'e': return PictureRule{CharSet::kMeridiem, CaseForce::kNone};
    default:
      if (p >= '1' && p <= '8') return PictureRule{CharSet::kAny, CaseForce::kNone};
      return std::nullopt;
  }
}

// Bytes 155 to 159 lie between the two accented ranges and are refused. Blank counts as a letter,
// so padded text still passes a letter picture.
bool IsLetter(std::uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 154) ||
         (c >= 160 && c <= 167) || c == ' ' || c == ',' || c == '-' || c == '.';
}

bool IsDigitOrBlank(std::uint8_t c) { return (c >= '0' && c <= '9') || c == ' '; }

bool InSet(CharSet set, std::uint8_t c) {
  switch (set) {
    case CharSet::kAny: return true;
    case CharSet::kLetter: return IsLetter(c);
    case CharSet::kDigit: return IsDigitOrBlank(c);
    case CharSet::kSignedDigit: return IsDigitOrBlank(c) || c == '-' || c == '.';
    case CharSet::kTrueFalse: return c == 'T' || c == 'F';
    case CharSet::kYesNo: return c == 'Y' || c == 'N';
    case CharSet::kAmPm: return UpCaseIntl(c) == 'A' || UpCaseIntl(c) == 'P';
    case CharSet::kMeridiem: return UpCaseIntl(c) == 'M';
  }
  return false;
}

std::uint8_t At(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

// Both bounds are checked before any indexing, so callers may pass a position past the end and get
// false; the run search in CheckMask relies on this.
bool IsTested(std::string_view mask, std::string_view picture, std::size_t i) {
  if (i >= picture.size() || i >= mask.size()) return false;
  if (!IsEditablePictureChar(static_cast<std::uint8_t>(picture[i]))) return false;
  const char m = mask[i];
  return m == 'r' || m == 'p' || m == 'u';
}

}  // namespace

bool IsEditablePictureChar(std::uint8_t c) {
  // Built once, on the first call, and only read afterwards.
  static const std::array<bool, 256> editable = [] {
    std::array<bool, 256> table{};
    for (int p = 0; p < 256; ++p) table[static_cast<std::size_t>(p)] = RuleFor(static_cast<std::uint8_t>(p)).has_value();
    return table;
  }();
  return editable[c];
}

std::uint8_t ForcePictureCase(std::uint8_t p, std::uint8_t c) {
  const auto rule = RuleFor(p);
  if (!rule) return c;
  switch (rule->force) {
    case CaseForce::kUpper: return UpCaseIntl(c);
    case CaseForce::kLower: return LoCaseIntl(c);
    case CaseForce::kNone: break;
  }
  return c;
}

bool PictureAccepts(std::uint8_t p, std::uint8_t c) {
  const auto rule = RuleFor(p);
  return rule && InSet(rule->set, c);
}

std::optional<std::uint8_t> TypeIntoPosition(std::uint8_t p, std::uint8_t c) {
  // Forcing must come before the test: 't' typed at a B position becomes 'T' and is taken, while
  // testing the raw 't' would refuse it.
  const std::uint8_t forced = ForcePictureCase(p, c);
  if (!PictureAccepts(p, forced)) return std::nullopt;
  return forced;
}

bool HasNumericMarks(std::string_view picture) {
  return picture.find_first_of(".$,") != std::string_view::npos;
}

bool PictureHasNoLiterals(std::string_view picture) {
  for (char p : picture) {
    if (!IsEditablePictureChar(static_cast<std::uint8_t>(p))) return false;
  }
  return true;
}

std::string MergeIntoPicture(std::string_view picture, std::string_view text) {
  std::string out(picture);
  std::size_t next = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto p = static_cast<std::uint8_t>(picture[i]);
    if (!IsEditablePictureChar(p)) continue;
    if (next < text.size()) {
      // next moves only at editable positions, so literals use up no input: "s4v1a2" in "A9A-9A9"
      // gives "S4V-1A2".
      out[i] = static_cast<char>(ForcePictureCase(p, static_cast<std::uint8_t>(text[next++])));
    } else {
      out[i] = ' ';
    }
  }
  return out;
}

std::string StripPicture(std::string_view picture, std::string_view text) {
  // Equal length is the only sign that text carries the literals; any other length is taken as
  // already stripped.
  if (text.size() != picture.size()) return std::string(text);
  std::string out;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (IsEditablePictureChar(static_cast<std::uint8_t>(picture[i]))) out += text[i];
  }
  return out;
}

std::string TrimPictureTail(std::string_view text) {
  const std::size_t last = text.find_last_not_of(" -");
  return std::string(last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1));
}

std::optional<std::size_t> FirstEditablePosition(std::string_view picture) {
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (IsEditablePictureChar(static_cast<std::uint8_t>(picture[i]))) return i;
  }
  return std::nullopt;
}

bool PictureTextIsBlank(std::string_view picture, std::string_view text) {
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (IsEditablePictureChar(static_cast<std::uint8_t>(picture[i])) && At(text, i) != ' ') {
      return false;
    }
  }
  return true;
}

void TrimIfNoLiterals(std::string_view picture, std::string& text) {
  if (!PictureHasNoLiterals(picture)) return;
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  // The tail goes first so that the index in first stays valid: "  ab  " becomes "  ab", then
  // "ab".
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

std::optional<std::size_t> FirstIllegalPosition(std::string_view picture, std::string_view text) {
  for (std::size_t i = 0; i < picture.size(); ++i) {
    const auto p = static_cast<std::uint8_t>(picture[i]);
    // Blanks are tested too, so a text too short for a B or Y position is reported there, as those
    // sets hold no blank.
    if (IsEditablePictureChar(p) && !PictureAccepts(p, At(text, i))) return i;
  }
  return std::nullopt;
}

bool CheckMask(std::string_view mask, std::string_view picture, std::string_view text,
               std::uint8_t& code, std::string& message) {
  // Gathered over the whole picture before any check, because a blank "u" may come before the
  // filled position that makes it an error. Filled "r" and "p" positions count as well.
  bool any_filled = false;
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (IsTested(mask, picture, i) && At(text, i) != ' ') any_filled = true;
  }
  for (std::size_t i = 0; i < picture.size(); ++i) {
    if (!IsTested(mask, picture, i)) continue;
    const bool blank = At(text, i) == ' ';
    switch (mask[i]) {
      case 'r':
        if (blank) {
          code = kErrorBlank;
          message = kMsgBlank;
          return false;
        }
        break;
      case 'p': {
        // A blank "p" is no failure by itself; if its run is partly filled, a filled "p" in that
        // run reports it.
        if (blank) break;
        // Widens from i to the whole run of tested positions, whatever their mask letters; a
        // literal or untested position ends it. With mask "ppp-uuu-uuuu" and text "55 -123-4567",
        // i = 0 gives lo = 0 and hi = 2, and the blank at 2 fails with code 8.
        std::size_t lo = i;
        while (lo > 0 && IsTested(mask, picture, lo - 1)) --lo;
        std::size_t hi = i;
        while (IsTested(mask, picture, hi + 1)) ++hi;
        for (std::size_t j = lo; j <= hi; ++j) {
          if (At(text, j) == ' ') {
            code = kErrorPartial;
            message = kMsgPartial;
            return false;
          }
        }
        break;
      }
      default:  // 'u'
        // "555-   -    " under the same mask passes its "p" run but fails here at position 4,
        // since the area code set any_filled.
        if (blank && any_filled) {
          code = kErrorPartial;
          message = kMsgPartial;
          return false;
        }
        break;
    }
  }
  return true;
}

}  // namespace text
