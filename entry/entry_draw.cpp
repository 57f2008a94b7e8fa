/*
 * Draws a screen from its field list: the frame first, then each field's prompt, delimiters and
 * text. A refreshing draw runs the field's conversion first, so edit_text is rebuilt from the
 * variable before DisplayText applies padding and hiding and WriteFieldText puts the visible part
 * on the console. Padding and hiding work on a copy, so edit_text never receives pad or hidden
 * characters. Drawing functions that call each other each take a PointerHidden, so these guards
 * nest.
 */
#include "entry/entry_draw.h"

#include <algorithm>

#include "console/console.h"
#include "entry/entry_defaults.h"
#include "entry/pointer_guard.h"
#include "text/picture.h"

namespace entry {

using text::IsEditablePictureChar;

namespace {

// A group of the display rule: an editable position, or a "$" or "," of the picture.
bool InGroup(const std::string& picture, std::size_t i) {
  const auto p = static_cast<std::uint8_t>(picture[i]);
  return IsEditablePictureChar(p) || p == '$' || p == ',';
}

// An attribute whose foreground equals its background: its text cannot be seen.
bool IsInvisible(std::uint8_t attr) {
  // Swaps the two halves of the byte and compares: 0x77 stays 0x77 and is invisible, while 0x17
  // becomes 0x71 and is not.
  return static_cast<std::uint8_t>((attr << 4) | (attr >> 4)) == attr;
}

}  // namespace

std::string DisplayText(const EntryField& field, std::string_view text) {
  std::string out(text);
  const bool hidden = field.HasOption(kHiddenText);
  // With a blank as pad and nothing to hide, the rule would change no character.
  if (field.pad_char == ' ' && !hidden) return out;
  const std::uint8_t hide = GlobalEntryDefaults().hidden_char;
  const std::size_t n = std::min(out.size(), field.picture.size());

  // Numeric pictures are padded in front instead of behind, and only in the first group: "  42"
  // with pad '_' shows as "__42". Hiding then starts at the first character that is not a blank
  // and skips literals, "$" and ",".
  if (field.HasOption(kNumericPicture)) {
    std::size_t i = 0;
    while (i < n && !InGroup(field.picture, i)) ++i;
    for (; i < n && InGroup(field.picture, i) && out[i] == ' '; ++i) out[i] = static_cast<char>(field.pad_char);
    if (hidden) {
      for (; i < n; ++i) {
        if (IsEditablePictureChar(static_cast<std::uint8_t>(field.picture[i]))) {
          out[i] = static_cast<char>(hide);
        }
      }
    }
    return out;
  }

  std::size_t end = n;
  while (end > 0) {
    // The group that ends at end - 1, found from the right.
    if (!InGroup(field.picture, end - 1)) {
      --end;
      continue;
    }
    // The group is [start, end). For picture "999-999" and text "12 -4  " with pad '_', the right
    // group gives "4__", the "-" is stepped over, and the left group gives "12_".
    std::size_t start = end;
    while (start > 0 && InGroup(field.picture, start - 1)) --start;
    std::size_t j = end;
    while (j > start && out[j - 1] == ' ') out[--j] = static_cast<char>(field.pad_char);
    // j now stands just after the last character that is not blank, so only the entered part is
    // masked and the padding stays visible.
    if (hidden) std::fill(out.begin() + start, out.begin() + j, static_cast<char>(hide));
    end = start;
  }
  return out;
}

void WriteFieldText(const EntryScreen& screen, const EntryField& field, std::string_view text,
                    int scroll, std::uint8_t text_attr, std::uint8_t ctrl_attr) {
  std::string shown = DisplayText(field, text);
  const std::size_t from = static_cast<std::size_t>(std::max(scroll, 0));
  // Keeps substr in range and blanks leftover cells: six characters at scroll 3 and width 5 grow
  // to eight, showing three characters and two blanks.
  if (shown.size() < from + field.width) shown.resize(from + field.width, ' ');
  const std::string_view view = std::string_view(shown).substr(from, field.width);
  const int row = ConsoleRow(screen, field.field_row);
  const int col = ConsoleColumn(screen, field.field_col);

  PointerHidden hidden;
  // Hidden text must take this path: the default hidden character 0x07 is itself a control
  // character and would otherwise show as "G" (7 + 64 = 71).
  if (ctrl_attr == text_attr || field.HasOption(kHiddenText) ||
      !GlobalEntryDefaults().show_control_chars) {
    console::PutText(view, row, col, text_attr);
    return;
  }
  for (std::size_t i = 0; i < view.size(); ++i) {
    // Without the unsigned cast, characters from 0x80 up could be negative where char is signed
    // and pass for control characters below.
    const auto c = static_cast<std::uint8_t>(view[i]);
    const int column = col + static_cast<int>(i);
    if (c < 32) {
      console::FillCells(1, static_cast<std::uint8_t>(c + 64), row, column, ctrl_attr);
    } else {
      console::FillCells(1, c, row, column, text_attr);
    }
  }
}

void DrawEntryPrompt(const EntryScreen& screen, const EntryField& field) {
  const int length = static_cast<int>(field.prompt.size());
  if (length == 0) return;
  // The last column counts as inside: in an interior 74 wide, a prompt of four characters may
  // start at column 71 (71 + 4 - 1 = 74) but not at 72.
  const bool inside = field.prompt_row >= 1 && field.prompt_row <= screen.InteriorHeight() &&
                      field.prompt_col >= 1 &&
                      field.prompt_col + length - 1 <= screen.InteriorWidth();
  if (!inside) return;
  PointerHidden hidden;
  console::PutText(field.prompt, ConsoleRow(screen, field.prompt_row),
                   ConsoleColumn(screen, field.prompt_col),
                   field.IsProtected() ? field.protected_prompt_attr : field.prompt_attr);
}

void DrawEntryField(EntryScreen& screen, EntryField& field, bool refresh) {
  // Must come before the text is written, as it replaces edit_text. Without refresh the edit text
  // is drawn as it stands.
  if (refresh && field.convert_proc) field.convert_proc(field, false);
  PointerHidden hidden;
  const int row = ConsoleRow(screen, field.field_row);
  if (screen.HasDelimiters()) {
    std::uint8_t attr = screen.current_index == field.index ? screen.active_delimiter_attr
                                                            : screen.delimiter_attr;
    // A protected field in an invisible colour takes its delimiters along, so no empty brackets
    // are left to mark its place.
    if (field.IsProtected() && IsInvisible(field.protected_attr)) attr = field.protected_attr;
    // At column 1 the left delimiter would fall outside the interior, on the frame if there is
    // one.
    if (field.field_col > 1) {
      console::FillCells(1, screen.left_delimiter, row, ConsoleColumn(screen, field.field_col - 1), attr);
    }
    console::FillCells(1, screen.right_delimiter, row,
                       ConsoleColumn(screen, field.field_col + field.width), attr);
  }
  const bool prot = field.IsProtected();
  // A protected field passes the same colour twice, which makes WriteFieldText put control
  // characters out unchanged instead of as letters.
  WriteFieldText(screen, field, field.edit_text, 0, prot ? field.protected_attr : field.field_attr,
                 prot ? field.protected_attr : field.control_char_attr);
}

void EntryScreenDraw(EntryScreen& screen) {
  PointerHidden hidden;
  if (screen.framed) {
    const auto& c = screen.frame_chars;
    const console::FrameSet frame{c[0], c[1], c[2], c[3], c[4], c[5]};
    // window_left and window_top are the cell before the interior, but window_right and
    // window_bottom are one less than its last cell. The far frame edge is therefore two further:
    // 77 + 2 = 79.
    console::DrawFrame(screen.window_left, screen.window_top, screen.window_right + 2,
                       screen.window_bottom + 2, screen.frame_attr, screen.frame_attr, "", frame);
  }
  // No field may match while the loop runs, or one would get the active delimiter colour. The
  // index is put back afterwards for the caller.
  const std::uint16_t saved = screen.current_index;
  screen.current_index = kNoCurrentIndex;
  for (EntryField* f = screen.first_field; f != nullptr; f = f->next) {
    DrawEntryPrompt(screen, *f);
    DrawEntryField(screen, *f, true);
  }
  screen.current_index = saved;
}

void EntryScreenClear(EntryScreen& screen) {
  PointerHidden hidden;
  const std::uint8_t saved = console::TextAttr();
  // ClearBox is given no colour, so the window's attribute goes in through the console's text
  // attribute, which is restored below.
  console::SetTextAttr(screen.window_attr);
  console::ClearBox(screen.window_left + 1, screen.window_top + 1, screen.window_right + 1,
                    screen.window_bottom + 1);
  console::SetTextAttr(saved);
}

void EntryFieldDraw(EntryScreen& screen, std::uint16_t index) {
  EntryField* field = EntryFieldByIndex(screen, index);
  if (field == nullptr) return;
  DrawEntryPrompt(screen, *field);
  DrawEntryField(screen, *field, true);
}

}  // namespace entry
