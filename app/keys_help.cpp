// The F1 box: the keys of each screen, the box itself, and the mention on the main list.
#include "app/keys_help.h"

#include <algorithm>
#include <array>

#include "app/colours.h"
#include "app/dialogue.h"
#include "app/screen_layout.h"
#include "console/console.h"

namespace app {
namespace {

constexpr std::string_view kCloseLine = "Any key closes this box.";

// The count in the type must follow the list. One line too many does not compile, but one too few
// leaves an empty entry that shows as a blank row in the box.
constexpr std::array<std::string_view, 13> kMainListKeys = {
    "Up, Down, PgUp, PgDn    move through the list",
    "Ctrl-PgUp, Ctrl-PgDn    first, last participant",
    "Left, Right, Home, End  scroll the rows sideways",
    "Enter                   change the participant",
    "F2   add a participant  F3   delete it",
    "F4   find by example    F5   next order",
    "F6   filter the list    F8   print lists",
    "F9   counts and mode    F10  rebuild the files",
    "Esc                     quit the program",
    "",
    "Mouse: a click on a row goes there, a second",
    "click changes it; the right button is Esc. The",
    "wheel scrolls; the bar's thumb can be dragged.",
};

// The longest of the tables, and so the one that limits the box's height: 16 lines, the blank and
// closing lines, and 4 rows for frame and margin make 22 rows.
constexpr std::array<std::string_view, 16> kFormKeys = {
    "Enter                   next field",
    "Tab, Shift-Tab          next, previous part",
    "Up, Down                field above, below",
    "Left, Right, Home, End  move in the field",
    "Ins                     insert or overwrite",
    "Del, Backspace          delete a character",
    "Ctrl-Y                  clear the field",
    "Ctrl-R                  undo this field's changes",
    "Space, +, -             next or previous choice",
    "Ctrl+Enter or Ctrl-J    done: keep the entries",
    "                        (also Ctrl-K D)",
    "Esc                     abort the form",
    "",
    "A field typed full moves on by itself: after a",
    "score's third digit an Enter skips the next field.",
    "Find and Filter: a blank Gender or Class is any.",
};

constexpr std::array<std::string_view, 3> kQuestionKeys = {
    "Y                       yes",
    "N                       no",
    "Enter                   the answer shown in [ ]",
};

// The whole screen as it was: cells, cursor and its shape.
class ScreenSnapshot {
 public:
  // Takes the screen as it is at this moment, so it must be constructed before anything of the box
  // is drawn or the cursor is hidden.
  ScreenSnapshot()
      : column_(console::CursorColumn()), row_(console::CursorRow()), shape_(console::CursorShape()) {
    const console::Screen& screen = console::CurrentConsole().screen();
    for (int r = 1; r <= console::kScreenRows; ++r) {
      for (int c = 1; c <= console::kScreenColumns; ++c) cells_[Index(r, c)] = screen.At(r, c);
    }
  }
  // Nothing calls this when the object goes out of scope; the owner must. Each cell is written
  // back with its own character and attribute, and the cursor's place and shape come last.
  void Restore() const {
    for (int r = 1; r <= console::kScreenRows; ++r) {
      for (int c = 1; c <= console::kScreenColumns; ++c) {
        const console::Cell& cell = cells_[Index(r, c)];
        console::FillCells(1, cell.ch, r, c, cell.attr);
      }
    }
    console::MoveCursor(column_, row_);
    console::SetCursorShape(shape_);
  }

