/*
 * Edits the text of one field against its picture and returns the command that left the field.
 * TextEdit works on a copy of the text: Run draws it, reads a command and lets Execute carry it
 * out, and when the command leaves the field, Accept checks the copy and stores it. The field's
 * edit_text keeps its old value until then, which is what restoring and aborting rely on. Cursor,
 * scroll offset and filled end describe the copy and have to follow each change to it. Insert mode
 * and Num Lock are shared with the rest of the program, so Run saves and restores them where a
 * field sets its own.
 */
#include "entry/text_editor.h"

#include <algorithm>
#include <optional>
#include <string>

#include "console/console.h"
#include "entry/editor_support.h"
#include "entry/entry_command.h"
#include "entry/entry_defaults.h"
#include "entry/entry_draw.h"
#include "entry/entry_navigation.h"
#include "text/entry_errors.h"
#include "text/picture.h"

namespace entry {

using text::FirstIllegalPosition;
using text::IsEditablePictureChar;
using text::TypeIntoPosition;
using text::kErrorIllegalChar;
using text::kMsgIllegalChar;

namespace {

// One visit of the editor to a field. Positions are 1-based, as the field's columns
// are; text_ always holds exactly the picture's length.
class TextEdit {
 public:
  TextEdit(EntryScreen& screen, EntryField& field)
      : screen_(screen), field_(field), len_(static_cast<int>(field.picture.size())) {
    // The scans start just outside the text, at 0 and len_ + 1, so that the first and last
    // positions are looked at too. For "999-999-9999" this gives 1 and 12.
    first_ = NextEditable(0);
    last_ = PreviousEditable(len_ + 1);
    if (first_ == 0) first_ = last_ = 1;  // a picture of literals only: nothing to type into
  }

  std::uint8_t Run(int start);

 private:
  // Positions outside the picture count as not editable, so callers may ask about a neighbour
  // without a range check.
  bool Editable(int pos) const {
    return pos >= 1 && pos <= len_ &&
           IsEditablePictureChar(static_cast<std::uint8_t>(field_.picture[pos - 1]));
  }
  std::uint8_t PictureAt(int pos) const { return static_cast<std::uint8_t>(field_.picture[pos - 1]); }
  // There is no range check here: pos must be between 1 and len_.
  char& At(int pos) { return text_[pos - 1]; }
  // Returns 0 when no editable position follows, which cannot be mistaken for a position as these
  // start at 1.
  int NextEditable(int pos) const {
    for (int p = pos + 1; p <= len_; ++p) if (Editable(p)) return p;
    return 0;
  }
  int PreviousEditable(int pos) const {
    for (int p = pos - 1; p >= 1; --p) if (Editable(p)) return p;
    return 0;
  }
  // A segment is an unbroken run of editable positions between literals. "999-999-9999" has three,
  // starting at 1, 5 and 9. Inserting and deleting shift text inside one segment, so the literals
  // stay in place.
  int SegmentStart(int pos) const {
    while (pos > 1 && Editable(pos - 1)) --pos;
    return pos;
  }
  int SegmentEnd(int pos) const {
    while (pos < len_ && Editable(pos + 1)) ++pos;
    return pos;
  }
  // Such fields take typed characters by overwriting alone, whatever the insert mode, and the
  // deleting commands leave them unchanged.
  bool Fixed() const { return field_.HasState(kBooleanField) || field_.HasState(kOverwriteOnly); }
  bool Overwriting() const { return Fixed() || !GlobalEntryDefaults().insert_mode; }

  std::string Normalised(const std::string& text) const {
    std::string out = text;
    out.resize(static_cast<std::size_t>(len_), ' ');
    return out;
  }
  // Sets the last editable position that is not blank, or 0 for a blank field. Literals do not
  // count, so an empty "999-999-9999" gives 0.
  void RecomputeFilledEnd() {
    filled_end_ = 0;
    for (int p = len_; p >= 1; --p) {
      if (Editable(p) && At(p) != ' ') {
        filled_end_ = p;
        return;
      }
    }
  }
  void Home() {
    scroll_ = 0;
    cursor_ = first_;
  }
  // Goes just behind the text, but not past last_. With "123" in "999-999-9999", position 4 is a
  // literal, so the cursor moves on to 5.
  void End() {
    cursor_ = std::min(filled_end_ + 1, last_);
    while (cursor_ < last_ && !Editable(cursor_)) ++cursor_;
  }
  void HomeOrEnd() {
    if (field_.HasOption(kCursorAtEnd)) {
      End();
    } else {
      Home();
    }
  }
  // May end at last_ + 1. TypeChar takes that as typing past the end, and otherwise the next Draw
  // brings the cursor back to last_.
  void Advance() {
    ++cursor_;
    while (cursor_ < last_ && !Editable(cursor_)) ++cursor_;
  }
  void BlankAll() {
    for (int p = 1; p <= len_; ++p) if (Editable(p)) At(p) = ' ';
    filled_end_ = 0;
  }
  // Right and word-right ask this at the end of the text. Typing past the end looks at
  // kAdvanceAtEnd alone.
  bool LeavesAtEnd() const {
    return field_.HasOption(kAdvanceAtEnd) && !field_.HasState(kIsLastEnterable);
  }

