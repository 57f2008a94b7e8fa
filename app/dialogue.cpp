#include "app/dialogue.h"

#include "app/colours.h"
#include "app/screen_layout.h"
#include "console/console.h"
#include "text/text_fit.h"

namespace app {
namespace {

void DiscardTypedAhead() {
  while (console::KeyWaiting()) console::ReadChar();
}

std::uint8_t UpCaseAscii(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

console::KeyWord WaitKey() {
  if (!console::MousePresent() || !console::MouseEvents()) return console::ReadKeyCode();
  while (!console::KeyWaiting() && !console::ButtonDown()) console::GiveTimeSlice();
  if (console::KeyWaiting()) return console::ReadKeyCode();
  return console::ReadClick() == console::kMouseRight ? console::KeyWord{kEscChar}
                                                      : console::KeyWord{kEnterChar};
}

void ShowMessageLine(std::string_view text) {
  console::PutText(text::PadOrTruncate(text, kScreenWidth), kMessageRow, 1, HeaderColour());
  console::MoveCursor(static_cast<int>(text.size()) + 2, kMessageRow);
}

std::uint8_t AskChar(std::string_view allowed, std::string_view prompt) {
  ShowMessageLine(prompt);
  DiscardTypedAhead();
  std::uint8_t answer = 0;
  for (;;) {
    answer = UpCaseAscii(console::KeyChar(WaitKey()));
    if (answer != 0 && allowed.find(static_cast<char>(answer)) != std::string_view::npos) break;
  }
  ShowMessageLine("");
  return answer;
}

bool AskYesNo(std::string_view prompt, char default_letter) {
  const auto letter = static_cast<char>(UpCaseAscii(static_cast<std::uint8_t>(default_letter)));
  std::string question(prompt);
  question += " [";
  question += letter;
  question += ']';
  const char allowed[] = {static_cast<char>(kEnterChar), 'N', 'Y'};
  std::uint8_t answer = AskChar(std::string_view(allowed, sizeof allowed), question);
  if (answer == kEnterChar) answer = static_cast<std::uint8_t>(letter);
  return answer == 'Y';
}

void ShowNotice(std::string_view text, bool wait, bool sound) {
  std::string line = " ";
  line += text;
  if (!wait) {
    ShowMessageLine(line);
    return;
  }
  if (text.empty() || text.back() != '.') line += '.';
  line += kPressAnyKey;
  ShowMessageLine(line);
  if (sound) {
    console::Tone(kNoticeHz);
    console::Pause(kNoticeMs);
    console::ToneOff();
  }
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
  DiscardTypedAhead();
  if (AskYesNo("Do you really wish to quit?", 'N')) return true;
  ShowMessageLine("Press any key to abort print ");
  return false;
}

}  // namespace app