 private:
  static std::size_t Index(int row, int column) {
    // Rows and columns count from 1, the array from 0: on a screen 80 columns wide, row 1 column 1
    // is 0 and row 2 column 1 is 80.
    return static_cast<std::size_t>((row - 1) * console::kScreenColumns + column - 1);
  }
  std::array<console::Cell, console::kScreenColumns * console::kScreenRows> cells_{};
  int column_;
  int row_;
  std::uint16_t shape_;
};

std::string_view Title(HelpScreen screen) {
  switch (screen) {
    case HelpScreen::kMainList: return " Keys of the main list ";
    case HelpScreen::kForm: return " Keys of the form ";
    case HelpScreen::kQuestion: return " Keys of the question ";
    case HelpScreen::kMenu: return " Keys of the menu ";
  }
  // Reached only for a value that is none of the enumerators. The switch has no default, so a
  // compiler can warn when a new screen is left out.
  return " Keys ";
}

}  // namespace

std::vector<std::string> KeysHelpLines(HelpScreen screen, std::string_view letters) {
  std::vector<std::string> lines;
  // Copies a table of any length into strings, since the tables differ in size and so in type.
  const auto take = [&lines](const auto& table) { lines.assign(table.begin(), table.end()); };
  switch (screen) {
    case HelpScreen::kMainList: take(kMainListKeys); break;
    case HelpScreen::kForm: take(kFormKeys); break;
    case HelpScreen::kQuestion: take(kQuestionKeys); break;
    // Only this case uses the letters. The menu made here has no help text, so its lines begin
    // with the one about the letters.
    case HelpScreen::kMenu: lines = MenuHelpLines(Menu{{}, letters}); break;
  }
  return lines;
}

std::vector<std::string> MenuHelpLines(const Menu& menu) {
  std::vector<std::string> lines(menu.help.begin(), menu.help.end());
  // A blank line sets the menu's own help apart; without help the box would begin with an empty
  // row.
  if (!lines.empty()) lines.emplace_back();
  std::string shown;
  for (const char letter : menu.letters) {
    // Only capitals are named: other characters the menu takes are left out of the list. "LUA"
    // becomes "L, U, A".
    if (letter < 'A' || letter > 'Z') continue;
    if (!shown.empty()) shown += ", ";
    shown += letter;
  }
  lines.push_back("A letter of the menu chooses: " + shown + ".");
  lines.push_back("So does a click on a choice's words.");
  // A leave letter of 0 means that the menu has none, and the line about Esc is left out.
  if (menu.leave != 0) {
    lines.push_back(std::string("Esc or the right button: ") + static_cast<char>(menu.leave) + ".");
  }
  lines.push_back("Every other key is passed over.");
  return lines;
}

namespace {

// Takes the lines by value because it adds to them. The order matters: save the screen, draw, wait
// for a key, restore.
void ShowBox(HelpScreen screen, std::vector<std::string> lines) {
  const ScreenSnapshot before;
  lines.emplace_back();
  lines.emplace_back(kCloseLine);
  // The closing line is already among the lines here, so the width covers it as well as the title
  // in the frame.
  std::size_t width = Title(screen).size();
  for (const std::string& line : lines) width = std::max(width, line.size());

  // A blank column and row inside the frame on every side, the box in the middle.
  const int columns = static_cast<int>(width) + 4;
  const int rows = static_cast<int>(lines.size()) + 4;
  // For the form's keys the longest line has 50 characters, so the box has 54 columns; on an
  // 80-column screen it runs from 14 to 67 with 13 free on each side. When the free columns are
  // odd in number, the extra one falls on the right.
  const int left = (kScreenWidth - columns) / 2 + 1;
  const int top = (console::kScreenRows - rows) / 2 + 1;
  // The fill covers the border cells too, so it has to come before the frame and the text.
  console::FillBox(top, left, rows, columns, HeaderColour(), ' ');
  console::DrawFrame(left, top, left + columns - 1, top + rows - 1, HeaderColour(), HighlightColour(),
                     Title(screen), kMainFrame);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    console::PutText(lines[i], top + 2 + static_cast<int>(i), left + 2, HeaderColour());
  }
  console::SetCursorShape(console::kCursorHidden);
  // The key is dropped, whatever it is, so it does not reach the screen underneath as a command or
  // an answer.
  WaitKey();
  before.Restore();
}

}  // namespace

void ShowKeysHelp(HelpScreen screen, std::string_view letters) { ShowBox(screen, KeysHelpLines(screen, letters)); }

// Unlike ShowKeysHelp with a list of letters, this has the whole menu, so the box also shows its
// help and leave letter.
void ShowMenuHelp(const Menu& menu) { ShowBox(HelpScreen::kMenu, MenuHelpLines(menu)); }

void ShowHelpMention() {
  // Written over the frame's bottom border, so it has to be drawn again after each drawing of the
  // main frame.
  console::PutText(kHelpMention, kHelpMentionRow, kHelpMentionColumn, HeaderColour());
}

bool OnHelpMention(int column, int row) {
  // The words, not the blanks around them.
  return row == kHelpMentionRow && column > kHelpMentionColumn &&
         column < kHelpMentionColumn + static_cast<int>(kHelpMention.size()) - 1;
}

}  // namespace app
