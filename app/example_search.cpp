// The search by example: the walk of the Class index and the same answer from index
// ranges.
#include "app/example_search.h"

#include <algorithm>
#include <array>
#include <optional>

#include "app/lookup_commands.h"
#include "app/retry_protocol.h"
#include "store/errors.h"
#include "text/intl_case.h"

namespace app {
namespace {

bool Wanted(const participant::ParticipantRecord& example, const participant::ParticipantRecord* filter,
            const participant::ParticipantRecord& record) {
  return MatchesSearchForm(example, record) && (filter == nullptr || PassesFilter(*filter, record));
}

SearchResult Stopped() { return {SearchResult::Outcome::kStopped, 0, {}}; }
SearchResult Found(RecordRef ref, const participant::ParticipantRecord& record) {
  return {SearchResult::Outcome::kFound, ref, record};
}

// The entries of one index whose keys begin with a pattern in either case, found by
// stepping through each run of them and leaping over what lies between (to the next
// spelling of the pattern after the key met). The keys of the Last Name, City, Class
// and Home Club indexes begin with their field as the record holds it (the last name
// without trailing blanks, then blanks), so these entries hold every participant whose
// field begins with the pattern, and a few more (a record whose field is shorter than a
// pattern ending in blanks) that the record itself then turns down.
struct RangeScan {
  int key_number = 0;
  std::string pattern;
  std::optional<std::string> seek;  // where the next step looks; none: the next entry
  bool done = false;
  RecordRef ref = 0;
  std::string key;
  std::vector<RecordRef> refs;  // the entries met in the range so far

  RangeScan(int number, std::string_view p) : key_number(number), pattern(p), seek(NextSpelling(p, "")) {}

