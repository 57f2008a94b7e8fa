/*
 * Applies the picture functions to a field by handing them its picture and edit text.
 */
#include "entry/entry_field.h"

#include "text/picture.h"

namespace entry {

using text::CheckMask;
using text::PictureTextIsBlank;
using text::TrimIfNoLiterals;

bool FieldIsBlank(const EntryField& field) {
  return PictureTextIsBlank(field.picture, field.edit_text);
}

// The two-argument call selects the overload brought in from text, so this does not call itself.
void TrimIfNoLiterals(EntryField& field) { TrimIfNoLiterals(field.picture, field.edit_text); }

bool CheckEntryMask(std::string_view mask, const EntryField& field, std::uint8_t& code,
                    std::string& message) {
  return CheckMask(mask, field.picture, field.edit_text, code, message);
}

}  // namespace entry
