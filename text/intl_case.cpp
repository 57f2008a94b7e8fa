#include "text/intl_case.h"

#include <array>

namespace text {
namespace {

struct CasePair {
  std::uint8_t from;
  std::uint8_t to;
};

// Accented small letters and what they become in upper case. Where code page 437
// has no accented capital the plain letter is taken.
constexpr CasePair kUpper[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x83, 0x41}, {0x84, 0x8E}, {0x85, 0x41}, {0x86, 0x8F},
    {0x87, 0x80}, {0x88, 0x45}, {0x89, 0x45}, {0x8A, 0x45}, {0x8B, 0x49}, {0x8C, 0x49},
    {0x8D, 0x49}, {0x91, 0x92}, {0x93, 0x4F}, {0x94, 0x99}, {0x95, 0x4F}, {0x96, 0x55},
    {0x97, 0x55}, {0x98, 0x59}, {0xA0, 0x41}, {0xA1, 0x49}, {0xA2, 0x4F}, {0xA3, 0x55},
    {0xA4, 0xA5}, {0xA6, 0x41}, {0xA7, 0x4F},
};

// The accented capitals that exist, back to their small letters.
constexpr CasePair kLower[] = {
    {0x80, 0x87}, {0x8E, 0x84}, {0x8F, 0x86}, {0x90, 0x82},
    {0x92, 0x91}, {0x99, 0x94}, {0x9A, 0x81}, {0xA5, 0xA4},
};

using CaseTable = std::array<std::uint8_t, 256>;

template <std::size_t N>
constexpr CaseTable BuildTable(const CasePair (&pairs)[N], std::uint8_t first, std::uint8_t last,
                               int shift) {
  CaseTable table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<std::uint8_t>(c);
  for (int c = first; c <= last; ++c) table[c] = static_cast<std::uint8_t>(c + shift);
  for (const CasePair& p : pairs) table[p.from] = p.to;
  return table;
}

constexpr CaseTable kUpTable = BuildTable(kUpper, 'a', 'z', 'A' - 'a');
constexpr CaseTable kLoTable = BuildTable(kLower, 'A', 'Z', 'a' - 'A');

}  // namespace

std::uint8_t UpCaseIntl(std::uint8_t c) { return kUpTable[c]; }

std::uint8_t LoCaseIntl(std::uint8_t c) { return kLoTable[c]; }

std::string StUpCaseIntl(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(UpCaseIntl(static_cast<std::uint8_t>(c)));
  return out;
}

}  // namespace text
