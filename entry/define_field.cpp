/*
 * Builds entry fields and appends them to a screen. Each Define operation hands its geometry to
 * AddField, which checks it, allocates the field, copies the defaults and links it last; the
 * operation then fills in what belongs to its kind, such as conversion, validation and variable.
 * The screen's storage owns the fields, while the first, last, next and prev links are plain
 * pointers into it. A failed check does not return: FatalEntryError ends the process, and the code
 * after each check relies on that.
 */
#include "entry/define_field.h"

#include <cstdlib>
#include <limits>
#include <new>

#include "entry/conversions.h"
#include "entry/entry_defaults.h"
#include "text/entry_errors.h"
#include "text/picture.h"

namespace entry {

using text::HasNumericMarks;
using text::kErrorNoMemory;
using text::kErrorNoSignature;
using text::kErrorOutOfRange;
using text::kErrorTooManyFields;
using text::kMaxPictureLength;
using text::kMsgNoMemory;
using text::kMsgOutOfRange;
using text::kMsgTooManyFields;

namespace {

constexpr std::uint16_t kMaxPosition = 255;

// The operations fill this by position in a braced list, so the member order must match theirs.
// Prompt and picture are views of the caller's text and are copied only inside AddField. Rows and
// columns have 16 bits so that a value such as 256 arrives intact and can be refused.
struct FieldGeometry {
  std::string_view prompt;
  std::uint16_t prompt_row;
  std::uint16_t prompt_col;
  std::string_view picture;
  std::uint16_t field_row;
  std::uint16_t field_col;
  std::uint8_t width;
};

// The checks and set-up shared by every kind of field; returns the appended field.
EntryField& AddField(EntryScreen& screen, const FieldGeometry& g) {
  // The empty message makes this error beep even when the screen has an error procedure.
  if (!screen.HasSignature()) FatalEntryError(screen, kErrorNoSignature, "");
  if (screen.field_count >= kMaxFieldCount) {
    FatalEntryError(screen, kErrorTooManyFields, kMsgTooManyFields);
  }
  std::string_view picture = g.picture;
  // Declared outside the branch because picture may become a view of it and is still read when the
  // field is filled.
  std::string filler;
  if (picture.empty()) {
    // Width 5 gives "XXXXX"; width 0 leaves the picture empty, which the range check below
    // refuses.
    filler.assign(g.width, 'X');
    picture = filler;
  }
  if (picture.size() > kMaxPictureLength) picture = picture.substr(0, kMaxPictureLength);
  std::size_t width = g.width;
  // The width never exceeds the picture: 10 over a picture of seven characters becomes 7, while 15
  // over twenty stays 15 and scrolls.
  if (width == 0 || width >= picture.size()) width = picture.size();

  // Position 0 would put the field left of or above the window interior.
  const bool in_range = width != 0 && g.field_row >= 1 && g.field_col >= 1 &&
                        g.field_row <= kMaxPosition && g.field_col <= kMaxPosition &&
                        g.prompt_row <= kMaxPosition && g.prompt_col <= kMaxPosition &&
                        g.field_row <= screen.InteriorHeight() &&
                        g.field_col + width - 1 <= static_cast<std::size_t>(screen.InteriorWidth());
  // The last column used is field_col + width - 1. In an interior 74 wide, ten characters starting
  // at column 65 end at 74 and fit; starting at 66 they end at 75 and are refused. Prompts are
  // held only to the 255 limit, so their row or column may be 0.
  if (!in_range) FatalEntryError(screen, kErrorOutOfRange, kMsgOutOfRange);

  EntryField* field = nullptr;
  try {
    auto owned = std::make_unique<EntryField>();
    // This pointer stays valid after the move below, because only ownership changes hands and the
    // field itself stays where it is.
    field = owned.get();
    field->picture.assign(picture);
    field->edit_text.reserve(picture.size() + 1);
    // A longer prompt is cut without an error.
    field->prompt.assign(g.prompt.substr(0, 255));
    // The screen takes ownership only after the strings are filled, so a failed allocation leaves
    // no half-built field in it when the error procedure runs.
    screen.storage.push_back(std::move(owned));
  } catch (const std::bad_alloc&) {
    FatalEntryError(screen, kErrorNoMemory, kMsgNoMemory);
  }

  const EntryDefaults& d = GlobalEntryDefaults();
  field->prompt_row = g.prompt_row;
  field->prompt_col = g.prompt_col;
  field->field_row = g.field_row;
  field->field_col = g.field_col;
  field->width = static_cast<std::uint8_t>(width);
  field->prompt_attr = d.prompt_attr;
  field->protected_prompt_attr = d.protected_prompt_attr;
  field->field_attr = d.field_attr;
  field->protected_attr = d.protected_attr;
  field->active_attr = d.active_attr;
  field->control_char_attr = d.control_char_attr;
  field->pad_char = d.pad_char;
  field->options = d.options;
  field->state = d.state;
  // ".", "$" and "," would select numeric formatting (right-aligned digits, decimal
  // point, separators, currency signs). No screen of this program uses such a picture,
  // so that editor is not built: the mark is kept for the display rule, and the editor
  // treats those characters as literals like any other.
  if (!g.picture.empty() && HasNumericMarks(g.picture)) field->options |= kNumericPicture;

  // The count before the increment is the index, so indexes start at 0 and follow the order of
  // definition.
  field->index = screen.field_count++;
  field->prev = screen.last_field;
  if (screen.last_field) {
    screen.last_field->next = field;
  } else {
    screen.first_field = field;
    // Only the first field sets the lookup cache; later appends leave it where it is, since
    // existing indexes do not change.
    screen.lookup_cache = field;
  }
  screen.last_field = field;
  return *field;
}

}  // namespace

// The error procedure runs while the screen still exists. std::exit then ends the program without
// unwinding the stack, so local objects of the callers are not destroyed.
void FatalEntryError(EntryScreen& screen, std::uint8_t code, std::string_view message) {
  if (!message.empty() && screen.error_proc) {
    screen.error_proc(screen, code, message);
  } else {
    EntryBeep();
  }
  std::exit(1);
}

void DefinePictureField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                        std::uint16_t prompt_col, std::string_view picture,
                        std::uint16_t field_row, std::uint16_t field_col, std::uint8_t width,
                        std::uint16_t help_index, ValidateProc validate, std::string* var) {
  EntryField& f =
      AddField(screen, {prompt, prompt_row, prompt_col, picture, field_row, field_col, width});
  f.help_index = help_index;
  f.validate_proc = std::move(validate);
  f.convert_proc = ConvertString;
  f.variable = var;
}

