// The console's names for the screen form of code page 437 (text/cp437.h): what a cell
// shows, and what a typed character becomes. The conversions themselves live there;
// these only forward.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/cp437.h"

namespace console {

inline char32_t Cp437ToUnicode(std::uint8_t ch) { return text::ScreenCharToUnicode(ch); }
inline std::optional<std::uint8_t> UnicodeToCp437(char32_t ch) { return text::UnicodeToScreenChar(ch); }
inline std::string Cp437ToUtf8(std::string_view cp437) { return text::ScreenToUtf8(cp437); }
inline std::string Utf8ToCp437(std::string_view utf8) { return text::Utf8ToScreen(utf8); }

}  // namespace console
