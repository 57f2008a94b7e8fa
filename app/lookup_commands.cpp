// F4 Search, F5 next key order, F9 Status and F6 Filter, with the matching of
// participants against an example and the Browser filter.
#include "app/lookup_commands.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "app/app_state.h"
#include "app/dialogue.h"
#include "app/example_search.h"
#include "app/participant_form.h"
#include "app/retry_protocol.h"
#include "app/screen_layout.h"
#include "browser/browser_settings.h"
#include "participant/participant.h"
#include "participant/participant_store.h"
#include "store/errors.h"
#include "text/intl_case.h"
#include "text/text_fit.h"

namespace app {
namespace {

constexpr std::string_view kNoMatch = "No matching record found";

// The example matches, and while filtering the participant also passes the filter:
// the search must not land on a participant the list does not show.
bool Wanted(const participant::ParticipantRecord& example, const participant::ParticipantRecord& record) {
  if (!MatchesSearchForm(example, record)) return false;
  return !browser::BrowserFiltering() || PassesFilter(State().filter_record, record);
}

void MakeCurrent(RecordRef ref, const participant::ParticipantRecord& record) {
  AppState& state = State();
  state.current_ref = ref;
  state.current_key = participant::StoredParticipantKey(record, state.key_number);
}

// A count through the retry protocol; 0 when it fails. False when the operator gave up.
bool Count(const std::function<std::int32_t()>& call, std::int32_t& count) {
  if (!Retrying([&] { count = call(); })) return false;
  if (!IsamSuccess) count = 0;
  return true;
}

}  // namespace

void SearchParticipant(Fileblock* fileblock) {
  AppState& state = State();
  ShowHeaderLine(" Search Key ");
  participant::ParticipantRecord example;
  participant::ParticipantRecord found;
  ClearExample(example);
  if (!EditParticipant(example, false, "Search", 0)) return;
  if (NothingEntered(example)) return;
  ShowMessageLine("Searching... ");

  // Only participants of the example's class can match: start at the first of them
  // (at the first entry of all when the class is "any", whose name is empty).
  RecordRef ref = 0;
  std::string key;
  if (!Retrying([&] {
        key = std::string(participant::ClassName(example.Class()));
        IndexSearch(fileblock, participant::kKeyClass, ref, key);
      })) {
    return;
  }
  if (!IsamSuccess) {
    if (IsamError == store::kErrNoKeyAbove) {
      ShowNotice(kNoMatch, true, true);
    } else {
      ShowIsamError(IsamError);
    }
    return;
  }
  if (!Retrying([&] { RecordRead(fileblock, ref, found.Bytes()); })) return;
  if (!IsamSuccess) {
    ShowIsamError(IsamError);
    return;
  }
  MakeCurrent(ref, found);
  if (Wanted(example, found)) return;

  {
    // The browsed index on the first candidate; whether that works does not matter.
    RecordRef at = state.current_ref;
    std::string at_key = state.current_key;
    IndexFindEntry(fileblock, state.key_number, at, at_key, 0);
  }
  // The participant a walk once round the Class index would come to first, found from
  // the narrowest index range the example and the filter allow (example_search.h).
  const SearchResult result =
      FindFirstMatch(fileblock, example, browser::BrowserFiltering() ? &state.filter_record : nullptr);
  switch (result.outcome) {
    case SearchResult::Outcome::kFound: MakeCurrent(result.ref, result.record); break;
    case SearchResult::Outcome::kNotFound: ShowNotice(kNoMatch, true, true); break;
    case SearchResult::Outcome::kStopped: break;  // a failure or a lock given up: no message
  }
}

void NextKeyOrder() {
  AppState& state = State();
  state.key_number = static_cast<std::uint16_t>(
      state.key_number >= 1 && state.key_number < participant::kParticipantKeyCount ? state.key_number + 1 : 1);
  state.current_key = participant::StoredParticipantKey(state.current_record, state.key_number);
}

void ShowStatus(Fileblock* fileblock) {
  ShowHeaderLine(" Status ");
  std::int32_t records = 0;
  std::int32_t deleted = 0;
  std::int32_t entries = 0;
  if (!Count([&] { return RecordCount(fileblock); }, records)) return;
  if (!Count([&] { return DeletedRecordCount(fileblock); }, deleted)) return;
  if (!Count([&] { return KeyCount(fileblock, participant::kKeyLastName); }, entries)) return;
  ShowNotice(StatusText({entries, records, deleted, State().save_mode_flag,
                          static_cast<std::uint16_t>(Station)}),
             true, false);
}

std::string StatusText(const StatusCounts& counts) {
  struct Labels {
    std::string_view records, sections, deleted, mode, station, separator;
  };
  // The full words as long as the notice fits the line; then without the blanks; then
  // the words shortened. Numbers are never cut.
  constexpr std::array<Labels, 3> kForms = {{
      {"Records:", "Sections:", "Deleted:", "Mode:", "Station:", ", "},
      {"Records:", "Sections:", "Deleted:", "Mode:", "Station:", ","},
      {"Rec:", "Sec:", "Del:", "Mode:", "Stn:", ","},
  }};
  std::string text;
  for (const Labels& l : kForms) {
    text = std::string(l.records) + text::NumberText(counts.entries) + std::string(l.separator) +
           std::string(l.sections) + text::NumberText(counts.records) + std::string(l.separator) +
           std::string(l.deleted) + text::NumberText(counts.deleted) + std::string(l.separator) +
           std::string(l.mode) + (counts.save_mode ? "Save" : "Normal") + std::string(l.separator) +
           std::string(l.station) + text::NumberText(counts.station);
    if (NoticeFits(text)) break;
  }
  return text;
}

void FilterCommand() {
  if (browser::BrowserFiltering()) {
    if (AskYesNo("Browser filtering enabled, do you wish to disable?", 'N')) SetFiltering(false);
    return;
  }
  participant::ParticipantRecord pattern;
  ClearExample(pattern);
  const bool done = EditParticipant(pattern, false, "Filtering Info", 0);
  ShowMessageLine("");
  if (!done || NothingEntered(pattern)) return;
  if (!AskYesNo("Enable filtering with this information?", 'Y')) return;
  State().filter_record = pattern;
  SetFiltering(true);
}

// ---- Matching ----

namespace {

// The fields both the search and the filter compare.
bool SearchFieldsMatch(const participant::ParticipantRecord& example, const participant::ParticipantRecord& record) {
  return StartsWithIgnoringCase(example.LastName(), record.LastName()) &&
         StartsWithIgnoringCase(example.FirstName(), record.FirstName()) &&
         StartsWithIgnoringCase(example.Address(), record.Address()) &&
         StartsWithIgnoringCase(example.City(), record.City()) &&
         StartsWithIgnoringCase(example.Province(), record.Province()) &&
         StartsWithIgnoringCase(example.PostalCode(), record.PostalCode()) &&
         StartsWithIgnoringCase(example.Telephone(), record.Telephone()) &&
         StartsWithIgnoringCase(participant::CategoryName(example.Category()),
                                participant::CategoryName(record.Category())) &&
         StartsWithIgnoringCase(participant::ClassName(example.Class()), participant::ClassName(record.Class())) &&
         StartsWithIgnoringCase(example.Company(), record.Company());
}

}  // namespace

void ClearExample(participant::ParticipantRecord& example) {
  participant::ClearParticipant(example);
  example.SetCategory(kAnyChoice);
  example.SetClass(kAnyChoice);
}

bool NothingEntered(const participant::ParticipantRecord& example) {
  for (const std::string& text : {example.LastName(), example.FirstName(), example.Address(), example.City(),
                                  example.Province(), example.PostalCode(), example.Telephone(),
                                  example.HomeClub(), example.Company()}) {
    if (text.find_first_not_of(' ') != std::string::npos) return false;
  }
  return example.Category() == kAnyChoice && example.Class() == kAnyChoice;
}

bool StartsWithIgnoringCase(std::string_view pattern, std::string_view text) {
  if (pattern.empty()) return true;
  if (pattern.size() > text.size()) return false;
  return text::StUpCaseIntl(text.substr(0, pattern.size())) == text::StUpCaseIntl(pattern);
}

bool MatchesSearchForm(const participant::ParticipantRecord& example, const participant::ParticipantRecord& record) {
  return record.Status() == 0 && SearchFieldsMatch(example, record);
}

bool PassesFilter(const participant::ParticipantRecord& filter, const participant::ParticipantRecord& record) {
  return SearchFieldsMatch(filter, record) && StartsWithIgnoringCase(filter.HomeClub(), record.HomeClub());
}

// ---- The Browser filter ----

bool FilterAccepts(Fileblock* fileblock, int /*key_number*/, RecordRef ref, const std::string& /*key*/) {
  participant::ParticipantRecord record;
  RecordRead(fileblock, ref, record.Bytes());
  return IsamSuccess && PassesFilter(State().filter_record, record);
}

void SetFiltering(bool on) {
  browser::BrowserSettings& settings = browser::Settings();
  if (on) {
    browser::SetBrowserFilter(FilterAccepts);
    settings.scroll_bar_on = false;
    settings.keep_range_ends = false;
  } else {
    browser::ClearBrowserFilter();
    settings.scroll_bar_on = true;
    settings.keep_range_ends = !NetworkInUse();
  }
}

}  // namespace app
