// The message-line dialogue: questions, menus, notices and the wait for a key.
#include "app/dialogue.h"

#include <algorithm>
#include <string>

#include "app/colours.h"
#include "app/keys_help.h"
#include "app/screen_layout.h"
#include "console/console.h"
#include "text/text_fit.h"

namespace app {

namespace {

void DiscardTypedAhead() {
  while (console::KeyWaiting()) console::ReadChar();
}

// Bytes outside a-z, the accented letters of code page 437 among them, come back unchanged.
std::uint8_t UpCaseAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

console::KeyWord WaitKey() {
  if (!console::MousePresent() || !console::MouseEvents()) return console::ReadKeyCode();
  // A press answers, not a button still held: the button of a click already taken may
  // come up only later, and the keys typed meanwhile must not wait for another click.
  const console::KeyWord key = console::ReadKeyOrClick();
  if (!console::IsMouseKeyWord(key)) return key;
  return key == console::kMouseRight ? console::KeyWord{kEscChar} : console::KeyWord{kEnterChar};
}

void ShowMessageLine(std::string_view text) {
  console::PutText(text::PadOrTruncate(text, kScreenWidth), kMessageRow, 1, HeaderColour());
  console::MoveCursor(static_cast<int>(text.size()) + 2, kMessageRow);
}

std::uint8_t AskChar(std::string_view allowed, std::string_view prompt) {
  return AskMenu(Menu{prompt, allowed});
}

std::uint8_t AskMenu(const Menu& menu) {
  // Character 0 is refused before the search because 0 means "no answer yet" in the loop below.
  const auto allows = [&menu](std::uint8_t c) {
    return c != 0 && menu.letters.find(static_cast<char>(c)) != std::string_view::npos;
  };
  // Enter among the letters is what marks a yes/no question; it selects the F1 help and what a
  // click beside the choices does.
  const bool question = allows(kEnterChar);
  ShowMessageLine(menu.prompt);
  // Comes after the prompt is drawn, so a key pressed before the operator could read it cannot
  // answer.
  DiscardTypedAhead();
  std::uint8_t answer = 0;
  while (answer == 0) {
    const console::KeyWord key = console::ReadKeyOrClick();  // the keyboard alone without mouse events
    if (key == console::kKeyF1) {
      if (question) {
        ShowKeysHelp(HelpScreen::kQuestion, menu.letters);
      } else {
        ShowMenuHelp(menu);
      }
    } else if (key == console::kMouseRight || console::KeyChar(key) == kEscChar) {
      // The leave letter is not checked against the menu's letters, so it may be one that no key
      // can give. With leave 0 the loop simply goes on. This test must precede the general mouse
      // branch, which would take the right button for a click on a choice.
      answer = menu.leave;
    } else if (console::IsMouseKeyWord(key)) {
      const std::uint8_t letter = console::ClickRow() == kMessageRow
                                      ? MenuLetterAt(menu.prompt, console::ClickColumn())
                                      : std::uint8_t{0};
      answer = allows(letter) ? letter : question ? kEnterChar : 0;
    } else {
      answer = UpCaseAscii(console::KeyChar(key));
      if (!allows(answer)) answer = 0;
    }
  }
  ShowMessageLine("");
  return answer;
}

// Widens from the clicked column to the whole choice, then takes the letter before its first ")".
// In "Sort by   C)adet   E)xit" column 14 is the "d"; the words run from index 10 up to 16,
// "C)adet", and give C. "Sort by" has no bracket and gives 0.
std::uint8_t MenuLetterAt(std::string_view prompt, int column) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (column < 1 || at >= prompt.size() || prompt[at] == ' ' || prompt[at] == ',') return 0;
  // The choice's words: from the last comma or double blank before the column to the
  // next one after it.
  const auto ends_here = [&prompt](std::size_t i) {
    // A single blank does not end a choice, so "M(A)iling List" stays in one piece; a click on
    // that blank itself has already returned 0.
    return prompt[i] == ',' || (prompt[i] == ' ' && (i + 1 == prompt.size() || prompt[i + 1] == ' '));
  };
  const auto starts_here = [&prompt](std::size_t i) {
    // After a comma the words begin with the blank that follows it, which does no harm as the
    // letter is looked for at the bracket. Index 0 counts as a start, which ends the backward
    // walk.
    return i == 0 || prompt[i - 1] == ',' || (prompt[i - 1] == ' ' && i >= 2 && prompt[i - 2] == ' ');
  };
  std::size_t first = at;
  while (!starts_here(first)) --first;
  std::size_t end = at;
  while (end < prompt.size() && !ends_here(end)) ++end;
  const std::string_view words = prompt.substr(first, end - first);
  const std::size_t bracket = words.find(')');
  if (bracket == std::string_view::npos || bracket == 0) return 0;
  const std::uint8_t letter = UpCaseAscii(static_cast<std::uint8_t>(words[bracket - 1]));
  return letter >= 'A' && letter <= 'Z' ? letter : 0;
}

bool AskYesNo(std::string_view prompt, char default_letter) {
  const auto letter = static_cast<char>(UpCaseAscii(static_cast<std::uint8_t>(default_letter)));
  std::string question(prompt);
  question += " [";
  question += letter;
  question += ']';
  // Having Enter in the list makes AskMenu treat this as a question, so a click anywhere on the
  // prompt but a choice gives the default.
  const char allowed[] = {static_cast<char>(kEnterChar), 'N', 'Y'};
  std::uint8_t answer = AskChar(std::string_view(allowed, sizeof allowed), question);
  if (answer == kEnterChar) answer = static_cast<std::uint8_t>(letter);
  return answer == 'Y';
}

namespace {

std::string NoticeStart(std::string_view text) {
  std::string line = " ";
  line += text;
  if (text.empty() || text.back() != '.') line += '.';
  return line;
}

// 80 columns less the 17 characters of kPressAnyKey leave 63 for the blank, the text and its
// period.
constexpr std::size_t kNoticeTextRoom = static_cast<std::size_t>(kScreenWidth) - kPressAnyKey.size();

}  // namespace

bool NoticeFits(std::string_view text) { return NoticeStart(text).size() <= kNoticeTextRoom; }

std::string NoticeLine(std::string_view text) {
  std::string line = NoticeStart(text);
  // What the operator must do stays whole: a text too long for the line is cut.
  line.resize(std::min(line.size(), kNoticeTextRoom));
  line += kPressAnyKey;
  return line;
}

// Without wait the sound flag has no effect and no period is added.
void ShowNotice(std::string_view text, bool wait, bool sound) {
  if (!wait) {
    std::string line = " ";
    line += text;
    ShowMessageLine(line);
    return;
  }
  ShowMessageLine(NoticeLine(text));
  if (sound) {
    console::Tone(kNoticeHz);
    console::Pause(kNoticeMs);
    console::ToneOff();
  }
  // Typed-ahead keys are not thrown away here as they are for a question, so one already waiting
  // acknowledges the notice.
  WaitKey();
}

void ShowTimedMessage(std::string_view text, int milliseconds) {
  ShowMessageLine(text);
  console::Pause(milliseconds);
  ShowMessageLine("");
}

void ShowIsamError(int code) { ShowNotice("IsamError: " + text::NumberText(code), true, true); }

bool PrintAbortRequested() {
  if (!console::KeyWaiting()) return false;
  // The key that interrupted the print is dropped: it raises the question but does not answer it.
  DiscardTypedAhead();
  if (AskYesNo("Do you really wish to quit?", 'N')) return true;
  // AskMenu cleared the line when it took the answer, so the hint has to be written again before
  // printing goes on.
  ShowMessageLine("Press any key to abort print ");
  return false;
}

}  // namespace app
