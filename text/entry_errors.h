// Error codes and messages of entry screens, in one place. They live beside the
// pictures (picture.h), whose mask check gives codes 7 and 8, so that whatever turns
// text into field contents (the entry screens, archery-tool) reports in the same words.
//
// Contract: constants only, no dependencies. Codes 0–3 are errors in the definition
// of a screen and end the program; codes 4–9 are entry errors reported through the
// screen's error procedure while the field stays in editing. The messages are shown
// to the operator exactly as written here.
#pragma once

#include <cstdint>
#include <string_view>

namespace text {

inline constexpr std::uint8_t kErrorNoSignature = 0;
inline constexpr std::uint8_t kErrorTooManyFields = 1;
inline constexpr std::uint8_t kErrorOutOfRange = 2;
inline constexpr std::uint8_t kErrorNoMemory = 3;
inline constexpr std::uint8_t kErrorNumberFormat = 4;
inline constexpr std::uint8_t kErrorRange = 5;
inline constexpr std::uint8_t kErrorRequired = 6;
inline constexpr std::uint8_t kErrorBlank = 7;
inline constexpr std::uint8_t kErrorPartial = 8;
inline constexpr std::uint8_t kErrorIllegalChar = 9;

inline constexpr std::string_view kMsgTooManyFields = "Too many edit fields.";
inline constexpr std::string_view kMsgOutOfRange = "Number is out of range.";
inline constexpr std::string_view kMsgNoMemory = "Insufficient memory";
inline constexpr std::string_view kMsgNumberFormat = "Invalid number format.";
inline constexpr std::string_view kMsgYesNo = "Valid entries are \"Y\" and \"N\".";
inline constexpr std::string_view kMsgRequired = "Field is required.";
inline constexpr std::string_view kMsgBlank = "Blank spaces not allowed here.";
inline constexpr std::string_view kMsgPartial = "Partial entries not allowed here.";
inline constexpr std::string_view kMsgIllegalChar = "Illegal character entered.";

}  // namespace text
