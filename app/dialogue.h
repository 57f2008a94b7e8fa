// The dialogue layer: how every command talks to the operator on the message line
// (row 25), and the one wait for a key or a mouse button.
//
// Questions and notices are one line in HeaderColour. Yes/no questions show their
// default letter in brackets and take Enter for it; menus (AskChar) take only their
// listed characters and ignore every other key; notices that wait end with
// " Press any key...". Everything goes through the current console (console.h);
// texts are code page 437. None of these keeps state of its own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/keys.h"

namespace app {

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
// keys, Ctrl-Break) never answers.
std::uint8_t AskChar(std::string_view allowed, std::string_view prompt);

// The prompt with " [" default "]"; Y, N (either case) and Enter, which stands for
// the default, answer; Esc and every other key are ignored. True for Y.
bool AskYesNo(std::string_view prompt, char default_letter);

// With wait: " " + text (a "." added unless it ends with one) + " Press any key...",
// a 700 Hz tone for 100 ms when sound is set, then one WaitKey; the line stays.
// Without wait: " " + text, and the call returns at once.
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
