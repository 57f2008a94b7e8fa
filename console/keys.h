// Key words: the 16-bit values the console returns for keys and mouse buttons.
//
// A key word holds the character in its low byte and the PC keyboard scan code in
// its high byte. Extended keys (function keys, cursor keys, Ctrl with a cursor key)
// have the character 0; so do Ctrl-Break (the key word 0x0000) and the mouse
// buttons (0xEF00 and below). Printable characters are code page 437 bytes.
#pragma once

#include <cstdint>
#include <optional>

namespace console {

using KeyWord = std::uint16_t;

constexpr std::uint8_t KeyChar(KeyWord key) { return static_cast<std::uint8_t>(key & 0xFF); }
constexpr std::uint8_t KeyScan(KeyWord key) { return static_cast<std::uint8_t>(key >> 8); }
constexpr KeyWord MakeKeyWord(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<KeyWord>((scan << 8) | ch);
}

// The key word a PC keyboard gives for a character: the character with the scan
// code of its key on a US layout (0 for characters that have no key of their own,
// such as accented letters). Control characters 1..26 get their letter's scan code.
KeyWord KeyWordForChar(std::uint8_t ch);

// The key word of Alt with the key of a character, as a PC keyboard gives it: the
// character 0 and the key's scan code (the digit row, "-" and "=" have codes of their
// own, 0x78..0x83; Alt-Tab is 0xA500). Nothing for characters without a key of their
// own on a US layout and for the control characters other than Tab, Enter,
// Backspace (8 and 127) and Esc. No program binds these keys; they are decoded so that
// they arrive as one key instead of an Esc and a character.
std::optional<KeyWord> AltKeyWordForChar(std::uint8_t ch);

inline constexpr KeyWord kKeyCtrlBreak = 0x0000;

// Function keys.
inline constexpr KeyWord kKeyF1 = 0x3B00;
inline constexpr KeyWord kKeyF2 = 0x3C00;
inline constexpr KeyWord kKeyF3 = 0x3D00;
inline constexpr KeyWord kKeyF4 = 0x3E00;
inline constexpr KeyWord kKeyF5 = 0x3F00;
inline constexpr KeyWord kKeyF6 = 0x4000;
inline constexpr KeyWord kKeyF7 = 0x4100;
inline constexpr KeyWord kKeyF8 = 0x4200;
inline constexpr KeyWord kKeyF9 = 0x4300;
inline constexpr KeyWord kKeyF10 = 0x4400;
inline constexpr KeyWord kKeyF11 = 0x8500;
inline constexpr KeyWord kKeyF12 = 0x8600;

// Cursor and editing keys.
inline constexpr KeyWord kKeyHome = 0x4700;
inline constexpr KeyWord kKeyUp = 0x4800;
inline constexpr KeyWord kKeyPgUp = 0x4900;
inline constexpr KeyWord kKeyLeft = 0x4B00;
inline constexpr KeyWord kKeyCentre = 0x4C00;  // keypad 5 without NumLock
inline constexpr KeyWord kKeyRight = 0x4D00;
inline constexpr KeyWord kKeyEnd = 0x4F00;
inline constexpr KeyWord kKeyDown = 0x5000;
inline constexpr KeyWord kKeyPgDn = 0x5100;
inline constexpr KeyWord kKeyIns = 0x5200;
inline constexpr KeyWord kKeyDel = 0x5300;

// Ctrl with a cursor key.
inline constexpr KeyWord kKeyCtrlLeft = 0x7300;
inline constexpr KeyWord kKeyCtrlRight = 0x7400;
inline constexpr KeyWord kKeyCtrlEnd = 0x7500;
inline constexpr KeyWord kKeyCtrlPgDn = 0x7600;
inline constexpr KeyWord kKeyCtrlHome = 0x7700;
inline constexpr KeyWord kKeyCtrlPgUp = 0x8400;
inline constexpr KeyWord kKeyCtrlUp = 0x8D00;
inline constexpr KeyWord kKeyCtrlDown = 0x9100;

inline constexpr KeyWord kKeyShiftTab = 0x0F00;

// Keys that carry a character.
inline constexpr KeyWord kKeyTab = 0x0F09;
inline constexpr KeyWord kKeyEnter = 0x1C0D;
inline constexpr KeyWord kKeyCtrlEnter = 0x1C0A;  // character 10, like Ctrl-J
inline constexpr KeyWord kKeyEsc = 0x011B;
inline constexpr KeyWord kKeyBackspace = 0x0E08;
inline constexpr KeyWord kKeyCtrlBackspace = 0x0E7F;  // character 127
inline constexpr KeyWord kKeySpace = 0x3920;

// Ctrl letters: the control character with the letter's scan code.
inline constexpr KeyWord kKeyCtrlA = 0x1E01;
inline constexpr KeyWord kKeyCtrlB = 0x3002;
inline constexpr KeyWord kKeyCtrlC = 0x2E03;
inline constexpr KeyWord kKeyCtrlD = 0x2004;
inline constexpr KeyWord kKeyCtrlE = 0x1205;
inline constexpr KeyWord kKeyCtrlF = 0x2106;
inline constexpr KeyWord kKeyCtrlG = 0x2207;
inline constexpr KeyWord kKeyCtrlH = 0x2308;
inline constexpr KeyWord kKeyCtrlI = 0x1709;
inline constexpr KeyWord kKeyCtrlJ = 0x240A;
inline constexpr KeyWord kKeyCtrlK = 0x250B;
inline constexpr KeyWord kKeyCtrlL = 0x260C;
inline constexpr KeyWord kKeyCtrlM = 0x320D;
inline constexpr KeyWord kKeyCtrlN = 0x310E;
inline constexpr KeyWord kKeyCtrlO = 0x180F;
inline constexpr KeyWord kKeyCtrlP = 0x1910;
inline constexpr KeyWord kKeyCtrlQ = 0x1011;
inline constexpr KeyWord kKeyCtrlR = 0x1312;
inline constexpr KeyWord kKeyCtrlS = 0x1F13;
inline constexpr KeyWord kKeyCtrlT = 0x1414;
inline constexpr KeyWord kKeyCtrlU = 0x1615;
inline constexpr KeyWord kKeyCtrlV = 0x2F16;
inline constexpr KeyWord kKeyCtrlW = 0x1117;
inline constexpr KeyWord kKeyCtrlX = 0x2D18;
inline constexpr KeyWord kKeyCtrlY = 0x1519;
inline constexpr KeyWord kKeyCtrlZ = 0x2C1A;

// Mouse buttons as ReadClick and ReadKeyOrClick return them.
inline constexpr KeyWord kMouseLeft = 0xEF00;
inline constexpr KeyWord kMouseRight = 0xEE00;
inline constexpr KeyWord kMouseLeftRight = 0xED00;  // "both buttons"
inline constexpr KeyWord kMouseCentre = 0xEC00;
inline constexpr KeyWord kMouseLeftCentre = 0xEB00;
inline constexpr KeyWord kMouseRightCentre = 0xEA00;
inline constexpr KeyWord kMouseAll = 0xE900;

// The wheel, as ReadKeyOrClick returns it while the wheel option is on (console.h).
inline constexpr KeyWord kMouseWheelUp = 0xE800;
inline constexpr KeyWord kMouseWheelDown = 0xE700;

// Button bits of a mouse event, and the key word of a combination of them.
inline constexpr std::uint8_t kButtonLeft = 1;
inline constexpr std::uint8_t kButtonRight = 2;
inline constexpr std::uint8_t kButtonCentre = 4;
constexpr KeyWord MouseKeyWord(std::uint8_t buttons) {
  return buttons == 0 ? 0 : MakeKeyWord(static_cast<std::uint8_t>(0xF0 - (buttons & 7)), 0);
}
constexpr bool IsMouseKeyWord(KeyWord key) {
  return KeyChar(key) == 0 && KeyScan(key) >= 0xE9 && KeyScan(key) <= 0xEF;
}

}  // namespace console
