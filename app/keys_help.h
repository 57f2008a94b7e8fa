// F1: the keys of the screen it is pressed on, in a framed box over the screen. Any
// key or mouse button closes the box, and the screen comes back as it was.
//
// The main list shows it for the Browser's help command (29), the participant form for
// the entry engine's help command (the engine's help hook), and every question and
// menu on the message line (AskChar) for F1 while it waits. The box is drawn on the
// current console over whatever is there; the cells, the cursor and its shape are put
// back when it closes. It waits for input itself (WaitKey), so it must not be shown
// from inside a pause.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/dialogue.h"

namespace app {

enum class HelpScreen {
  kMainList,  // the Browser over the participants
  kForm,      // the participant form while it is edited
  kQuestion,  // a yes/no question
  kMenu,      // a menu of letters (the print menus)
};

// The box's lines for a screen; for a menu, `letters` are the ones it takes.
std::vector<std::string> KeysHelpLines(HelpScreen screen, std::string_view letters = {});
// A menu's lines: its help (what each choice does), then how a choice is made and,
// when it has a leave letter, that Esc and the right button answer it.
std::vector<std::string> MenuHelpLines(const Menu& menu);

// Shows the box, waits for one key or button (used up), and restores the screen.
void ShowKeysHelp(HelpScreen screen, std::string_view letters = {});
void ShowMenuHelp(const Menu& menu);

// The mention of F1 on the main list, at the right of the main frame's bottom border
// (the menu line below it has no room left), and the cells a click on it takes.
inline constexpr std::string_view kHelpMention = " F1-Help ";
inline constexpr int kHelpMentionRow = 24;
inline constexpr int kHelpMentionColumn = 71;
void ShowHelpMention();
bool OnHelpMention(int column, int row);

}  // namespace app
