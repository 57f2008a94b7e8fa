// The participant form: the application's one entry screen, 17 fields over one
// participant record, used to add, change, show before deleting, search by example
// and filter by example.
//
// Contract: DefineParticipantForm runs once at start-up, after ChooseColours (the form
// takes the colour roles then in force) and before any other operation here; calling
// it again defines the form anew. The form lives for the whole run; its fields are
// bound to a buffer of its own, so the caller's record is only read on entry and
// written on return. Everything is drawn on the current console: the form window is
// columns 5-78, rows 6-20, framed at columns 4-79, rows 5-21; help lines and entry
// errors go to the message line (dialogue.h).
//
// The procedures the engine calls back (help line, total score, errors, the choice
// fields, postal code and telephone conversion, validations) fire only from inside
// EditParticipant and ShowParticipant and only touch the form and the message line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "participant/participant.h"
#include "entry/entry_screen.h"
#include "store/isam.h"

namespace app {

// The form's fields, by index (each is also its own help index).
enum FormField : std::uint16_t {
  kFieldLastName = 0,
  kFieldFirstName,
  kFieldAddress,
  kFieldCity,
  kFieldProvince,
  kFieldPostalCode,
  kFieldTelephone,
  kFieldHomeClub,
  kFieldGender,
  kFieldClass,
  kFieldSponsored,
  kFieldCompany,
  kFieldScore1,
  kFieldScore2,
  kFieldScore3,
  kFieldScore4,
  kFieldTotal,
  kFormFieldCount,
};

inline constexpr std::string_view kNameTooLong = "At most 15 characters allowed here.";

void DefineParticipantForm();

// The form's entry screen (for inspection; the operations below run it).
entry::EntryScreen& ParticipantForm();

// Edits a copy of the record in the form until Ctrl+Enter (Done: true) or Esc (Abort:
// false). Either way the record receives the edited contents with the total text
// brought up to date; the caller decides what to keep. checking is true for add and
// modify (First Name required, the form's validations on) and false for search and
// filter patterns (every entry accepted as typed). title and reference frame the form.
bool EditParticipant(participant::ParticipantRecord& record, bool checking, std::string_view title,
                     RecordRef reference);

// Shows the record in the form without editing.
void ShowParticipant(const participant::ParticipantRecord& record, std::string_view title, RecordRef reference);

// Frames the form window with " title " (" title Record # n " when reference is not 0)
// and clears it.
void ShowEntryWindow(std::string_view title, RecordRef reference);

// The help line of a field; empty for a field without one.
std::string FieldHelpText(std::uint16_t field);

// The choice procedure of Gender (field 8, a GenderCategory) and Class (field 9, a
// BowClass): +1 and -1 step through the four values with wrap-around, 0 keeps the
// value; text becomes the value's name. In an example (EditParticipant with checking
// off) "any" (kAnyChoice, lookup_commands.h; its name is blank) comes before the four.
// Another value outside the table (a damaged record) steps to the first value (+1) or
// the last (-1). Other fields are left alone.
void StepChoice(std::uint8_t* value, std::uint16_t field, int step, std::string& text);

}  // namespace app
