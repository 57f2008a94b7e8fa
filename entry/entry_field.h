// One field of an entry screen: its definition, its edit text and its variable.
//
// Contract: fields are created only by the add operations (define_field.h) and owned
// by their EntryScreen for its whole life; the application may read them and change
// their options (for example Required) through EntryFieldByIndex. The variable is the
// application's and must outlive the screen. Between edits edit_text is exactly as
// long as the picture.
//
// Callbacks (all std::function, each may be empty):
//   ValidateProc  fires when the field is about to be accepted, after the engine's own
//                 character check, with edit_text already holding the new text; true
//                 accepts, false refuses with code and message (preset to empty). It may
//                 read the field and call the picture and mask functions.
//   ConvertProc   fires when the field is entered (to_variable false: variable into
//                 edit_text, which must come out as long as the picture) and when it is
//                 accepted (to_variable true). It may call MergeIntoPicture.
//   ChoiceProc    steps a choice variable by -1, 0 or +1 and returns its display text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace entry {

// EntryOptions bits.
inline constexpr std::uint16_t kOwnInsertMode = 0x0001;
inline constexpr std::uint16_t kOverwriteMode = 0x0002;
inline constexpr std::uint16_t kClearOnFirstChar = 0x0004;
inline constexpr std::uint16_t kTrimBlanks = 0x0008;
inline constexpr std::uint16_t kCursorAtEnd = 0x0010;
inline constexpr std::uint16_t kAdvanceAtEnd = 0x0020;
inline constexpr std::uint16_t kRetreatAtStart = 0x0040;
inline constexpr std::uint16_t kHiddenText = 0x0080;
inline constexpr std::uint16_t kNumericPicture = 0x0100;
inline constexpr std::uint16_t kInsertPushesOut = 0x0200;
inline constexpr std::uint16_t kNumLockOn = 0x0400;
inline constexpr std::uint16_t kProtected = 0x0800;
inline constexpr std::uint16_t kRequired = 0x1000;
inline constexpr std::uint16_t kExitField = 0x2000;
inline constexpr std::uint16_t kChoiceKind = 0x4000;
inline constexpr std::uint16_t kRightToLeftNumber = 0x8000;  // reserved, never selected

// EntryState bits.
inline constexpr std::uint16_t kIsFirstEnterable = 0x0001;
inline constexpr std::uint16_t kIsLastEnterable = 0x0002;
inline constexpr std::uint16_t kIsOnlyField = 0x0004;
inline constexpr std::uint16_t kReportClick = 0x0020;
inline constexpr std::uint16_t kBooleanField = 0x0040;
inline constexpr std::uint16_t kModified = 0x0080;
inline constexpr std::uint16_t kOverwriteOnly = 0x0100;

struct EntryField;

// The application's variable: a string (string fields), a 16-bit integer (integer
// fields) or bytes (yes/no fields: one byte; choice fields: var_size bytes). User fields
// may bind any of them; an empty variable is allowed and converts to and from nothing.
using EntryVariable = std::variant<std::monostate, std::string*, std::int16_t*, std::uint8_t*>;

using ValidateProc =
    std::function<bool(const EntryField& field, std::uint8_t& code, std::string& message)>;
using ConvertProc = std::function<void(EntryField& field, bool to_variable)>;
using ChoiceProc = std::function<void(std::uint8_t* variable, std::uint16_t field_index,
                                      int step, std::string& text)>;

struct EntryField {
  std::uint16_t index = 0;  // 0-based position in the screen's list
  std::string prompt;
  std::uint16_t prompt_row = 0;  // 1-based, relative to the window interior
  std::uint16_t prompt_col = 0;
  std::uint8_t prompt_attr = 0;
  std::uint8_t protected_prompt_attr = 0;
  std::string picture;
  std::uint16_t field_row = 0;  // 1-based, relative to the window interior
  std::uint16_t field_col = 0;
  std::uint8_t width = 0;  // columns shown; the picture scrolls when longer
  std::uint8_t pad_char = ' ';
  std::uint8_t active_attr = 0;
  std::uint8_t field_attr = 0;
  std::uint8_t protected_attr = 0;
  std::uint8_t control_char_attr = 0;
  std::uint16_t options = 0;  // EntryOptions
  std::uint16_t state = 0;    // EntryState
  std::uint16_t help_index = 0;
  std::string edit_text;
  ValidateProc validate_proc;
  ChoiceProc choice_proc;  // choice fields only
  std::uint8_t var_size = 0;
  std::int32_t low_range = 0;
  std::int32_t high_range = 0;
  ConvertProc convert_proc;
  EntryVariable variable;
  EntryField* prev = nullptr;  // list links; the screen owns the fields
  EntryField* next = nullptr;

  bool HasOption(std::uint16_t bit) const { return (options & bit) != 0; }
  bool HasState(std::uint16_t bit) const { return (state & bit) != 0; }
  bool IsProtected() const { return HasOption(kProtected); }
};

// Every editable position of the field's edit text holds a blank.
bool FieldIsBlank(const EntryField& field);

// When every position of the picture is editable, removes leading and trailing blanks
// from the field's edit text.
void TrimIfNoLiterals(EntryField& field);

// The mask check (text/picture.h, CheckMask) on the field's edit text. For validation
// procedures: false with code 7 or 8 and the message when the text fails the mask.
bool CheckEntryMask(std::string_view mask, const EntryField& field, std::uint8_t& code,
                    std::string& message);

}  // namespace entry
