/*
 * Runs an entry screen: the user edits one field after another until a command ends the run. In
 * each pass ScreenRun prepares the current field, calls the hooks and one of the two editors,
 * checks the result and lets CarryOut turn the editor's command into a new current field or an
 * exit. current_field and current_index live in the screen, where the hooks see and may change
 * them, so the current field is checked again after a hook could have moved it.
 */
#include "entry/run_entry_screen.h"

#include "console/console.h"
#include "entry/choice_editor.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_draw.h"
#include "entry/entry_navigation.h"
#include "entry/text_editor.h"
#include "text/entry_errors.h"
#include "text/picture.h"

namespace entry {

using text::FirstEditablePosition;
using text::kErrorRequired;
using text::kMsgRequired;

namespace {

// The mouse pointer for the length of a run: confined to a framed window and shown
// while the entry mouse is on; position, limits and visibility put back at the end.
class PointerDuringRun {
 public:
  explicit PointerDuringRun(const EntryScreen& screen) : present_(console::MousePresent()) {
    if (!present_) return;
    // Read before anything is changed, and also with the entry mouse off, because the destructor
    // puts visibility back in both cases.
    was_shown_ = console::PointerShown();
    if (!GlobalEntryDefaults().mouse_on) return;
    if (screen.framed) {
      saved_limits_ = true;
      limits_ = console::CurrentPointerLimits();
      column_ = console::PointerColumn();
      row_ = console::PointerRow();
      // Turns the 0-based interior back into the 1-based outer edge, frame included: a framed
      // window from 5 to 20 is stored as 5 and 18, which gives 5 and 20 here.
      console::ConfinePointer(screen.window_left, screen.window_top, screen.window_right + 2,
                              screen.window_bottom + 2);
    }
    console::ShowPointer();
  }
  ~PointerDuringRun() {
    if (!present_) return;
    if (saved_limits_) {
      // The limits go back before the position, since the saved position may lie outside the
      // window.
      console::ConfinePointer(limits_.left, limits_.top, limits_.right, limits_.bottom);
      console::SetPointerPosition(column_, row_);
    }
    if (was_shown_) {
      console::ShowPointer();
    } else {
      console::HidePointer();
    }
  }
  // A copy would put the pointer back a second time.
  PointerDuringRun(const PointerDuringRun&) = delete;
  PointerDuringRun& operator=(const PointerDuringRun&) = delete;

 private:
  bool present_;
  bool was_shown_ = false;
  bool saved_limits_ = false;
  console::PointerLimits limits_;
  int column_ = 1;
  int row_ = 1;
};

class ScreenRun {
 public:
  explicit ScreenRun(EntryScreen& screen) : s_(screen) {}
  std::uint8_t Run(std::uint16_t start_index, bool read_only);

 private:
  bool MakeCurrentEnterable();
  void ComputeMarks();
  void LeaveForward();
  void LeaveBackward();
  void CarryOut();
  bool RequiredFieldsFilled();
  // The same conversion as in MouseHitTest, so the result can be compared with field_col.
  int CursorWindowColumn() const { return console::CursorColumn() - s_.window_left; }
  // A search that found nothing passes nullptr and leaves the current field as it is, so it is
  // simply edited again.
  void MoveTo(EntryField* field) {
    if (field != nullptr) s_.current_field = field;
  }

