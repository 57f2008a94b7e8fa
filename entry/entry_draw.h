// Drawing of entry screens: the window frame, prompts and fields.
//
// Contract: everything is written into the current console's screen model at the
// window's positions (field row r is console row window_top + r, field column c is
// console column window_left + c). Prompts that do not lie wholly inside the window
// interior are not drawn. The mouse pointer is hidden while anything is written.
// A field counts as current, for its delimiter colour, when current_index is its index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

// The display rule's first step: the text as it is shown, with pad characters in
// place of trailing blanks of each group and, for hidden fields, hidden characters.
// As long as text.
std::string DisplayText(const EntryField& field, std::string_view text);

// Writes field.width characters of text from scroll at the field's place by the display
// rule: control characters as the letter 64 higher in ctrl_attr, the rest in text_attr.
void WriteFieldText(const EntryScreen& screen, const EntryField& field, std::string_view text,
                    int scroll, std::uint8_t text_attr, std::uint8_t ctrl_attr);

void DrawEntryPrompt(const EntryScreen& screen, const EntryField& field);

// The field's delimiters and its edit text (from its first character), after converting
// the variable into the edit text when refresh is set.
void DrawEntryField(EntryScreen& screen, EntryField& field, bool refresh);

// The frame (when framed) and every prompt and field, each refreshed from its variable,
// with no field counting as current. Does not clear the window.
void EntryScreenDraw(EntryScreen& screen);

// Blanks the window interior in the window's attribute.
void EntryScreenClear(EntryScreen& screen);

// Converts the variable of field `index` into its edit text and draws its prompt and
// field; nothing when the screen has no such field.
void EntryFieldDraw(EntryScreen& screen, std::uint16_t index);

// The console cell of a window-relative position.
inline int ConsoleRow(const EntryScreen& screen, int row) { return screen.window_top + row; }
inline int ConsoleColumn(const EntryScreen& screen, int col) { return screen.window_left + col; }

}  // namespace entry
