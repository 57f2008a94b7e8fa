// Moving between the fields of an entry screen: enterable fields, the leave test,
// the row search, the column choice and the mouse hit test.
//
// Contract: pure walks over the screen's field list; nothing is drawn or read. The row
// search expects the fields in list order top to bottom, left to right within a row.
// Columns are window-relative and 1-based, like the fields' own positions.
#pragma once

#include <cstdint>

#include "entry/entry_field.h"
#include "entry/entry_screen.h"

namespace entry {

inline bool IsEnterable(const EntryField& field) { return !field.IsProtected(); }

EntryField* FirstEnterable(const EntryScreen& screen);
EntryField* LastEnterable(const EntryScreen& screen);
EntryField* NextEnterable(const EntryField& field);      // after field, or nullptr
EntryField* PreviousEnterable(const EntryField& field);  // before field, or nullptr

// Whether a field may be left with command: not backward from the first enterable
// field, not forward from the last one (Enter only on a single-field screen).
bool MayLeave(std::uint8_t command, const EntryField& field);

// Among the consecutive fields of one row starting at first_of_row: the rightmost
// enterable field at or left of column, else the first enterable one to its right.
EntryField* ChooseByColumn(EntryField* first_of_row, int column);

// The field chosen by column in the next row below / above current; nullptr when the
// search runs off the list.
EntryField* FieldBelow(EntryField& current, int column);
EntryField* FieldAbove(EntryField& current, int column);

// From row from_row downwards, the first row in which the column choice finds a field.
EntryField* FieldFromRow(const EntryScreen& screen, int from_row, int column);

// Whether the console cell (1-based column, row) lies on an enterable field or its
// prompt; the first such field's index goes into mouse_hit_index.
bool MouseHitTest(EntryScreen& screen, int console_column, int console_row);

// Whether field belongs to screen (hooks may point current_field anywhere).
bool ScreenOwnsField(EntryScreen& screen, const EntryField* field);

}  // namespace entry
