/*
 * Moves values between an application variable and a field's picture text, and checks typed text.
 * Each conversion takes a typed pointer out of the field's variant and works in the direction
 * given by to_variable: showing rebuilds the edit text, storing reads it. Integer storing and
 * integer validation share FieldNumber, so both see the same number. Storing applies no field
 * range and reports no refusal; that is left to the validators.
 */
#include "entry/conversions.h"

#include <limits>

#include "text/entry_errors.h"
#include "text/picture.h"

namespace entry {

using text::MergeIntoPicture;
using text::StripPicture;
using text::kErrorNumberFormat;
using text::kErrorRange;
using text::kMsgNumberFormat;
using text::kMsgOutOfRange;
using text::kMsgYesNo;

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// A variant holding another type and a held pointer that is itself null both come back as null, so
// callers need a single test.
template <typename T>
T* VariableAs(const EntryField& field) {
  T* const* p = std::get_if<T*>(&field.variable);
  return p ? *p : nullptr;
}

// Picture literals are taken out before parsing, so "1-23" under "9-99" gives 123 instead of
// failing at the dash.
std::optional<std::int32_t> FieldNumber(const EntryField& field) {
  return ParseDecimal(StripPicture(field.picture, field.edit_text));
}

}  // namespace

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return std::nullopt;
  bool negative = false;
  if (text.front() == '-' || text.front() == '+') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checking after each digit stops a long text before 64 bits can overflow. The limit is one
    // above the 32-bit maximum so that 2147483648 survives until the sign is applied.
    if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  // Negated, 2147483648 is exactly the 32-bit minimum and passes; without a minus sign it is
  // refused here.
  if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void ConvertString(EntryField& field, bool to_variable) {
  std::string* var = VariableAs<std::string>(field);
  if (to_variable) {
    if (var) *var = field.edit_text;
    return;
  }
  if (!var) {
    field.edit_text = MergeIntoPicture(field.picture, "");
    return;
  }
  if (var->size() > field.picture.size()) var->resize(field.picture.size());
  field.edit_text = *var;
  // Text as long as the picture is shown untouched, so it must already hold the literals. Shorter
  // text is laid into the editable positions: "S4V1A2" under "A9A-9A9" becomes "S4V-1A2".
  if (field.edit_text.size() < field.picture.size()) {
    field.edit_text = MergeIntoPicture(field.picture, field.edit_text);
  }
}

void ConvertInteger(EntryField& field, bool to_variable) {
  std::int16_t* var = VariableAs<std::int16_t>(field);
  if (to_variable) {
    if (!var) return;
    const auto value = FieldNumber(field);
    // The presence test comes first, so an empty result is not dereferenced.
    const bool fits = value && *value >= std::numeric_limits<std::int16_t>::min() &&
                      *value <= std::numeric_limits<std::int16_t>::max();
    *var = fits ? static_cast<std::int16_t>(*value) : 0;
    return;
  }
  field.edit_text = MergeIntoPicture(field.picture, var ? std::to_string(*var) : "");
}

bool ValidateInteger(const EntryField& field, std::uint8_t& code, std::string& message) {
  const auto value = FieldNumber(field);
  if (!value) {
    code = kErrorNumberFormat;
    message = kMsgNumberFormat;
    return false;
  }
  if (*value < field.low_range || *value > field.high_range) {
    code = kErrorRange;
    message = kMsgOutOfRange;
    return false;
  }
  return true;
}

void ConvertYesNo(EntryField& field, bool to_variable) {
  std::uint8_t* var = VariableAs<std::uint8_t>(field);
  if (to_variable) {
    if (var) *var = StripPicture(field.picture, field.edit_text).starts_with('Y') ? 1 : 0;
    return;
  }
  if (!var) {
    field.edit_text = MergeIntoPicture(field.picture, "");
    return;
  }
  field.edit_text = MergeIntoPicture(field.picture, *var == 1 ? "Y" : "N");
}

bool ValidateYesNo(const EntryField& field, std::uint8_t& code, std::string& message) {
  const std::string text = StripPicture(field.picture, field.edit_text);
  // The comparison is case-sensitive: a lower-case y is refused.
  if (text.starts_with('Y') || text.starts_with('N')) return true;
  code = kErrorRange;
  message = kMsgYesNo;
  return false;
}

void ConvertChoice(EntryField& field, bool to_variable) {
  if (to_variable) return;
  std::string text;
  std::uint8_t* var = VariableAs<std::uint8_t>(field);
  // If the procedure or the variable is missing, text stays empty and the merge below gives a
  // blank picture.
  if (field.choice_proc && var) field.choice_proc(var, field.index, 0, text);
  field.edit_text = MergeIntoPicture(field.picture, text);
}

}  // namespace entry
