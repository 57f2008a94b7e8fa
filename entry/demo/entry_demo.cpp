// entry-demo: a small entry screen on the real terminal, to try the entry engine by
// hand and to drive it from the tmux tests. Five fields (a name, a telephone number
// through a picture with literals, a choice, a yes/no and a score); Ctrl-J (Ctrl-Enter)
// ends it, Esc abandons the current field and ends it. The values are then shown, and
// any key ends the program.
#include <cstdint>
#include <string>

#include "console/console.h"
#include "console/terminal.h"
#include "entry/define_field.h"
#include "entry/entry_defaults.h"
#include "entry/entry_draw.h"
#include "entry/entry_field.h"
#include "entry/entry_screen.h"
#include "entry/run_entry_screen.h"

namespace {

constexpr std::uint8_t kWindow = 0x1F;
constexpr std::uint8_t kFrame = 0x1E;
constexpr std::uint8_t kActive = 0x4F;
constexpr std::uint8_t kMessage = 0x70;
constexpr const char* kClasses[] = {"BAREBOW  ", "LIMITED  ", "BOWHUNTER", "UNLIMITED"};

void ShowMessage(std::string_view text) {
  console::FillCells(80, ' ', 25, 1, kMessage);
  console::PutText(text, 25, 2, kMessage);
}

void StepClass(std::uint8_t* value, std::uint16_t, int step, std::string& text) {
  *value = static_cast<std::uint8_t>((*value + 4 + step) % 4);
  text = kClasses[*value];
}

}  // namespace

int main() {
  using namespace entry;
  console::TerminalConsole terminal;
  console::SetTextAttr(0x07);
  console::ClearScreen();
  console::PutText("Entry demo: Ctrl-J ends, Esc abandons", 1, 2, 0x07);

  std::string name;
  std::string phone;
  std::uint8_t bow_class = 0;
  std::uint8_t member = 0;
  std::int16_t score = 0;

  EntryScreen screen;
  EntryScreenInit(screen);
  EntryPromptColours(kWindow);
  EntryFieldColours(0x70);
  EntryActiveColour(kActive);
  EntryControlColour(kActive);
  EntryScreenWindow(screen, 5, 3, 75, 14, 1, kWindow, kFrame);  // interior: columns 6–74, rows 4–13
  EntryDelimiters(screen, '[', ']', kWindow, kWindow);
  EntryEdgeMode(screen, kWrapAround);
  EntryErrorBeep(screen, true);
  EntryClearOnFirstKey(true);
  screen.error_proc = [](EntryScreen&, std::uint8_t, std::string_view message) {
    ShowMessage(message);
    EntryBeep();
  };
  screen.pre_edit_proc = [](EntryScreen& s) {
    static const char* help[] = {"Enter the last name", "Enter the telephone number",
                                 "Space, + or - choose the class", "Member of the club? Y/N",
                                 "Enter the score (0 to 500)"};
    if (s.current_index < 5) ShowMessage(help[s.current_index]);
  };
  DefinePictureField(screen, "Name", 1, 2, std::string(20, 'A'), 1, 14, 15, 0, nullptr, &name);
  DefinePictureField(screen, "Phone", 3, 2, "999-999-9999", 3, 14, 0, 1,
                     [](const EntryField& f, std::uint8_t& code, std::string& message) {
                       return CheckEntryMask("ppp-uuu-uuuu", f, code, message);
                     },
                     &phone);
  DefineChoiceField(screen, "Class", 5, 2, "XXXXXXXXX", 5, 14, 2, 1, StepClass, &bow_class);
  DefineBooleanField(screen, "Member", 7, 2, "", 7, 14, 3, &member);
  DefineNumberField(screen, "Score", 9, 2, "999", 9, 14, 4, 0, 500, &score);
  EnableEntryMouse();

  EntryScreenClear(screen);
  const std::uint8_t command = RunEntryScreen(screen, 0, false);

  console::FillCells(80, ' ', 25, 1, 0x07);
  const int row = 16;
  console::PutText("Command: " + std::to_string(command), row, 2, 0x07);
  console::PutText("Name: [" + name + "]", row + 1, 2, 0x07);
  console::PutText("Phone: [" + phone + "]", row + 2, 2, 0x07);
  console::PutText("Class: " + std::to_string(bow_class), row + 3, 2, 0x07);
  console::PutText("Member: " + std::to_string(member), row + 4, 2, 0x07);
  console::PutText("Score: " + std::to_string(score), row + 5, 2, 0x07);
  console::PutText("Press any key", row + 7, 2, 0x07);
  console::ReadKeyCode();
  return 0;
}