  // One store call further; false when the store failed or the operator gave up.
  bool Step(Fileblock* fileblock) {
    if (!Retrying([&] {
          if (seek) {
            key = *seek;
            ref = 0;
            IndexSearch(fileblock, key_number, ref, key);
          } else {
            IndexNext(fileblock, key_number, ref, key);
          }
        })) {
      return false;
    }
    if (!IsamSuccess) {
      done = true;  // the end of the index
      return IsamErrorKind() == store::ErrorKind::kExpected;
    }
    if (StartsWithIgnoringCase(pattern, key)) {
      refs.push_back(ref);
      seek.reset();
      return true;
    }
    seek = NextSpelling(pattern, key);
    done = !seek;
    return true;
  }
};

const std::string& Longer(const std::string& a, const std::string& b) { return b.size() > a.size() ? b : a; }

// The ranges that hold every participant that can match: one for each indexed field
// that is constrained. A participant that matches has the example's class, and its
// key in every index begins with the pattern of that index's field.
std::vector<RangeScan> Ranges(const participant::ParticipantRecord& example,
                              const participant::ParticipantRecord* filter) {
  std::vector<RangeScan> scans;
  const std::string_view bow_class = participant::ClassName(example.Class());
  if (!bow_class.empty()) scans.emplace_back(participant::kKeyClass, bow_class);  // not "any"

  const participant::ParticipantRecord none;
  const participant::ParticipantRecord& f = filter != nullptr ? *filter : none;
  const std::array<std::pair<int, std::string>, 3> patterns = {{
      {participant::kKeyLastName, Longer(example.LastName(), f.LastName())},
      {participant::kKeyCity, Longer(example.City(), f.City())},
      {participant::kKeyHomeClub, f.HomeClub()},  // the search itself does not compare the club
  }};
  for (const auto& [key_number, pattern] : patterns) {
    if (!pattern.empty()) scans.emplace_back(key_number, pattern);
  }
  return scans;
}

// For each upper-case form, the bytes that have it (UpCaseIntl(b) == the form), in
// ascending order.
const std::array<std::string, 256>& SpellingsOf() {
  static const std::array<std::string, 256> table = [] {
    std::array<std::string, 256> t;
    for (int b = 0; b < 256; ++b) t[text::UpCaseIntl(static_cast<std::uint8_t>(b))] += static_cast<char>(b);
    return t;
  }();
  return table;
}

const std::string& Options(char c) { return SpellingsOf()[text::UpCaseIntl(static_cast<std::uint8_t>(c))]; }

std::uint8_t Byte(char c) { return static_cast<std::uint8_t>(c); }

// The smallest spelling of the byte after c (unsigned), or nothing.
std::optional<char> After(const std::string& options, char c) {
  for (const char o : options) {
    if (Byte(o) > Byte(c)) return o;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> NextSpelling(std::string_view pattern, std::string_view key) {
  const std::size_t n = pattern.size();
  // The key's first i bytes are a spelling of the pattern's first i: the answer keeps
  // as long a part of the key as it can.
  std::size_t i = 0;
  while (i < n && i < key.size() && Options(pattern[i]).find(key[i]) != std::string::npos) ++i;
  std::string spelling;
  if (i == key.size() && i < n) {
    spelling = std::string(key);  // the key is shorter: anything that goes on is after it
  } else {
    // At i the key's byte is no spelling (or the whole pattern is matched): the next
    // greater spelling at i, or at a place before it.
    std::optional<char> next;
    std::size_t at = i == n ? n : i + 1;
    while (at > 0 && !(next = After(Options(pattern[at - 1]), key[at - 1]))) --at;
    if (!next) return std::nullopt;
    spelling = std::string(key.substr(0, at - 1)) + *next;
  }
  for (std::size_t j = spelling.size(); j < n; ++j) spelling += Options(pattern[j]).front();
  return spelling;
}

SearchResult FindFirstMatch(Fileblock* fileblock, const participant::ParticipantRecord& example,
                            const participant::ParticipantRecord* filter) {
  std::vector<RangeScan> scans = Ranges(example, filter);
  if (scans.empty()) return FindByWalk(fileblock, example, filter);  // no index narrows it
  // Side by side, so that the narrowest range decides what is read and the others are
  // stepped no further than it is long.
  const RangeScan* narrowest = nullptr;
  while (narrowest == nullptr) {
    for (RangeScan& scan : scans) {
      if (!scan.done && !scan.Step(fileblock)) return Stopped();
      if (scan.done) {
        narrowest = &scan;
        break;
      }
    }
  }
  std::vector<RecordRef> refs = narrowest->refs;
  std::sort(refs.begin(), refs.end());
  refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
  // The walk meets the matches in Class key order, equal keys by RecordRef. With a
  // class chosen every match has its key, so the first match by RecordRef is the
  // walk's; with "any" the match of the smallest key, then RecordRef.
  const bool one_class = !participant::ClassName(example.Class()).empty();
  SearchResult best;
  std::string best_key;
  participant::ParticipantRecord record;
  for (const RecordRef ref : refs) {
    if (!Retrying([&] { RecordRead(fileblock, ref, record.Bytes()); }) || !IsamSuccess) return Stopped();
    if (!Wanted(example, filter, record)) continue;
    if (one_class) return Found(ref, record);
    std::string key = participant::ParticipantKey(record, participant::kKeyClass);
    if (best.outcome != SearchResult::Outcome::kFound || key < best_key) {
      best = Found(ref, record);
      best_key = std::move(key);
    }
  }
  return best;
}

SearchResult FindByWalk(Fileblock* fileblock, const participant::ParticipantRecord& example,
                        const participant::ParticipantRecord* filter) {
  RecordRef ref = 0;
  std::string key;
  if (!Retrying([&] {
        key = std::string(participant::ClassName(example.Class()));
        IndexSearch(fileblock, participant::kKeyClass, ref, key);
      })) {
    return Stopped();
  }
  if (!IsamSuccess) return IsamError == store::kErrNoKeyAbove ? SearchResult{} : Stopped();
  participant::ParticipantRecord record;
  if (!Retrying([&] { RecordRead(fileblock, ref, record.Bytes()); }) || !IsamSuccess) return Stopped();
  const RecordRef first = ref;
  while (!Wanted(example, filter, record)) {
    NextRecordInOrder(fileblock, participant::kKeyClass, ref, key, record);
    if (!IsamSuccess) return Stopped();
    if (ref == first) return {};  // once round
  }
  return Found(ref, record);
}

}  // namespace app
