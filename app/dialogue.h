// How every command talks to the operator on the message line (row 25), and the one
// wait for a key or a mouse button. Questions and notices are one line in HeaderColour.
// Yes/no questions show their default letter in brackets and take Enter for it; menus
// (AskChar) take only their listed characters and ignore every other key; notices that
// wait end with " Press any key...". None of these keeps state of its own.
//
// Everything is drawn on the current console (console/console.h); texts are code page
// 437. Not thread-safe (the program has one thread).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace app {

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

}  // namespace app
