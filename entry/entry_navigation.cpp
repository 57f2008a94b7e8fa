/*
 * Finds fields by walking the doubly linked list of an entry screen, skipping protected ones. The
 * plain searches go by list order; the row searches locate a row first and let ChooseByColumn pick
 * the field within it. MouseHitTest stores the index it hit, and the lookup in ScreenOwnsField may
 * move the screen's cache; the other functions change nothing, and the searches return nullptr
 * when no field fits.
 */
#include "entry/entry_navigation.h"

#include <set>

#include "entry/entry_command.h"

namespace entry {
namespace {

// The first field of the run of consecutive fields in the row of field.
EntryField* StartOfRow(EntryField* field) {
  while (field->prev != nullptr && field->prev->field_row == field->field_row) field = field->prev;
  return field;
}

}  // namespace

EntryField* FirstEnterable(const EntryScreen& screen) {
  for (EntryField* f = screen.first_field; f != nullptr; f = f->next) {
    if (IsEnterable(*f)) return f;
  }
  return nullptr;
}

EntryField* LastEnterable(const EntryScreen& screen) {
  for (EntryField* f = screen.last_field; f != nullptr; f = f->prev) {
    if (IsEnterable(*f)) return f;
  }
  return nullptr;
}

EntryField* NextEnterable(const EntryField& field) {
  for (EntryField* f = field.next; f != nullptr; f = f->next) {
    if (IsEnterable(*f)) return f;
  }
  return nullptr;
}

EntryField* PreviousEnterable(const EntryField& field) {
  for (EntryField* f = field.prev; f != nullptr; f = f->prev) {
    if (IsEnterable(*f)) return f;
  }
  return nullptr;
}

bool MayLeave(std::uint8_t command, const EntryField& field) {
  switch (command) {
    case kCharLeft: case kWordLeft: case kPreviousSegment: case kPreviousField: case kFieldAbove:
      return !field.HasState(kIsFirstEnterable);
    case kCharRight: case kWordRight: case kNextSegment: case kFieldBelow:
      return !field.HasState(kIsLastEnterable);
    // A lone field carries the last mark too; without this exception kNextField could not leave
    // it.
    case kNextField:
      return !field.HasState(kIsLastEnterable) || field.HasState(kIsOnlyField);
    default:
      return true;
  }
}

EntryField* ChooseByColumn(EntryField* first_of_row, int column) {
  EntryField* left = nullptr;
  EntryField* right = nullptr;
  for (EntryField* f = first_of_row; f != nullptr && f->field_row == first_of_row->field_row;
       f = f->next) {
    if (!IsEnterable(*f)) continue;
    if (f->field_col <= column) {
      // Fields at 5, 20 and 40 with column 25 give 20; column 3 finds nothing to its left and
      // gives 5. Of two fields in the same column the later one wins.
      if (left == nullptr || f->field_col >= left->field_col) left = f;
    } else if (right == nullptr) {
      right = f;
    }
  }
  return left != nullptr ? left : right;
}

EntryField* FieldBelow(EntryField& current, int column) {
  int search_row = current.field_row;
  EntryField* f = current.next;
  while (f != nullptr) {
    if (f->field_row > search_row) {
      // Raised before the choice, so that a row is tried once, from its first field; a row with
      // only protected fields is passed over.
      search_row = f->field_row;
      if (EntryField* chosen = ChooseByColumn(f, column)) return chosen;
    }
    f = f->next;
  }
  return nullptr;
}

EntryField* FieldAbove(EntryField& current, int column) {
  int search_row = current.field_row;
  EntryField* f = current.prev;
  while (f != nullptr) {
    if (f->field_row < search_row) {
      search_row = f->field_row;
      // Walking backwards meets a row at its last field, so rewind before ChooseByColumn, which
      // looks only forwards. If nothing is chosen, the walk goes on from the row's start into the
      // row above.
      f = StartOfRow(f);
      if (EntryField* chosen = ChooseByColumn(f, column)) return chosen;
    }
    f = f->prev;
  }
  return nullptr;
}

EntryField* FieldFromRow(const EntryScreen& screen, int from_row, int column) {
  // The sorted set yields the rows top to bottom even where the list order differs; the second
  // pass tries each separate run of a row.
  std::set<int> rows;
  for (EntryField* f = screen.first_field; f != nullptr; f = f->next) {
    if (f->field_row >= from_row) rows.insert(f->field_row);
  }
  for (int row : rows) {
    for (EntryField* f = screen.first_field; f != nullptr; f = f->next) {
      const bool starts_run = f->field_row == row && (f->prev == nullptr || f->prev->field_row != row);
      if (!starts_run) continue;
      if (EntryField* chosen = ChooseByColumn(f, column)) return chosen;
    }
  }
  return nullptr;
}

bool MouseHitTest(EntryScreen& screen, int console_column, int console_row) {
  // window_left is 0-based and the console column 1-based, so the difference is 1-based: with
  // window_left 4, console column 5 becomes 1.
  const int col = console_column - screen.window_left;
  const int row = console_row - screen.window_top;
  if (col < 1 || col > screen.InteriorWidth() || row < 1 || row > screen.InteriorHeight()) {
    return false;
  }
  const int margin = screen.HasDelimiters() ? 1 : 0;
  for (EntryField* f = screen.first_field; f != nullptr; f = f->next) {
    if (!IsEnterable(*f)) continue;
    const int prompt_end = f->prompt_col + static_cast<int>(f->prompt.size()) - 1;
    const bool on_prompt = !f->prompt.empty() && row == f->prompt_row && col >= f->prompt_col &&
                           col <= prompt_end;
    const bool on_field = row == f->field_row && col >= f->field_col - margin &&
                          col <= f->field_col + f->width - 1 + margin;
    if (on_prompt || on_field) {
      screen.mouse_hit_index = f->index;
      return true;
    }
  }
  return false;
}

bool ScreenOwnsField(EntryScreen& screen, const EntryField* field) {
  // Reads field->index first, so a non-null pointer must point to a live field.
  return field != nullptr && EntryFieldByIndex(screen, field->index) == field;
}

}  // namespace entry