  EntryScreen& s_;
  // Holds the editor's command, which CarryOut and the Leave functions may replace; at the end it
  // is the result of the run.
  std::uint8_t command_ = kNoCommand;
  bool exit_ = false;
};

// Goes from the current field forwards to an enterable one, then falls back to the first of the
// screen. Returns false, with current_field null, only when the whole screen has no enterable
// field.
bool ScreenRun::MakeCurrentEnterable() {
  EntryField* f = s_.current_field;
  if (!ScreenOwnsField(s_, f)) f = nullptr;  // a hook may have pointed it anywhere
  while (f != nullptr && !IsEnterable(*f)) f = f->next;
  if (f == nullptr) f = FirstEnterable(s_);
  s_.current_field = f;
  return f != nullptr;
}

void ScreenRun::ComputeMarks() {
  constexpr std::uint16_t kMarks = kIsFirstEnterable | kIsLastEnterable | kIsOnlyField;
  constexpr std::uint16_t kEdges = kAdvanceAtEnd | kRetreatAtStart;
  for (EntryField* f = s_.first_field; f != nullptr; f = f->next) {
    // Marks of an earlier run are cleared, since the wrap mode or the protected fields may have
    // changed in between.
    f->state &= static_cast<std::uint16_t>(~kMarks);
    // A field with either option gets both, which gives back the one that an earlier run took from
    // the first or last field below.
    if ((f->options & kEdges) != 0) f->options |= kEdges;
  }
  if (s_.wrap_mode == kWrapStay) {
    // Not null here: Run calls this only after MakeCurrentEnterable has succeeded.
    EntryField* first = FirstEnterable(s_);
    first->state |= kIsFirstEnterable;
    first->options &= static_cast<std::uint16_t>(~kRetreatAtStart);
    EntryField* last = LastEnterable(s_);
    last->state |= kIsLastEnterable;
    last->options &= static_cast<std::uint16_t>(~kAdvanceAtEnd);
  }
  // Counts all fields, not just enterable ones. The changed wrap mode stays in the screen after
  // the run.
  if (s_.field_count == 1) {
    s_.wrap_mode = kWrapLeave;
    s_.current_field->state |= kMarks;
  }
}

// With kWrapStay nothing happens, so the same field is edited again. With kWrapLeave the caller
// gets kLeaveForward in place of the key's own command.
void ScreenRun::LeaveForward() {
  if (s_.wrap_mode == kWrapAround) {
    MoveTo(FirstEnterable(s_));
  } else if (s_.wrap_mode == kWrapLeave) {
    command_ = kLeaveForward;
    exit_ = true;
  }
}

void ScreenRun::LeaveBackward() {
  if (s_.wrap_mode == kWrapAround) {
    MoveTo(LastEnterable(s_));
  } else if (s_.wrap_mode == kWrapLeave) {
    command_ = kLeaveBackward;
    exit_ = true;
  }
}

void ScreenRun::CarryOut() {
  EntryField& current = *s_.current_field;
  switch (command_) {
    case kCharRight: case kWordRight: case kNextSegment: case kNextField:
      if (EntryField* next = NextEnterable(current)) {
        MoveTo(next);
      } else {
        LeaveForward();
      }
      break;
    case kCharLeft: case kWordLeft: case kPreviousSegment: case kPreviousField:
      if (EntryField* previous = PreviousEnterable(current)) {
        MoveTo(previous);
      } else {
        LeaveBackward();
      }
      break;
    case kFieldBelow:
      // The cursor still stands where the editor left it, so the move keeps to the column the user
      // was in.
      if (EntryField* below = FieldBelow(current, CursorWindowColumn())) {
        MoveTo(below);
      } else {
        LeaveForward();
      }
      break;
    case kFieldAbove:
      if (EntryField* above = FieldAbove(current, CursorWindowColumn())) {
        MoveTo(above);
      } else {
        LeaveBackward();
      }
      break;
    case kToFirstField:
      MoveTo(FirstEnterable(s_));
      break;
    case kToLastField:
      MoveTo(LastEnterable(s_));
      break;
    case kTopRowField:
      MoveTo(FieldFromRow(s_, 1, CursorWindowColumn()));
      break;
    case kBottomRowField:
      // Starting at the row of the last enterable field, the column choice is sure to find one
      // there.
      MoveTo(FieldFromRow(s_, LastEnterable(s_)->field_row, CursorWindowColumn()));
      break;
    case kToggleValue:
      if (current.HasState(kBooleanField)) {
        std::uint8_t* const* var = std::get_if<std::uint8_t*>(&current.variable);
        // Any non-zero value becomes 0. The run goes on with the same field, whereas on a field
        // that is not boolean the command ends the run.
        if (var != nullptr && *var != nullptr) **var = **var == 0 ? 1 : 0;
      } else {
        exit_ = true;
      }
      break;
    case kMouseSelect: {
      EntryField* hit = EntryFieldByIndex(s_, s_.mouse_hit_index);
      MoveTo(hit);
      // A click on an exit field ends the run without editing that field; the caller sees
      // kUserExit.
      if (hit != nullptr && hit->HasOption(kExitField)) {
        command_ = kUserExit;
        exit_ = true;
      }
      break;
    }
    default:
      // Other commands, kNoCommand among them, change nothing and the field is edited again.
      if (command_ == kLeaveForward || command_ == kLeaveBackward ||
          (command_ >= kUserExit && command_ <= kAbort)) {
        exit_ = true;
      }
      break;
  }
}

// Stops at the first blank required field in list order and makes it current, so that the next
// pass edits it.
bool ScreenRun::RequiredFieldsFilled() {
  for (EntryField* f = FirstEnterable(s_); f != nullptr; f = f->next) {
    if (f->IsProtected() || !f->HasOption(kRequired) || !FieldIsBlank(*f)) continue;
    s_.current_field = f;
    const int first = static_cast<int>(FirstEditablePosition(f->picture).value_or(0));
    // Held inside the field: with width 4 and a first editable position of 6, the cursor goes to
    // offset 3.
    console::MoveCursor(ConsoleColumn(s_, f->field_col + std::min(first, f->width - 1)),
                        ConsoleRow(s_, f->field_row));
    ReportEntryError(s_, kErrorRequired, kMsgRequired);
    return false;
  }
  return true;
}

std::uint8_t ScreenRun::Run(std::uint16_t start_index, bool read_only) {
  command_ = kNoCommand;
  if (!s_.HasSignature()) return kNoCommand;
  s_.read_only = read_only;
  // An index out of range starts at the first field; on a screen without fields the lookup gives
  // nullptr and the run ends at once.
  if (start_index >= s_.field_count) start_index = 0;
  s_.current_field = EntryFieldByIndex(s_, start_index);
  if (!MakeCurrentEnterable()) return kNoCommand;
  ComputeMarks();
  s_.current_index = s_.current_field->index;
  EntryScreenDraw(s_);
  // Created after the early returns and the first drawing; its destructor puts the pointer back
  // when Run returns.
  PointerDuringRun pointer(s_);

  bool edit_again = false;  // a refused field is edited again without reconverting
  while (true) {
    if (!edit_again) {
      if (!MakeCurrentEnterable()) {
        command_ = kNoCommand;
        break;
      }
      EntryField& entered = *s_.current_field;
      s_.current_index = entered.index;
      if (entered.convert_proc) entered.convert_proc(entered, false);
    }
    edit_again = false;
    EntryField& field = *s_.current_field;
    // Saved before command_ is cleared, because the way the last field was left decides where
    // editing starts in this one.
    const std::uint8_t previous = command_;
    command_ = kNoCommand;
    if (s_.pre_edit_proc) {
      s_.pre_edit_proc(s_);
      // The new field goes through the whole entry again: enterable check, index, conversion and
      // this hook. command_ is already cleared, so its editing starts with 0.
      if (s_.current_field != &field) continue;
    }
    // Only the text editor gets this value: leaving a field with kWordLeft opens the one before it
    // with 3, while kNextField gives 0.
    const int start = previous == kCharLeft ? 1
                      : previous == kPreviousSegment ? 2
                      : previous == kWordLeft ? 3
                                              : 0;
    DrawEntryField(s_, field, false);
    command_ = field.HasOption(kChoiceKind) ? EditChoiceField(s_, field)
                                            : EditTextField(s_, field, start);

    bool accept = true;
    if (command_ != kAbort && !s_.read_only) {
      // These commands may leave a required field blank, but trimming and conversion still take
      // place. For a click on an exit field, RequiredFieldsFilled is not asked either, since the
      // command becomes kUserExit.
      const bool by_exit = IsUserExit(command_) || command_ == kToggleValue ||
                           command_ == kMouseSelect;
      if (!by_exit && field.HasOption(kRequired) && FieldIsBlank(field)) {
        accept = false;
        ReportEntryError(s_, kErrorRequired, kMsgRequired);
      }
      // Trimmed first, so that convert_proc works on the trimmed text.
      if (accept && field.HasOption(kTrimBlanks)) TrimIfNoLiterals(field);
      if (accept && field.convert_proc) field.convert_proc(field, true);
    }
    const std::uint16_t saved_index = s_.current_index;
    s_.current_index = kNoCurrentIndex;
    DrawEntryField(s_, field, true);
    // Put back before the post-edit hook, which reads it to learn which field was left.
    s_.current_index = saved_index;
    if (!accept) {
      // A refused edit skips the post-edit hook and the move, so the user stays in the field
      // whatever key was pressed.
      edit_again = true;
      continue;
    }
    if (s_.post_edit_proc) s_.post_edit_proc(s_);

    exit_ = false;
    // The post-edit hook may have moved current_field; the commands act from it.
    if (!MakeCurrentEnterable()) {
      command_ = kNoCommand;
      break;
    }
    const bool single = s_.current_field->HasState(kIsOnlyField);
    if (single && command_ == kFieldBelow) {
      // Cleared first, so that unless LeaveForward sets a command and ends the run, the next pass
      // sees no movement.
      command_ = kNoCommand;
      LeaveForward();
    } else if (single && (command_ == kFieldAbove || command_ == kPreviousSegment ||
                          command_ == kPreviousField || command_ == kWordLeft ||
                          command_ == kCharLeft)) {
      command_ = kNoCommand;
      LeaveBackward();
    } else {
      CarryOut();
    }
    if (exit_ && !IsUserExit(command_) && command_ != kAbort && command_ != kToggleValue) {
      // With kLeaveForward and a blank required field the exit is called off, and editing goes on
      // in that field.
      if (!RequiredFieldsFilled()) exit_ = false;
    }
    if (exit_) break;
  }
  // The screen may end on a field it moved to without editing it (a click on an exit
  // field): the index follows, so that a caller resuming at current_index starts there.
  if (s_.current_field != nullptr) s_.current_index = s_.current_field->index;
  return command_;
}

}  // namespace

// Each call uses a new ScreenRun, so what lasts between runs is kept in the screen. Returns the
// command that ended the run, or kNoCommand when the signature is absent or no field can be
// entered.
std::uint8_t RunEntryScreen(EntryScreen& screen, std::uint16_t start_index, bool read_only) {
  return ScreenRun(screen).Run(start_index, read_only);
}

}  // namespace entry
