// The four main-menu commands that leave the fileblock as it is: F4 finds a participant
// by example, F5 switches the list to the next of the five orders, F9 shows the counts
// and modes, F6 switches the Browser filter on or off.
//
// Search and Filter run the participant form (participant_form.h; DefineParticipantForm
// must have run) with its checks off, so that it takes patterns: an empty field matches
// everything, a filled one every field that begins with it in either case
// (MatchesSearchForm, PassesFilter, below). Store calls go through the retry protocol; giving up at a lock
// question ends the command. Everything is shown on the current console; the command
// loop then calls Browse again, which finds its place from AppState::current_ref and
// current_key.
//
// The fileblock must be the open participant fileblock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "participant/participant.h"
#include "store/isam.h"

namespace app {

// F4. Finds the first live participant, in the Class index from the first entry of the
// example's class (of the index, for "any") once round, that matches the example (and, while filtering, passes
// the filter), reading only the narrowest index range the example allows
// (example_search.h). Found: current_ref and current_key (in index key_number, as the
// index holds it) name it. Not found: "No matching record found", and current_ref and
// current_key name the first participant of that walk, when there was one. Leaves the
// state alone when the form is left with Esc or with nothing entered (NothingEntered).
void SearchParticipant(Fileblock* fileblock);

// F5. key_number goes 1 -> 2 -> 3 -> 4 -> 5 -> 1; current_key becomes current_record's
// key in the new index (as the index holds it). current_ref is left alone. The header
// line shows the new order at the next pass of the command loop.
void NextKeyOrder();

// F9. Shows "Records:<entries of index 1>, Sections:<records>, Deleted:<free slots>,
// Mode:<Normal|Save>, Station:<n>." and waits for a key. Reads save_mode_flag; a count
// whose call fails shows as 0. Changes no state.
void ShowStatus(Fileblock* fileblock);

// What F9 tells, and its text: the form above while the notice fits the 80 columns with
// its " Press any key..." whole; with counts too long for that, the same without the
// blanks after the commas ("Records:50000,Sections:50000,..."), then with the words
// shortened ("Rec:1000000,Sec:1000000,Del:0,Mode:Normal,Stn:0").
struct StatusCounts {
  std::int32_t entries = 0;
  std::int32_t records = 0;
  std::int32_t deleted = 0;
  bool save_mode = false;
  std::uint16_t station = 0;
};
std::string StatusText(const StatusCounts& counts);

// F6. While filtering: asks whether to switch it off (default No). Otherwise takes a
// filter example in the form; when one was entered (Done, not NothingEntered) and "Enable filtering with this information?" is answered Yes, it
// becomes filter_record and filtering is switched on (SetFiltering). The
// command loop then puts the Browser's current row to 0.
void FilterCommand();

// ---- Matching participants against an example ----
//
// The search by example (F4) and the Browser filter (F6) fill a participant record with
// patterns, and a record matches when each of its compared fields begins with the
// pattern of the same field, letters compared without regard to case (code page 437,
// accented letters included). An empty pattern matches everything. The category and
// class of an example are "any" (kAnyChoice) until one is chosen: a code outside both
// tables, whose name is empty, so that it matches every category or class and only a
// chosen one selects. Pure functions; no state.

// The choice of an example that selects every category or class; the form shows it
// blank and offers it before the four values (participant_form.h).
inline constexpr std::uint8_t kAnyChoice = 0xFF;

// A cleared record with both choices "any": the example before anything is entered.
void ClearExample(participant::ParticipantRecord& example);

// Nothing entered: every text field empty or blanks only, and both choices "any".
// Sponsored and the scores are never compared, so they do not count.
bool NothingEntered(const participant::ParticipantRecord& example);

// True when pattern is empty, or when text, upper-cased, begins with the upper-cased
// pattern.
bool StartsWithIgnoringCase(std::string_view pattern, std::string_view text);

// The search: false unless the record is live (status 0); then every pattern of last
// name, first name, address, city, province, postal code, telephone, category name,
// class name and company must match. Home club, sponsored and the scores are not
// compared.
bool MatchesSearchForm(const participant::ParticipantRecord& example, const participant::ParticipantRecord& record);

// The filter: the fields of the search and the home club. Sponsored and the scores are
// not compared; neither is the status (the index lists live records).
bool PassesFilter(const participant::ParticipantRecord& filter, const participant::ParticipantRecord& record);

// ---- The Browser filter of the main list ----
//
// While it is on, the Browser shows only the participants that pass
// AppState::filter_record (PassesFilter). FilterAccepts is the FilterProc the Browser
// calls for every entry it steps on; it reads the entry's record into a buffer of its
// own (no retry protocol: an unreadable record is passed over) and never touches the
// application state but for reading the filter record.

bool FilterAccepts(Fileblock* fileblock, int key_number, RecordRef ref, const std::string& key);

// On: FilterAccepts becomes the Browser's filter, and the scroll bar and the range ends
// are switched off (each would step through the whole filtered index). Off: no filter,
// the scroll bar on, the range ends kept unless the fileblock is shared.
void SetFiltering(bool on);

}  // namespace app
