/*
 * Makes invented participants in two forms: as somebody might type them and as an export should
 * give them back after import. Each depends on its index and seed alone, so any stretch of a file
 * can be made again without the rows before it. One generator serves all the columns of a
 * participant in a fixed order; an added, dropped or moved draw changes the values after it.
 * SampleParticipantFile writes the typed forms under a header as input for an import.
 */
#include "tool/sample_participants.h"

#include <array>
#include <sstream>
#include <string_view>

#include "tool/csv.h"
#include "tool/participant_row.h"

namespace tool {
namespace {

// A small deterministic generator per participant (splitmix64).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    // Unsigned arithmetic wraps around by definition, so the sequence is the same on every
    // platform.
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // n must not be 0. The remainder favours small values slightly, which does not matter for
  // samples.
  std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Next() % n); }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) { return items[Below(N)]; }

 private:
  std::uint64_t state_;
};

// An entry as stored (exported) beside the way it is typed.
struct Entry {
  std::string stored;
  std::string typed;
};

struct Spelling {
  std::string_view stored;
  std::string_view typed;
  // Lets a table row chosen by Pick be stored as an Entry without a cast.
  operator Entry() const { return {std::string(stored), std::string(typed)}; }
};

constexpr std::array<std::string_view, 20> kSyllables = {
    "BA", "KO", "RI", "TE", "MU", "SA", "LO", "NI", "DE", "VA",
    "GU", "PE", "TO", "MI", "RA", "CE", "JO", "LU", "FE", "HA"};

// The typed forms vary in case, accents and outer blanks. É, Ü, Ñ and Ç keep their marks as
// capitals, but è becomes a plain E: Hélène is stored as HÉLENE. Code page 437 has the former
// capitals and no È.
constexpr std::array<Spelling, 12> kFirstNames = {{
    {"JOHN", "John"}, {"MARIE", "marie"}, {"ANDRÉ", "André"}, {"CHLOÉ", "Chloé"},
    {"JOSÉ", "josé"}, {"PETER", "PETER"}, {"ANNE-SOPHIE", "Anne-Sophie"},
    {"MÜLLER", "Müller"}, {"NUÑEZ", "Nuñez"}, {"FRANÇOIS", "François"},
    {"HÉLENE", "Hélène"}, {"MARY JANE", " Mary Jane "}}};

constexpr std::array<Spelling, 8> kCities = {{
    {"REGINA", "Regina"}, {"QUÉBEC", "Québec"}, {"TROIS-RIVIERES", "Trois-Rivières"},
    {"MONTRÉAL", "montréal"}, {"ST. CATHARINES", "St. Catharines"}, {"TORONTO", "TORONTO"},
    {"SASKATOON", "saskatoon"}, {"", ""}}};

constexpr std::array<Spelling, 5> kProvinces = {
    {{"SK", "Sk"}, {"QC", "qc"}, {"ON", "ON"}, {"B.C.", "b.c."}, {"", ""}}};

constexpr std::array<Spelling, 6> kClubs = {{
    {"PRAIRIE BOWMEN", "Prairie Bowmen"}, {"ARCHERS DE L EST", "Archers de l Est"},
    {"NORTHERN ARROWS", "northern arrows"}, {"CLUB DE TIR A L ARC", "Club de tir à l arc"},
    {"FLECHE D OR", "Flèche d Or"}, {"", ""}}};

constexpr std::array<Spelling, 4> kCompanies = {{
    {"ACME ARCHERY SUPPLY", "Acme Archery Supply"}, {"BOW AND QUIVER, LTD.", "Bow and Quiver, Ltd."},
    {"ÉQUIPEMENTS GAGNON", "Équipements Gagnon"}, {"NORTH-WEST TARGETS", "north-west targets"}}};

constexpr std::array<Spelling, 4> kCategories = {
    {{"CADET", "cadet"}, {"JUNIOR", "Junior"}, {"LADIES", "LADIES"}, {"MEN", "men"}}};
constexpr std::array<Spelling, 4> kClasses = {
    {{"BAREBOW", "Barebow"}, {"LIMITED", "limited"}, {"BOWHUNTER", "BowHunter"}, {"UNLIMITED", "UNLIMITED"}}};

// The comma and the quotation marks make the CSV writer and reader deal with quoted fields.
constexpr std::array<Spelling, 6> kStreets = {{
    {"MAIN STREET", "Main Street"}, {"RUE ST-JEAN, APP. 4", "rue St-Jean, app. 4"},
    {"5TH AVENUE N.", "5th Avenue N."}, {"\"THE PINES\" ROAD", "\"The Pines\" Road"},
    {"COTE DES NEIGES", "côte des Neiges"}, {"ALBERT ST.", "Albert St."}}};

std::string Digits(Random& random, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += static_cast<char>('0' + random.Below(10));
  return out;
}