// The type held by var must match what convert expects. A built-in conversion given another
// pointer type treats the field as having no variable.
void DefineConvertedField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                          std::uint16_t prompt_col, std::string_view picture,
                          std::uint16_t field_row, std::uint16_t field_col, std::uint8_t width,
                          std::uint16_t help_index, ValidateProc validate, ConvertProc convert,
                          std::int32_t low, std::int32_t high, EntryVariable var) {
  EntryField& f =
      AddField(screen, {prompt, prompt_row, prompt_col, picture, field_row, field_col, width});
  f.help_index = help_index;
  f.validate_proc = std::move(validate);
  f.convert_proc = std::move(convert);
  f.low_range = low;
  f.high_range = high;
  f.variable = var;
}

void DefineChoiceField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                       std::uint16_t prompt_col, std::string_view picture,
                       std::uint16_t field_row, std::uint16_t field_col,
                       std::uint16_t help_index, std::uint8_t var_size, ChoiceProc choice,
                       std::uint8_t* var) {
  // Tested before AddField, so this refusal comes ahead of the signature and geometry checks and
  // no field is added.
  if (var_size > kMaxChoiceVarSize) FatalEntryError(screen, kErrorOutOfRange, "");
  EntryField& f =
      AddField(screen, {prompt, prompt_row, prompt_col, picture, field_row, field_col, 0});
  f.help_index = help_index;
  // Right-to-left number entry may have come in with the copied defaults, so it is cleared here
  // while the other options are kept.
  f.options = static_cast<std::uint16_t>((f.options | kChoiceKind) & ~kRightToLeftNumber);
  f.var_size = var_size;
  f.choice_proc = std::move(choice);
  f.convert_proc = ConvertChoice;
  f.variable = var;
}

void DefineBooleanField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                        std::uint16_t prompt_col, std::string_view picture,
                        std::uint16_t field_row, std::uint16_t field_col,
                        std::uint16_t help_index, std::uint8_t* var) {
  // This must come before AddField, where an empty picture with width 0 is a fatal range error.
  if (picture.empty()) picture = "Y";
  EntryField& f =
      AddField(screen, {prompt, prompt_row, prompt_col, picture, field_row, field_col, 0});
  f.help_index = help_index;
  // The bits are added to the default state, not put in its place.
  f.state |= kReportClick | kBooleanField;
  f.validate_proc = ValidateYesNo;
  f.convert_proc = ConvertYesNo;
  f.variable = var;
}

void DefineNumberField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                       std::uint16_t prompt_col, std::string_view picture,
                       std::uint16_t field_row, std::uint16_t field_col,
                       std::uint16_t help_index, std::int16_t low, std::int16_t high,
                       std::int16_t* var) {
  EntryField& f =
      AddField(screen, {prompt, prompt_row, prompt_col, picture, field_row, field_col, 0});
  f.help_index = help_index;
  // Equal limits of whatever value open the full range, so 5 and 5 accepts -32768 to 32767, not
  // just 5.
  if (low == high) {
    low = std::numeric_limits<std::int16_t>::min();
    high = std::numeric_limits<std::int16_t>::max();
  }
  // Both limits come from 16-bit values, so a number that ValidateInteger accepts also fits the
  // variable.
  f.low_range = low;
  f.high_range = high;
  f.validate_proc = ValidateInteger;
  f.convert_proc = ConvertInteger;
  f.variable = var;
}

}  // namespace entry
