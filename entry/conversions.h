// The conversions and validations that the add operations install.
//
// Contract: each conversion moves a field's value between its variable and its edit
// text; into the edit text the result is always exactly as long as the picture. A field
// whose variable is missing or of another type converts to a blank text and stores
// nothing. Validations only read the field and set code and message on refusal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "entry/entry_field.h"

namespace entry {

// A signed 32-bit decimal number with an optional sign, blanks around it allowed; an
// empty text, inner blanks or an overflow give nothing.
std::optional<std::int32_t> ParseDecimal(std::string_view text);

// String fields: the variable is the edit text, whole. A variable longer than the
// picture is itself cut to the picture's length when the field is entered.
void ConvertString(EntryField& field, bool to_variable);

// Integer fields: the number left-aligned in the picture; a text that is no number
// (or lies outside 16 bits) stores 0.
void ConvertInteger(EntryField& field, bool to_variable);
// Code 4 for a text that is no number, 5 for one outside low_range … high_range.
bool ValidateInteger(const EntryField& field, std::uint8_t& code, std::string& message);

// Yes/no fields: byte 1 shows "Y", anything else "N"; "Y" stores 1, anything else 0.
void ConvertYesNo(EntryField& field, bool to_variable);
// Code 5 unless the first editable character is Y or N.
bool ValidateYesNo(const EntryField& field, std::uint8_t& code, std::string& message);

// Choice fields: the choice procedure's text for the current value; storing does
// nothing because the choice procedure changes the variable itself.
void ConvertChoice(EntryField& field, bool to_variable);

}  // namespace entry
