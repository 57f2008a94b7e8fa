// The dialogue layer: application state, colour roles, header line, message-line
// dialogue and the retry protocol of store calls.
#include "app/dialogue.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/keys_help.h"
#include "browser/browser_settings.h"
#include "console/console.h"
#include "store/errors.h"
#include "store/isam.h"
#include "text/text_fit.h"

namespace app {

// ---- Application state ----

AppState& State() {
  static AppState state;
  return state;
}

void ResetState() { State() = AppState(); }

void ShowListFromTheStart() {
  AppState& state = State();
  state.current_ref = 0;
  state.key_number = participant::kKeyLastName;
  state.current_key.clear();
}

// ---- Colour roles ----

namespace {

ColourSet roles = kColourTextSet;

}  // namespace

const ColourSet& ColourSetForMode(int video_mode) {
  return video_mode == kColourVideoMode ? kColourTextSet : kMonochromeSet;
}

void ChooseColours() {
  roles = ColourSetForMode(console::VideoMode());
  console::SetColourMapping(false);
}

const ColourSet& Colours() { return roles; }
void SetColours(const ColourSet& set) { roles = set; }

std::uint8_t NormalColour() { return roles.normal; }
std::uint8_t HighlightColour() { return roles.highlight; }
std::uint8_t HeadingColour() { return roles.heading; }
std::uint8_t FormColour() { return roles.form; }
std::uint8_t HeaderColour() { return roles.header; }

// ---- Header line ----

namespace {

constexpr std::array<std::string_view, 5> kKeyNames = {
    " Key: Last Name ", " Key: Total Score", " Key: City ", " Key: Class ", " Key : Home Club"};

}  // namespace

std::string_view KeyNameText(int key_number) {
  if (key_number < 1 || key_number > static_cast<int>(kKeyNames.size())) return {};
  return kKeyNames[static_cast<std::size_t>(key_number - 1)];
}

void ShowHeaderLine(std::string_view title) {
  console::DrawFrame(1, kFrameTopRow, kScreenWidth, kFrameBottomRow, HeaderColour(), HeaderColour(),
                     "", kMainFrame);
  const std::string& club = State().club_name;
  std::string line = text::PadOrTruncate(club.empty() ? kClubLine : std::string_view(club), kScreenWidth);
  const int n = std::min(static_cast<int>(title.size()), kScreenWidth);
  const int start = kTitleCentre - n / 2;  // 0-based index of the title's first character
  for (int i = 0; i < n && start + i < kScreenWidth; ++i) {
    line[static_cast<std::size_t>(start + i)] = title[static_cast<std::size_t>(i)];
  }
  console::PutText(line, kHeaderRow, 1, HeaderColour());
  if (browser::BrowserFiltering()) {
    console::PutText(kFilterMarker, kHeaderRow, kFilterMarkerColumn, HeaderColour());
  }
  console::PutText(KeyNameText(State().key_number), kHeaderRow, kKeyNameColumn, HeaderColour());
}

// ---- Message-line dialogue ----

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
  const auto allows = [&menu](std::uint8_t c) {
    return c != 0 && menu.letters.find(static_cast<char>(c)) != std::string_view::npos;
  };
  const bool question = allows(kEnterChar);
  ShowMessageLine(menu.prompt);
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

std::uint8_t MenuLetterAt(std::string_view prompt, int column) {
  const std::size_t at = static_cast<std::size_t>(column - 1);
  if (column < 1 || at >= prompt.size() || prompt[at] == ' ' || prompt[at] == ',') return 0;
  // The choice's words: from the last comma or double blank before the column to the
  // next one after it.
  const auto ends_here = [&prompt](std::size_t i) {
    return prompt[i] == ',' || (prompt[i] == ' ' && (i + 1 == prompt.size() || prompt[i + 1] == ' '));
  };
  const auto starts_here = [&prompt](std::size_t i) {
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

// ---- Retry protocol of the record-store calls ----

bool AbortOnLock() {
  State().lock_retry = IsamErrorKind() == store::ErrorKind::kTryAgain;
  if (!State().lock_retry) return false;
  return !AskYesNo("A lock prevents access. Try again?", 'Y');
}

bool Retrying(const std::function<void()>& store_call) {
  do {
    store_call();
    if (AbortOnLock()) return false;
  } while (State().lock_retry);
  return true;
}

bool NextRecordInOrder(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                       participant::ParticipantRecord& record) {
  const auto step = [&] { IndexNext(fileblock, key_number, ref, key); };
  if (!Retrying(step)) return false;
  bool result = true;
  if (!IsamSuccess && IsamError == store::kErrNoNext) {
    // At depth 0 again: the next step starts over at the first entry.
    if (!Retrying(step)) return false;
    result = false;
  }
  if (IsamSuccess) Retrying([&] { RecordRead(fileblock, ref, record.Bytes()); });
  return result;
}

}  // namespace app