// Writes the index in base 20 with a syllable for each digit, lowest first: 0 gives BABABABA and
// 21 gives KOKOBABA. Index 160000 has four zero digits and 1 left over, so it becomes BABABABABA.
// Names repeat from index 3,360,000 on, when the fifth syllable starts again.
Entry LastName(std::uint32_t index) {
  std::string stored;
  for (int k = 0; k < 4; ++k) {
    stored += kSyllables[index % kSyllables.size()];
    index /= static_cast<std::uint32_t>(kSyllables.size());
  }
  // Beyond the 160,000 names of four syllables, a fifth one tells them apart.
  if (index > 0) stored += kSyllables[(index - 1) % kSyllables.size()];
  std::string typed = stored.substr(0, 1);
  // Plain arithmetic is enough because the syllables hold only the letters A to Z.
  for (std::size_t i = 1; i < stored.size(); ++i) typed += static_cast<char>(stored[i] - 'A' + 'a');
  return {stored, typed};
}

Entry PostalCode(Random& random) {
  // Each letter is drawn in a statement of its own, which fixes the order of the draws and with it
  // the result.
  const char l1 = static_cast<char>('A' + random.Below(26));
  const char l2 = static_cast<char>('A' + random.Below(26));
  const char l3 = static_cast<char>('A' + random.Below(26));
  const std::string d = Digits(random, 3);
  const std::string stored = std::string{l1, d[0], l2, '-', d[1], l3, d[2]};
  // One code in five is typed in small letters with a blank, one without a separator and one left
  // empty; the others are typed as stored.
  switch (random.Below(5)) {
    case 0: return {stored, std::string{static_cast<char>(l1 + 32), d[0], static_cast<char>(l2 + 32), ' ',
                                        d[1], static_cast<char>(l3 + 32), d[2]}};
    case 1: return {stored, std::string{l1, d[0], l2, d[1], l3, d[2]}};
    case 2: return {"", ""};
    default: return {stored, stored};
  }
}

Entry Telephone(Random& random) {
  const std::string area = Digits(random, 3), exchange = Digits(random, 3), line = Digits(random, 4);
  const std::string stored = area + "-" + exchange + "-" + line;
  switch (random.Below(6)) {
    case 0: return {stored, area + exchange + line};
    case 1: return {stored, area + " " + exchange + " " + line};
    // Without an area code three blanks hold its place, so the stored number keeps its width of
    // 12.
    case 2: return {"   -" + exchange + "-" + line, exchange + "-" + line};
    case 3: return {"", ""};
    default: return {stored, stored};
  }
}

}  // namespace

const std::vector<std::string>& ParticipantColumns() {
  // Built on the first call and kept, so the reference stays valid for callers.
  static const std::vector<std::string> columns(ColumnNames().begin(), ColumnNames().end());
  return columns;
}

SampleParticipant MakeSampleParticipant(std::uint32_t index, std::uint32_t seed) {
  // The seed fills the upper 32 bits and the index the lower, so no two pairs start from the same
  // state.
  Random random((static_cast<std::uint64_t>(seed) << 32) | index);
  // Entries are added in the order of the columns; nothing else ties a value to its column.
  std::vector<Entry> e;
  e.push_back(LastName(index));
  e.push_back(random.Pick(kFirstNames));
  {
    const std::string number = std::to_string(1 + random.Below(9999));
    const Spelling& street = random.Pick(kStreets);
    e.push_back({number + " " + std::string(street.stored), number + " " + std::string(street.typed)});
  }
  e.push_back(random.Pick(kCities));
  e.push_back(random.Pick(kProvinces));
  e.push_back(PostalCode(random));
  e.push_back(Telephone(random));
  e.push_back(random.Pick(kClubs));
  e.push_back(random.Pick(kCategories));
  e.push_back(random.Pick(kClasses));
  const bool sponsored = random.Below(3) == 0;
  // An empty field stands for N, so half of those without a sponsor are typed as nothing.
  e.push_back(sponsored ? Entry{"Y", random.Below(2) ? "y" : "Y"} : Entry{"N", random.Below(2) ? "n" : ""});
  e.push_back(sponsored ? random.Pick(kCompanies) : Entry{"", ""});
  int total = 0;
  for (int k = 0; k < 4; ++k) {
    // One score in eight is left empty when typed and comes back as 0, adding nothing to the
    // total.
    if (random.Below(8) == 0) {
      e.push_back({"0", ""});  // not shot yet
      continue;
    }
    const int score = static_cast<int>(random.Below(501));
    total += score;
    e.push_back({std::to_string(score), std::to_string(score)});
  }
  SampleParticipant p;
  for (const auto& entry : e) {
    p.typed.push_back(entry.typed);
    p.exported.push_back(entry.stored);
  }
  // Only the exported form has a total, so it is one field longer than the typed one.
  p.exported.push_back(std::to_string(total));
  return p;
}

std::string SampleParticipantFile(std::uint32_t first, std::uint32_t count, std::uint32_t seed) {
  std::ostringstream out;
  std::vector<std::string> header = ParticipantColumns();
  header.pop_back();  // total: not an input
  WriteCsvRecord(out, header);
  // first + count must fit in 32 bits, or the bound wraps around and rows are missing.
  for (std::uint32_t i = first; i < first + count; ++i) WriteCsvRecord(out, MakeSampleParticipant(i, seed).typed);
  return out.str();
}

}  // namespace tool
