// The dialogue layer every command stands on: the application state, the colour roles,
// the screen layout, the header line, how the program talks to the operator on the
// message line, and the retry protocol of its record-store calls (with the walk of an
// index record by record through it).
//
// Everything is drawn on the current console (console/console.h); texts are code page
// 437. Not thread-safe (the program has one thread).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "participant/participant.h"
#include "console/keys.h"
#include "console/screen.h"
#include "store/isam.h"

namespace app {

// ---- Application state ----
//
// The state every command shares: one instance for the whole run. The Browser fills
// current_record, current_ref and current_key; the commands use current_record as
// their work buffer. lock_retry is set by AbortOnLock (below) and tells a caller after
// a retried store call whether the operator gave up.

struct AppState {
  participant::ParticipantRecord current_record;         // the record under the Browser's cursor
  RecordRef current_ref = 0;                      // its reference; 0 = none
  std::uint16_t key_number = participant::kKeyLastName;  // the index ordering the Browser, 1..5
  std::string current_key;                        // key of the current record in index key_number
  std::uint8_t browser_command = 0;               // the command the Browser returned; 0 = none
  bool save_mode_flag = false;                    // Save mode chosen at start-up
  bool lock_retry = false;                        // the last store call stopped on a lock (or drive)
  participant::ParticipantRecord filter_record;          // the filter's patterns while filtering is on
  std::string club_name;  // code page 437, on the header line and the title; empty: their own texts
};

// The one instance.
AppState& State();

// Puts every item back to its start value (for start-up and tests).
void ResetState();

// No current entry and the Last Name order: the list shows from its first participant
// (at start-up and after a rebuild).
void ShowListFromTheStart();

// ---- Colour roles ----
//
// The five colour roles the application paints with, and the two colour sets they
// are chosen from once at start-up by the display's video mode.
//
//   role             mode 3 (colour text)   any other mode   used for
//   NormalColour     0x6B                   0x07             Browser rows, text, form fields
//   HighlightColour  0x1E                   0x70             cursor row, active field, titles
//   HeadingColour    0x4F                   0x0F             column heading above the rows
//   FormColour       0x4E                   0x07             form window, prompts, delimiters
//   HeaderColour     0x1F                   0x0F             header line, frames, message line
//
// The roles are program-wide values; they hold the colour set until ChooseColours
// runs.

struct ColourSet {
  std::uint8_t normal = 0;
  std::uint8_t highlight = 0;
  std::uint8_t heading = 0;
  std::uint8_t form = 0;
  std::uint8_t header = 0;
  bool operator==(const ColourSet&) const = default;
};

inline constexpr int kColourVideoMode = 3;
inline constexpr ColourSet kColourTextSet{0x6B, 0x1E, 0x4F, 0x4E, 0x1F};
inline constexpr ColourSet kMonochromeSet{0x07, 0x70, 0x0F, 0x07, 0x0F};

// The set for a video mode: only mode 3 selects the colour set.
const ColourSet& ColourSetForMode(int video_mode);

// Takes the set for the console's current video mode into the roles and turns the
// console's colour-to-monochrome mapping off (the set already suits the display).
void ChooseColours();

// The roles in force.
const ColourSet& Colours();
void SetColours(const ColourSet& set);

std::uint8_t NormalColour();
std::uint8_t HighlightColour();
std::uint8_t HeadingColour();
std::uint8_t FormColour();
std::uint8_t HeaderColour();

// ---- Screen layout ----
//
// The application's 80 x 25 screen (1-based rows and columns):
//
//   row 1        header line (ShowHeaderLine)
//   rows 2, 24   top and bottom border of the main frame, columns 1-80
//   row 3        column heading of the Browser, columns 2-79
//   rows 4-23    the Browser's 20 rows, columns 2-79
//   row 25       message line (ShowMessageLine)
//
// The main frame uses the frame characters 0xD5 0xB8 0xD4 0xBE 0xCD 0xB3 (code
// page 437: double horizontal, single vertical) in HeaderColour, with no title.

inline constexpr int kHeaderRow = 1;
inline constexpr int kFrameTopRow = 2;
inline constexpr int kFrameBottomRow = 24;
inline constexpr int kHeadingRow = 3;
inline constexpr int kFirstListRow = 4;
inline constexpr int kListRows = 20;
inline constexpr int kListFirstColumn = 2;
inline constexpr int kListWidth = 78;
inline constexpr int kMessageRow = 25;
inline constexpr int kScreenWidth = console::kScreenColumns;

inline constexpr console::FrameSet kMainFrame{0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};

// ---- Header line ----
//
// The header line (row 1) above the main frame: the club line (the club's name when one
// is set, AppState::club_name, at most 33 characters) with the title centred on column
// 50, the filter marker while the Browser filters (BrowserFiltering), and the name of
// the key that orders the list (AppState::key_number).

inline constexpr std::string_view kClubLine = "Your club name goes here";
inline constexpr int kTitleCentre = 50;
inline constexpr int kFilterMarkerColumn = 42;
inline constexpr std::string_view kFilterMarker = "\xAE    Filter    \xAF";  // « … »
inline constexpr int kKeyNameColumn = 64;

// The text shown at column 64 for a key number; empty for a number outside 1..5.
std::string_view KeyNameText(int key_number);

// Draws the main frame (rows 2-24), then row 1 with the title (cut to 80 characters;
// what would fall beyond column 80 is dropped), all in HeaderColour.
void ShowHeaderLine(std::string_view title);

// ---- Message-line dialogue ----
//
// How every command talks to the operator on the message line (row 25), and the one
// wait for a key or a mouse button. Questions and notices are one line in HeaderColour.
// Yes/no questions show their default letter in brackets and take Enter for it; menus
// (AskChar) take only their listed characters and ignore every other key; notices that
// wait end with " Press any key...". None of these keeps state of its own.

inline constexpr std::uint8_t kEnterChar = 0x0D;
inline constexpr std::uint8_t kEscChar = 0x1B;
inline constexpr int kNoticeHz = 700;
inline constexpr int kNoticeMs = 100;
inline constexpr std::string_view kPressAnyKey = " Press any key...";

// One key or mouse button. Without mouse events it is ReadKeyCode. With them it
// idles until a key or a button comes: a key is returned as it is, the right
// button as Esc (0x001B) and any other button as Enter (0x000D).
console::KeyWord WaitKey();

// The text made exactly 80 characters long at row 25, column 1 in HeaderColour;
// the cursor goes to row 25, column length(text) + 2. An empty text clears the line.
void ShowMessageLine(std::string_view text);

// Shows the prompt, throws away the keys typed ahead, then waits until a key whose
// character, upper-cased (a-z only), is in `allowed`; clears the line and returns it.
// `allowed` holds Enter (0x0D) and capital letters; a key of character 0 (extended
// keys, Ctrl-Break) never answers. F1 shows the keys of the question (`allowed` with
// Enter) or of the menu (keys_help.h) and the wait goes on. A left (or centre) click
// on a choice of the prompt (MenuLetterAt) answers with its letter when it is allowed;
// elsewhere, and for a question, it answers Enter when Enter is allowed. AskMenu with
// the prompt and `allowed` alone.
std::uint8_t AskChar(std::string_view allowed, std::string_view prompt);

// A menu on the message line. The prompt names each choice by the letter before a ")"
// ("C)adet", "M(A)iling List"); a choice's words run up to a comma or two blanks.
struct Menu {
  std::string_view prompt;
  std::string_view letters;  // the capital letters it takes (Enter too, for a question)
  std::uint8_t leave = 0;    // the letter Esc and the right button answer; 0: both ignored
  // F1's box: what the choices do; empty: only which letters the menu takes.
  std::span<const std::string_view> help = {};
};

// AskChar over the menu, and Esc and the right button answer its leave letter.
std::uint8_t AskMenu(const Menu& menu);

// The letter of the choice whose words take the column (1-based) of the prompt laid
// on the message line from column 1, upper-cased; 0 where no choice is.
std::uint8_t MenuLetterAt(std::string_view prompt, int column);

// The prompt with " [" default "]"; Y, N (either case) and Enter, which stands for
// the default, answer; Esc and every other key are ignored. True for Y.
bool AskYesNo(std::string_view prompt, char default_letter);

// The line of a notice that waits: " " + text (a "." added unless it ends with one) +
// " Press any key...", the text cut so that the whole line fits the 80 columns.
std::string NoticeLine(std::string_view text);
// Whether NoticeLine shows the text whole.
bool NoticeFits(std::string_view text);

// With wait: NoticeLine(text), a 700 Hz tone for 100 ms when sound is set, then one
// WaitKey; the line stays. Without wait: " " + text, and the call returns at once.
void ShowNotice(std::string_view text, bool wait, bool sound);

// The text as it is, a pause of the given length, then the line is cleared.
void ShowTimedMessage(std::string_view text, int milliseconds);

// " IsamError: <code>. Press any key..." with the tone; waits for a key.
void ShowIsamError(int code);

// While printing: false when no key is waiting; otherwise the waiting keys are
// thrown away and "Do you really wish to quit?" [N] is asked. Yes: true. No: the
// line shows "Press any key to abort print " again and the result is false.
bool PrintAbortRequested();

// ---- Retry protocol of the record-store calls ----
//
// A call that ends with an error of kind try again (a lock, or a drive that is not
// ready) asks "A lock prevents access. Try again?" [Y]: Yes makes the call again, No
// abandons the whole command, which then returns to the Browser without a further
// message. After the loop the caller tests IsamSuccess as usual; AppState::lock_retry
// tells whether the operator gave up.

// Sets AppState::lock_retry to whether the last store call ended with an error of kind
// try again. When it did, asks whether to try again: true (abandon) on No, false on
// Yes. Otherwise false.
bool AbortOnLock();

// Makes the store call, and again while it stops on a lock and the operator asks to
// try again. False when the operator gave up (lock_retry stays true); true otherwise,
// whatever IsamSuccess then says. The call fires once per try and may make any store
// call.
bool Retrying(const std::function<void()>& store_call);

// Walks an index of the participant fileblock record by record, in index order,
// through the retry protocol (the search and the printed lists): steps index key_number
// to its next entry (ref and key: the entry reached last, as IndexNext takes and gives
// them) and reads that entry's record into `record`.
//
// Passing the end of the index (kErrNoNext) steps once more, which brings the index to
// its first entry, reads that record, and returns false. False also when the operator
// gave up at a lock question during a step. True otherwise, even after another failure:
// the caller tests IsamSuccess, and AppState::lock_retry to know whether the operator
// gave up (also possible during the read, which then returns what the step gave).
bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       participant::ParticipantRecord& record);

}  // namespace app
