// The operations that add fields to an entry screen.
//
// Contract: each operation checks the screen and the field's geometry, copies the
// current EntryDefaults into the new field, installs the conversion and validation of
// its kind and appends it to the screen. Rows and columns are 1-based and relative to
// the window interior; the field must lie inside it, its prompt need not (a prompt
// outside the window is simply not drawn). Prompts and pictures are copied.
//
// An error in a definition is fatal: the screen's ErrorProc is called with code and
// message (or the engine beeps when there is no procedure or no message) and the program
// ends with exit code 1.
//   0 (no message)               the screen has no signature
//   1 "Too many edit fields."    the 2000th field
//   2 "Number is out of range."  width 0, a row or column above 255 or of 0, a field
//                                outside the window; with no message: var_size above 10
//   3 "Insufficient memory"      an allocation failed
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

inline constexpr std::uint8_t kMaxChoiceVarSize = 10;

// A string field edited through its picture; width 0 (or at least the picture's length)
// shows the whole picture, a smaller width scrolls. var must hold at least as many
// characters as the picture.
void DefinePictureField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                        std::uint16_t prompt_col, std::string_view picture,
                        std::uint16_t field_row, std::uint16_t field_col, std::uint8_t width,
                        std::uint16_t help_index, ValidateProc validate, std::string* var);

// A field the application converts itself; low and high are only stored.
void DefineConvertedField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                          std::uint16_t prompt_col, std::string_view picture,
                          std::uint16_t field_row, std::uint16_t field_col, std::uint8_t width,
                          std::uint16_t help_index, ValidateProc validate, ConvertProc convert,
                          std::int32_t low, std::int32_t high, EntryVariable var);

// A multiple-choice field over var_size bytes at var (at most 10), stepped by choice.
void DefineChoiceField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                       std::uint16_t prompt_col, std::string_view picture,
                       std::uint16_t field_row, std::uint16_t field_col,
                       std::uint16_t help_index, std::uint8_t var_size, ChoiceProc choice,
                       std::uint8_t* var);

// A yes/no field over a boolean byte; an empty picture becomes "Y".
void DefineBooleanField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                        std::uint16_t prompt_col, std::string_view picture,
                        std::uint16_t field_row, std::uint16_t field_col,
                        std::uint16_t help_index, std::uint8_t* var);

// An integer field ranged low … high; low = high means any 16-bit value.
void DefineNumberField(EntryScreen& screen, std::string_view prompt, std::uint16_t prompt_row,
                       std::uint16_t prompt_col, std::string_view picture,
                       std::uint16_t field_row, std::uint16_t field_col,
                       std::uint16_t help_index, std::int16_t low, std::int16_t high,
                       std::int16_t* var);

// Reports a definition error as above and ends the program with exit code 1.
[[noreturn]] void FatalEntryError(EntryScreen& screen, std::uint8_t code, std::string_view message);

}  // namespace entry
