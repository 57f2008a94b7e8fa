// An entry screen: a window and the ordered list of its fields.
//
// Contract: the application owns the EntryScreen; the screen owns its fields (created
// by the add operations of define_field.h, never removed while the screen lives) and
// keeps them at fixed addresses, so field pointers stay valid for the screen's life.
// Every operation that adds or edits refuses a screen without the signature set by
// EntryScreenInit. Window coordinates are 0-based console coordinates of the interior.
//
// Callbacks (std::function, each may be empty):
//   PreEditProc   fires before each field is edited, current_index naming it; it may
//                 move current_field (the engine then edits that field instead), and
//                 fires again after each entry error while the field stays in editing.
//   PostEditProc  fires after a field has been left (after Esc and in read-only mode
//                 too), current_index still naming it, and after each change of a
//                 choice field's value. It may draw fields (EntryFieldDraw).
//   ErrorProc     fires for each error with its code and message; without one the
//                 engine beeps. For codes 0–3 the program ends with exit code 1 after it.
// All three may call back into the engine, except RunEntryScreen on the same screen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "entry/entry_field.h"

namespace entry {

struct EntryScreen;

using PreEditProc = std::function<void(EntryScreen& screen)>;
using PostEditProc = std::function<void(EntryScreen& screen)>;
using ErrorProc =
    std::function<void(EntryScreen& screen, std::uint8_t code, std::string_view message)>;

inline constexpr std::uint16_t kSignature0 = 0x2B32;
inline constexpr std::uint16_t kSignature1 = 0;
inline constexpr std::uint16_t kMaxFieldCount = 1999;
// current_index while a field just left is redrawn: no field counts as current then.
inline constexpr std::uint16_t kNoCurrentIndex = 2000;

// Where the screen goes when a movement runs past its first or last field.
inline constexpr std::uint8_t kWrapStay = 0;
inline constexpr std::uint8_t kWrapAround = 1;
inline constexpr std::uint8_t kWrapLeave = 2;

struct EntryScreen {
  std::array<std::uint16_t, 2> signature{};
  EntryField* first_field = nullptr;
  EntryField* last_field = nullptr;
  EntryField* current_field = nullptr;
  std::uint16_t current_index = 0;
  EntryField* lookup_cache = nullptr;
  std::uint16_t field_count = 0;
  std::uint8_t wrap_mode = kWrapStay;
  bool beep_on_error = false;
  std::uint8_t left_delimiter = 0;  // both non-zero, or no delimiters
  std::uint8_t right_delimiter = 0;
  std::uint8_t delimiter_attr = 0;
  std::uint8_t active_delimiter_attr = 0;
  PreEditProc pre_edit_proc;
  PostEditProc post_edit_proc;
  ErrorProc error_proc;
  std::uint16_t mouse_hit_index = 0;
  bool read_only = false;
  std::uint8_t window_attr = 0;
  std::uint8_t window_left = 0;  // interior, 0-based console coordinates
  std::uint8_t window_top = 0;
  std::uint8_t window_right = 0;
  std::uint8_t window_bottom = 0;
  bool framed = false;
  std::array<std::uint8_t, 6> frame_chars{};
  std::uint8_t frame_attr = 0;

  // Owns the fields; the list links above run through them in order of adding.
  std::vector<std::unique_ptr<EntryField>> storage;

  bool HasSignature() const { return signature[0] == kSignature0 && signature[1] == kSignature1; }
  bool HasDelimiters() const { return left_delimiter != 0 && right_delimiter != 0; }
  int InteriorWidth() const { return window_right - window_left + 1; }
  int InteriorHeight() const { return window_bottom - window_top + 1; }
};

// Empties the screen, sets the signature, makes the window the whole console (not
// framed) in the console's current attribute; no fields, wrap mode 0, no delimiters,
// no hooks. Fields of an earlier definition are released.
void EntryScreenInit(EntryScreen& screen);

// left … bottom are the 1-based console coordinates of the window's outer edge; framed
// is 0 or 1 (a frame takes one cell on each side). The frame characters are taken from
// the console's current frame set.
void EntryScreenWindow(EntryScreen& screen, std::uint8_t left, std::uint8_t top,
                       std::uint8_t right, std::uint8_t bottom, std::uint8_t framed,
                       std::uint8_t window_attr, std::uint8_t frame_attr);

void EntryDelimiters(EntryScreen& screen, std::uint8_t left_char, std::uint8_t right_char,
                     std::uint8_t attr, std::uint8_t active_attr);
void EntryEdgeMode(EntryScreen& screen, std::uint8_t mode);
void EntryErrorBeep(EntryScreen& screen, bool on);
void EntryBeforeFieldHook(EntryScreen& screen, PreEditProc proc);
void EntryAfterFieldHook(EntryScreen& screen, PostEditProc proc);
void EntryErrorHook(EntryScreen& screen, ErrorProc proc);

// The field with that index, or nullptr when index ≥ field_count. Walks on from the
// last field found when the wanted index is at or after it.
EntryField* EntryFieldByIndex(EntryScreen& screen, std::uint16_t index);

// Reports an error through the screen's ErrorProc, or beeps when it has none.
void ReportEntryError(EntryScreen& screen, std::uint8_t code, std::string_view message);

}  // namespace entry