  void PlaceCursor(int start);
  void Draw();
  bool Execute(std::uint8_t& command, std::uint8_t typed);
  bool TypeChar(std::uint8_t typed, std::uint8_t& command);
  bool Insert(std::uint8_t c);
  void DeleteAt(int pos);
  void DeleteWord();
  void WordLeft();
  bool WordRight();
  bool Click(std::uint8_t& command);
  bool Accept(int previous);

  EntryScreen& screen_;
  EntryField& field_;
  const int len_;
  // The working copy. Accept is the one place that writes it to edit_text.
  std::string text_;
  int first_ = 1;
  int last_ = 1;
  int cursor_ = 1;
  int filled_end_ = 0;
  // The number of positions hidden to the left of the first column shown.
  int scroll_ = 0;
  // True until the first command has been handled. While it is true, a typed character may blank
  // the whole field if the field asks for that.
  bool first_key_ = true;
};

// start says where the cursor lands: 1 at the last position shown, 2 at the start of the last
// segment, 3 at the start of the last word, anything else at the field's usual place.
void TextEdit::PlaceCursor(int start) {
  switch (start) {
    case 1:
      // The field is not scrolled yet, so the last column shown is position width: 10 for a
      // picture of 20 shown in 10 columns. If that is a literal, there is an editable position
      // further right, because last_ lies beyond it.
      if (field_.width < last_) {
        cursor_ = field_.width;
        if (cursor_ < first_) {
          cursor_ = first_;
        } else if (!Editable(cursor_)) {
          cursor_ = NextEditable(cursor_);
        }
      } else {
        cursor_ = last_;
      }
      break;
    case 2:
      cursor_ = SegmentStart(last_);
      break;
    case 3:
      if (NextEditable(first_) != 0) {
        // From just after the last position, so that a one-letter last word counts.
        cursor_ = last_ + 1;
        WordLeft();
      } else {
        HomeOrEnd();
      }
      break;
    default:
      HomeOrEnd();
      break;
  }
}

// Clamps the cursor first, since commands may leave it one past the end, then scrolls just far
// enough to show it. With width 15 and the cursor at 20, scroll_ becomes 5 and the cursor stands
// in the 15th column.
void TextEdit::Draw() {
  cursor_ = std::clamp(cursor_, first_, last_);
  if (cursor_ > field_.width + scroll_) scroll_ = cursor_ - field_.width;
  if (cursor_ < scroll_ + 1) scroll_ = cursor_ - 1;
  scroll_ = std::max(scroll_, 0);
  WriteFieldText(screen_, field_, text_, scroll_, field_.active_attr, field_.control_char_attr);
  console::MoveCursor(ConsoleColumn(screen_, field_.field_col + cursor_ - 1 - scroll_),
                      ConsoleRow(screen_, field_.field_row));
}

// Makes room by shifting the rest of the segment right. A character in the segment's last position
// blocks this, unless the field lets it be pushed out and lost. The cursor must be on an editable
// position.
bool TextEdit::Insert(std::uint8_t c) {
  const int end = SegmentEnd(cursor_);
  if (At(end) != ' ' && !field_.HasOption(kInsertPushesOut)) return false;
  // Runs from the right so that each character is copied before it is overwritten.
  for (int p = end; p > cursor_; --p) At(p) = At(p - 1);
  At(cursor_) = static_cast<char>(c);
  RecomputeFilledEnd();
  return true;
}

// Closes the gap inside the segment and blanks its last position: deleting position 1 of
// "123-456-7890" gives "23 -456-7890".
void TextEdit::DeleteAt(int pos) {
  if (Fixed() || !Editable(pos)) return;
  const int end = SegmentEnd(pos);
  for (int p = pos; p < end; ++p) At(p) = At(p + 1);
  At(end) = ' ';
  RecomputeFilledEnd();
}

// Deletes from the cursor to the end of the word, then the blanks before the next word in the
// segment. "one two" with the cursor on "o" becomes " two" and then "two".
void TextEdit::DeleteWord() {
  if (Fixed() || !Editable(cursor_)) return;
  const int end = SegmentEnd(cursor_);
  // Each deletion brings a blank in at the segment's end, so the loops are bounded by
  // the segment's length.
  for (int n = end - cursor_ + 1; n > 0 && At(cursor_) != ' '; --n) DeleteAt(cursor_);
  bool word_follows = false;
  for (int p = cursor_ + 1; p < end; ++p) word_follows = word_follows || At(p) != ' ';
  if (!word_follows) return;
  for (int n = end - cursor_ + 1; n > 0 && At(cursor_) == ' '; --n) DeleteAt(cursor_);
}

// Goes to the start of the word before the cursor without crossing into another segment. For "one
// two" in ten positions, starting from 11: the blanks lead back to 7, the word to 4, and the final
// step forward gives 5.
void TextEdit::WordLeft() {
  if (cursor_ <= first_) return;
  --cursor_;
  while (cursor_ > first_ && !Editable(cursor_)) --cursor_;
  const int start = SegmentStart(cursor_);
  while (cursor_ >= start && (At(cursor_) == ' ' || cursor_ > filled_end_)) --cursor_;
  while (cursor_ >= start && At(cursor_) != ' ') --cursor_;
  ++cursor_;
}

// True when the move leaves the field. In "one two" the cursor goes from 1 to 5. From 5 it runs
// past the segment's end and is set to 8, just behind the text. Beyond the text it goes to the
// next segment, or asks to leave when there is none.
bool TextEdit::WordRight() {
  if (cursor_ < filled_end_) {
    const int end = SegmentEnd(cursor_);
    ++cursor_;
    while (cursor_ <= end && At(cursor_) != ' ') ++cursor_;
    while (cursor_ <= end && At(cursor_) == ' ') ++cursor_;
    if (cursor_ < last_) {
      while (cursor_ < last_ && !Editable(cursor_)) ++cursor_;
    } else {
      cursor_ = filled_end_ + 1;
    }
    return false;
  }
  cursor_ = SegmentEnd(cursor_) + 1;
  if (cursor_ > last_) return LeavesAtEnd();
  while (cursor_ < last_ && !Editable(cursor_)) ++cursor_;
  return false;
}

bool TextEdit::TypeChar(std::uint8_t typed, std::uint8_t& command) {
  const bool clears = first_key_ && field_.HasOption(kClearOnFirstChar);
  // A character that blanks the field lands on its first position: test it there.
  const int target = clears ? first_ : cursor_;
  // The character is tested before anything is blanked, so a refused key does not wipe the field.
  // It does use up the first key, though.
  const std::optional<std::uint8_t> forced =
      Editable(target) ? TypeIntoPosition(PictureAt(target), typed) : std::nullopt;
  if (!forced) {
    first_key_ = false;
    BeepOnError(screen_);
    return false;
  }
  first_key_ = false;
  if (clears) {
    Home();
    BlankAll();
  }
  if (Overwriting()) {
    if (cursor_ <= last_) {
      At(cursor_) = static_cast<char>(*forced);
      // RecomputeFilledEnd is not needed here: overwriting can extend the filled part, and the
      // maximum covers that.
      filled_end_ = std::max(filled_end_, cursor_);
      Advance();
    }
  } else {
    if (!Insert(*forced)) return false;
    Advance();
  }
  // This has to be tested before the next Draw, which would clamp the cursor. The typed character
  // then leaves the field as kNextField would.
  if (cursor_ > last_ && field_.HasOption(kAdvanceAtEnd)) {
    command = kNextField;
    return true;
  }
  return false;
}

bool TextEdit::Click(std::uint8_t& command) {
  // Tested before the position of the click is, so for a single field a click anywhere moves
  // forward.
  if (field_.HasState(kIsOnlyField)) {
    command = kNextField;
    return true;
  }
  if (!MouseHitTest(screen_, console::ClickColumn(), console::ClickRow())) return false;
  // MouseHitTest notes the field it found in the screen. A click on another field leaves this one
  // with the command unchanged, and the caller reads the target from mouse_hit_index.
  if (screen_.mouse_hit_index != field_.index) return true;
  if (field_.HasOption(kExitField)) return true;
  if (!screen_.read_only && field_.HasState(kReportClick)) {
    command = kToggleValue;
    return true;
  }
  return false;
}

// Carries out one command; true when it leaves the field (command may change).
bool TextEdit::Execute(std::uint8_t& command, std::uint8_t typed) {
  switch (command) {
    case kNoCommand:
      BeepOnError(screen_);
      return false;
    case kTypeChar:
      return TypeChar(typed, command);
    // edit_text still holds the last accepted text, because typing changes text_ alone.
    case kRestoreField:
      text_ = Normalised(field_.edit_text);
      RecomputeFilledEnd();
      HomeOrEnd();
      return false;
    case kFieldStart:
      Home();
      return false;
    case kFieldEnd:
      End();
      return false;
    case kCharLeft:
      if (cursor_ <= first_) return field_.HasOption(kRetreatAtStart);
      cursor_ = PreviousEditable(cursor_);
      return false;
    case kCharRight:
      if (cursor_ >= last_) return LeavesAtEnd();
      cursor_ = NextEditable(cursor_);
      return false;
    case kWordLeft:
      if (cursor_ <= first_) return field_.HasOption(kRetreatAtStart);
      WordLeft();
      return false;
    case kWordRight:
      return WordRight();
    case kDeleteLeft:
      if (cursor_ > first_) {
        cursor_ = PreviousEditable(cursor_);
        DeleteAt(cursor_);
        // When the shortened text ends within the view, one hidden position is shown again on the
        // left. With width 10, scroll_ 5 and the text now ending at 14, scroll_ becomes 4.
        if (scroll_ > 0 && field_.width + scroll_ >= filled_end_) --scroll_;
      }
      return false;
    case kDeleteChar:
      if (cursor_ <= filled_end_) DeleteAt(cursor_);
      return false;
    case kClearField:
      if (!Fixed()) {
        Home();
        BlankAll();
      }
      return false;
    case kDeleteToSegmentEnd:
      if (!Fixed() && Editable(cursor_)) {
        const int end = SegmentEnd(cursor_);
        if (cursor_ != end) {
          for (int p = cursor_; p <= end; ++p) At(p) = ' ';
          RecomputeFilledEnd();
        }
      }
      return false;
    case kDeleteToSegmentStart:
      if (!Fixed() && Editable(cursor_)) {
        const int start = SegmentStart(cursor_);
        const int end = SegmentEnd(cursor_);
        if (cursor_ != start) {
          const int removed = cursor_ - start;
          // Moves the rest of the segment to its start and fills up with blanks: "abcdef" with the
          // cursor on "d" becomes "def" and three blanks.
          for (int p = start; p <= end; ++p) At(p) = p + removed <= end ? At(p + removed) : ' ';
          cursor_ = start;
          RecomputeFilledEnd();
        }
      }
      return false;
    case kDeleteWord:
      if (cursor_ <= filled_end_) DeleteWord();
      return false;
    case kToggleInsert:
      // The mode is shared by all fields, so a toggle here stays in force after this one is left.
      // A field with its own mode ignores the key.
      if (!field_.HasOption(kOwnInsertMode)) {
        EntryDefaults& d = GlobalEntryDefaults();
        d.insert_mode = !d.insert_mode;
        ShowInsertModeCursor(Overwriting());
      }
      return false;
    case kFieldHelp:
      CallFieldHelp(field_);
      return false;
    // With no further segment the command leaves the field, so a picture without literals is left
    // at once.
    case kNextSegment: {
      const int next = NextEditable(SegmentEnd(cursor_));
      if (next != 0) {
        cursor_ = next;
        return false;
      }
      cursor_ = SegmentEnd(cursor_);
      return true;
    }
    case kPreviousSegment: {
      const int previous = PreviousEditable(SegmentStart(cursor_));
      if (previous != 0) {
        cursor_ = SegmentStart(previous);
        return false;
      }
      cursor_ = SegmentStart(cursor_);
      return true;
    }
    case kNextField:
      if (field_.HasOption(kExitField)) command = kUserExit;
      return true;
    case kAbort:
      // Accept is skipped for this command, so the working copy is put back here.
      text_ = Normalised(field_.edit_text);
      RecomputeFilledEnd();
      HomeOrEnd();
      return true;
    case kMouseSelect:
      return Click(command);
    default:
      // Relies on the order of the command values: those from kPreviousField to kDone leave the
      // field, and others not handled above are ignored.
      return command >= kPreviousField && command <= kDone;
  }
}

// The accept sequence: true when the text is taken into the field.
bool TextEdit::Accept(int previous) {
  const std::optional<std::size_t> bad = FirstIllegalPosition(field_.picture, text_);
  if (!bad && !field_.validate_proc) {
    field_.edit_text = text_;
    return true;
  }
  // The validator is handed the field and reads the new text from edit_text, so that is set first
  // and put back if the text is refused.
  const std::string before = field_.edit_text;
  field_.edit_text = text_;
  std::uint8_t code = 0;
  std::string message;
  if (!bad && field_.validate_proc(field_, code, message)) return true;
  field_.edit_text = before;
  // An illegal character gets the cursor, its index turned from 0-based to 1-based. Otherwise the
  // cursor returns to where it stood before the refused command.
  cursor_ = bad ? static_cast<int>(*bad) + 1 : previous;
  // The command that left may have changed the text since the last draw (a character
  // typed past the end): the message must stand beside the text it refuses.
  Draw();
  if (bad) {
    ReportEntryError(screen_, kErrorIllegalChar, kMsgIllegalChar);
  } else {
    ReportEntryError(screen_, code, message);
  }
  // Editing of the same field starts again, so the hook fires as it does on entry.
  if (screen_.pre_edit_proc) screen_.pre_edit_proc(screen_);
  return false;
}

// Loops until a command may leave the field and the text is accepted. Each refusal goes on with
// the text as typed.
std::uint8_t TextEdit::Run(int start) {
  ConsoleEditState console_state;
  const bool num_lock = field_.HasOption(kNumLockOn);
  const bool saved_num_lock = console::NumLockState();
  if (num_lock) console::SetNumLockState(true);

  scroll_ = 0;
  const std::string at_entry = field_.edit_text;
  text_ = Normalised(field_.edit_text);
  RecomputeFilledEnd();
  PlaceCursor(start);

  EntryDefaults& d = GlobalEntryDefaults();
  const bool saved_insert = d.insert_mode;
  const bool own_mode = field_.HasOption(kOwnInsertMode);
  if (own_mode) d.insert_mode = !field_.HasOption(kOverwriteMode);
  ShowInsertModeCursor(Overwriting());
  field_.state &= static_cast<std::uint16_t>(~kModified);
  first_key_ = true;

  const bool movement_only = screen_.read_only || field_.HasOption(kExitField);
  std::uint8_t command = kNoCommand;
  bool done = false;
  while (!done) {
    // Kept from before the command, for Accept to return to when the validator refuses.
    const int previous = cursor_;
    Draw();
    console::KeyWord key = 0;
    command = ReadEntryCommand(key);
    std::uint8_t typed = console::KeyChar(key);
    // A text field has no choices to step through, so a key bound to these commands is typed if it
    // carries a character and refused otherwise.
    if (command == kNextChoice || command == kPreviousChoice) {
      command = typed != 0 ? kTypeChar : kNoCommand;
    }
    if (!TextCommandAllowed(command, movement_only)) command = kNoCommand;
    if (command == kLiteralChar) {
      // With equal attributes a control character could not be told from ordinary text, so typing
      // one literally is refused.
      if (field_.control_char_attr == field_.active_attr) {
        command = kNoCommand;
      } else {
        console::FullBlockCursor();
        typed = console::KeyChar(ReadEntryKey());
        command = kTypeChar;
        ShowInsertModeCursor(Overwriting());
      }
    }
    if (command != kTypeChar) first_key_ = false;
    done = Execute(command, typed);
    // Asked before Accept, so a command that may not leave the field does not set off the
    // validator.
    if (done && !MayLeave(command, field_)) done = false;
    if (done && command != kAbort && !screen_.read_only) done = Accept(previous);
  }

  // Set when the accepted text differs from the text at entry. Typing something and changing it
  // back does not count.
  if (command != kAbort && field_.edit_text != at_entry) field_.state |= kModified;
  if (own_mode) d.insert_mode = saved_insert;
  // Follows the restoring of insert_mode, so that the console gets the shared mode and not this
  // field's own.
  console::SetInsertState(d.insert_mode);
  if (num_lock) console::SetNumLockState(saved_num_lock);
  return command;
}

}  // namespace

// The accepted text is left in field.edit_text; converting it into the variable is up to the
// caller.
std::uint8_t EditTextField(EntryScreen& screen, EntryField& field, int start) {
  return TextEdit(screen, field).Run(start);
}

}  // namespace entry
