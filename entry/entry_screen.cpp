/*
 * Sets up an entry screen and serves the engine with two operations on it: finding a field by
 * index and reporting an error. EntryScreenInit has to come first, since it replaces the whole
 * structure and with it any window, delimiters, modes or hooks set before. The setters then store
 * values for later runs and drawing to read.
 */
#include "entry/entry_screen.h"

#include <algorithm>

#include "console/console.h"
#include "entry/entry_defaults.h"

namespace entry {
namespace {

std::uint8_t ClampCoordinate(int value, int limit) {
  return static_cast<std::uint8_t>(std::clamp(value, 0, limit - 1));
}

}  // namespace

void EntryScreenInit(EntryScreen& screen) {
  // Assigning a fresh screen destroys the old fields, so pointers to them must not be used
  // afterwards.
  screen = EntryScreen{};
  screen.signature = {kSignature0, kSignature1};
  screen.window_left = 0;
  screen.window_top = 0;
  screen.window_right = console::kScreenColumns - 1;
  screen.window_bottom = console::kScreenRows - 1;
  screen.window_attr = console::TextAttr();
}

void EntryScreenWindow(EntryScreen& screen, std::uint8_t left, std::uint8_t top,
                       std::uint8_t right, std::uint8_t bottom, std::uint8_t framed,
                       std::uint8_t window_attr, std::uint8_t frame_attr) {
  // The arguments are 1-based outer edges, the stored values 0-based interior ones. Framed, left 5
  // and right 20 become 5 and 18; unframed, 4 and 19. The arithmetic is done in int, so an edge of
  // 0 goes negative and is clamped to 0 instead of wrapping round.
  const int f = framed != 0 ? 1 : 0;
  // Out-of-screen coordinates are pulled onto the screen, so that nothing is ever
  // drawn outside it; an inverted window has no room and every field added to it fails.
  screen.window_left = ClampCoordinate(left + f - 1, console::kScreenColumns);
  screen.window_top = ClampCoordinate(top + f - 1, console::kScreenRows);
  screen.window_right = ClampCoordinate(right - f - 1, console::kScreenColumns);
  screen.window_bottom = ClampCoordinate(bottom - f - 1, console::kScreenRows);
  screen.framed = f != 0;
  screen.window_attr = window_attr;
  screen.frame_attr = frame_attr;
  const console::FrameSet& set = console::CurrentFrameSet();
  // Copied by value, so a later change of the frame set leaves this window's frame alone.
  screen.frame_chars = {set.top_left, set.top_right, set.bottom_left,
                        set.bottom_right, set.horizontal, set.vertical};
}

void EntryDelimiters(EntryScreen& screen, std::uint8_t left_char, std::uint8_t right_char,
                     std::uint8_t attr, std::uint8_t active_attr) {
  screen.left_delimiter = left_char;
  screen.right_delimiter = right_char;
  screen.delimiter_attr = attr;
  screen.active_delimiter_attr = active_attr;
}

void EntryEdgeMode(EntryScreen& screen, std::uint8_t mode) { screen.wrap_mode = mode; }

void EntryErrorBeep(EntryScreen& screen, bool on) { screen.beep_on_error = on; }

void EntryBeforeFieldHook(EntryScreen& screen, PreEditProc proc) {
  screen.pre_edit_proc = std::move(proc);
}

void EntryAfterFieldHook(EntryScreen& screen, PostEditProc proc) {
  screen.post_edit_proc = std::move(proc);
}

void EntryErrorHook(EntryScreen& screen, ErrorProc proc) { screen.error_proc = std::move(proc); }

EntryField* EntryFieldByIndex(EntryScreen& screen, std::uint16_t index) {
  if (index >= screen.field_count) return nullptr;
  EntryField* field = screen.lookup_cache;
  // Relies on indexes rising along the list: after finding 7, a search for 9 goes on from there,
  // while one for 3 starts over at first_field.
  if (field == nullptr || index < field->index) field = screen.first_field;
  while (field != nullptr && field->index != index) field = field->next;
  if (field != nullptr) screen.lookup_cache = field;
  return field;
}

void ReportEntryError(EntryScreen& screen, std::uint8_t code, std::string_view message) {
  // A hook replaces the beep rather than adding to it.
  if (screen.error_proc) {
    screen.error_proc(screen, code, message);
  } else {
    EntryBeep();
  }
}

}  // namespace entry
