/*
 * Edits one multiple-choice field, stepping its variable in place until a command leaves it. Each
 * turn of the loop in Run draws the current text, reads a command and acts on it. The field's
 * choice procedure both changes the variable and supplies the text to show, which text_ carries to
 * the next Draw. The bytes saved on entry serve to undo the steps and to decide whether the field
 * was modified.
 */
#include "entry/choice_editor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "console/console.h"
#include "entry/editor_support.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_draw.h"
#include "entry/entry_navigation.h"
#include "text/picture.h"

namespace entry {

using text::FirstEditablePosition;
using text::MergeIntoPicture;

namespace {

class ChoiceEdit {
 public:
  ChoiceEdit(EntryScreen& screen, EntryField& field) : screen_(screen), field_(field) {
    std::uint8_t* const* p = std::get_if<std::uint8_t*>(&field.variable);
    variable_ = p != nullptr ? *p : nullptr;
    // With no byte variable size_ is 0, which turns off the save, restore and comparison in Run.
    size_ = variable_ != nullptr ? std::min<std::size_t>(field.var_size, saved_.size()) : 0;
  }

  std::uint8_t Run();

 private:
  void Step(int step) {
    if (field_.choice_proc && variable_ != nullptr) {
      field_.choice_proc(variable_, field_.index, step, text_);
    }
  }
  void StepAndReport(int step) {
    Step(step);
    if (screen_.post_edit_proc) screen_.post_edit_proc(screen_);
  }
  void Draw() {
    field_.edit_text = MergeIntoPicture(field_.picture, text_);
    WriteFieldText(screen_, field_, field_.edit_text, 0, field_.active_attr, field_.active_attr);
    const int first = static_cast<int>(FirstEditablePosition(field_.picture).value_or(0));
    // Keeps the cursor inside the field: a width of 6 and a first editable position of 8 give
    // offset 5.
    console::MoveCursor(ConsoleColumn(screen_, field_.field_col + std::min(first, field_.width - 1)),
                        ConsoleRow(screen_, field_.field_row));
  }
  bool Click(std::uint8_t& command);

  EntryScreen& screen_;
  EntryField& field_;
  std::uint8_t* variable_ = nullptr;
  std::size_t size_ = 0;
  std::array<std::uint8_t, 10> saved_{};
  std::string text_;
};

// True means leave the field with command; false keeps the editor looping. A click on another
// field leaves command unchanged.
bool ChoiceEdit::Click(std::uint8_t& command) {
  if (field_.HasState(kIsOnlyField)) {
    command = kNextField;
    return true;
  }
  if (!MouseHitTest(screen_, console::ClickColumn(), console::ClickRow())) return false;
  if (screen_.mouse_hit_index != field_.index) return true;
  if (screen_.read_only) return false;
  if (field_.HasState(kReportClick)) {
    command = kToggleValue;
    return true;
  }
  StepAndReport(+1);
  return false;
}

std::uint8_t ChoiceEdit::Run() {
  ConsoleEditState console_state;
  ShowInsertModeCursor(!GlobalEntryDefaults().insert_mode);
  field_.state &= static_cast<std::uint16_t>(~kModified);
  if (size_ > 0) std::memcpy(saved_.data(), variable_, size_);
  // Step 0 fetches the text for the value on entry, without a post-edit call.
  Step(0);

  std::uint8_t command = kNoCommand;
  bool done = false;
  while (!done) {
    Draw();
    console::KeyWord key = 0;
    command = ReadEntryCommand(key);
    // A refused command becomes kNoCommand and reaches the default case, so "+" beeps on a
    // read-only screen.
    if (!ChoiceCommandAllowed(command, screen_.read_only)) command = kNoCommand;
    switch (command) {
      case kNextChoice:
      case kPreviousChoice:
        if (!screen_.read_only) StepAndReport(command == kNextChoice ? +1 : -1);
        break;
      case kCharLeft: case kCharRight: case kWordLeft: case kWordRight:
      case kNextSegment: case kPreviousSegment:
        done = true;
        break;
      case kRestoreField:
      case kAbort:
        if (size_ > 0) std::memcpy(variable_, saved_.data(), size_);
        // text_ still belongs to the stepped value; step 0 rebuilds it from the restored bytes.
        StepAndReport(0);
        done = command == kAbort;
        break;
      case kFieldHelp:
        CallFieldHelp(field_);
        break;
      case kMouseSelect:
        done = Click(command);
        break;
      default:
        // Everything else means nothing in a choice: typed characters, and also Home,
        // End and Ins, which a read-only screen lets through.
        if (command >= kNextField && command <= kDone) {
          done = true;
        } else {
          BeepOnError(screen_);
        }
        break;
    }
    if (done && !MayLeave(command, field_)) done = false;
  }

  // Bytes are compared, not steps counted: 3 to 0 and back to 3 is unmodified.
  if (command != kAbort && size_ > 0 && std::memcmp(saved_.data(), variable_, size_) != 0) {
    field_.state |= kModified;
  }
  // The loop ends without redrawing, so the text Esc restores appears only through this call.
  Draw();
  return command;
}

}  // namespace

std::uint8_t EditChoiceField(EntryScreen& screen, EntryField& field) {
  return ChoiceEdit(screen, field).Run();
}

}  // namespace entry
