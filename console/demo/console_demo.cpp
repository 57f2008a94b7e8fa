// console-demo: a frame, text in a few colours, and an echo of every key and
// click, to try the console on a real terminal. Esc twice in a row ends it.
#include <cstdio>
#include <deque>
#include <string>

#include "console/console.h"
#include "console/terminal.h"

namespace {

std::string Hex(console::KeyWord key) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", key);
  return text;
}

void DrawStatic() {
  using namespace console;
  // Must come before ClearScreen, which clears with the current text attribute.
  SetTextAttr(0x07);
  ClearScreen();
  // DrawFrame takes columns before rows (left, top, right, bottom), whereas PutText and FillCells
  // take the row first. The frame ends at row 24, leaving row 25 for the status line.
  DrawFrame(1, 1, 80, 24, 0x1F, 0x1E, " Console demo ");
  PutText("Frame and title: 1F/1E", 3, 3, 0x1F);
  PutText("Browser rows: 6B", 4, 3, 0x6B);
  PutText("Heading: 4F", 5, 3, 0x4F);
  PutText("Blinking: 9F", 6, 3, 0x9F);
  PutText("Shades \xB0\xB1\xB2 \xDB  quotes \xAE\xAF  arrows \x18\x19  accents \x82\x87\x80", 7, 3, 0x07);
  PutText(std::string("Video mode ") + std::to_string(VideoMode()) +
              (MousePresent() ? ", mouse present" : ", no mouse"),
          8, 3, 0x07);
  PutText("Keys:", 10, 3, 0x07);
  PutText("Typed:", 12, 3, 0x07);
  PutText("Click:", 14, 3, 0x07);
  FillCells(80, ' ', 25, 1, 0x70);
  PutText(" Esc twice ends the demo", 25, 1, 0x70);
}

}  // namespace

int main() {
  using namespace console;
  TerminalConsole terminal;
  if (MousePresent()) SetMouseEvents(true);
  SetWaitForRelease(true);
  DrawStatic();
  std::deque<std::string> keys;
  std::string typed;
  // Differs from Esc, so a first Esc cannot end the demo.
  KeyWord previous = 0xFFFF;
  for (;;) {
    MoveCursor(10 + static_cast<int>(typed.size()), 12);
    HalfBlockCursor();
    // This wait also brings the terminal up to date, so the loop never refreshes explicitly.
    const KeyWord key = ReadKeyOrClick();
    if (IsMouseKeyWord(key)) {
      FillCells(70, ' ', 14, 10, 0x07);
      PutText(Hex(key) + " at column " + std::to_string(ClickColumn()) + ", row " +
                  std::to_string(ClickRow()),
              14, 10, 0x07);
    } else {
      if (key == kKeyEsc && previous == kKeyEsc) break;
      keys.push_back(Hex(key));
      // Each entry takes five cells, so 13 of them fill 65 of the 70 cleared; columns 10 to 79
      // stop short of the frame.
      if (keys.size() > 13) keys.pop_front();
      std::string line;
      for (const std::string& k : keys) line += k + " ";
      FillCells(70, ' ', 10, 10, 0x07);
      PutText(line, 10, 10, 0x07);
      const std::uint8_t ch = KeyChar(key);
      // The limit of 60 keeps the cursor at column 70 or less.
      if (ch >= 0x20 && ch != 0x7F && typed.size() < 60) typed += static_cast<char>(ch);
      FillCells(70, ' ', 12, 10, 0x07);
      PutText(typed, 12, 10, 0x0F);
    }
    // Clicks are recorded too, so Esc, click, Esc does not quit.
    previous = key;
  }
  SetTextAttr(0x07);
  ClearScreen();
  return 0;
}
