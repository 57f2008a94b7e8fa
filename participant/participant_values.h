// What in a participant record the form could never have stored: a record that only a
// damaged file, another program or a fault can have made, told field by field so that
// `archery-tool check` can name it (the participant stays as it is; nothing here
// changes a record).
//
// A field the form could store is one that, typed into the form as it stands, would be
// stored unchanged: text fields through their pictures (capitals where the picture
// forces them, the characters each position takes, no blanks around the entry, at most
// the field's length), the postal code and telephone laid into their pictures (the
// telephone whole), a first name (the form requires one), category and class codes of
// their tables, a yes/no of 0 or 1, scores 0..500 whose sum is the total, and the total
// text the form writes for that total. Length bytes above their field's size are named
// too. The rules are those of participant_fields.h, which the import follows as well.
#pragma once

#include <string>
#include <vector>

#include "participant/participant.h"

namespace participant {

// One text per field the form could not have stored, naming the field and the value
// (control characters shown as \xNN); empty for a record the form could have made.
std::vector<std::string> UnstorableValues(const ParticipantRecord& record);

}  // namespace participant
