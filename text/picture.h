// The picture language of entry fields, as plain functions over texts.
//
// A picture is a text of 1 to 254 code page 437 characters. A position holding one of
// the picture characters below is editable; any other position is a literal, shown
// unchanged and never typed over. A segment is a maximal run of editable positions.
//
//   X  any character            !  any, upper case        L  any, lower case
//   a  letter                   A  letter, upper case     l  letter, lower case
//   9  digit or blank           #  digit, blank, "-", "." B  T or F, upper case
//   Y  Y or N, upper case       m M d D y h H s S  digit or blank (date, time)
//   t  anything that upper-cases to A or P               e  anything that upper-cases to M
//   1 … 8  any character
// Letters are A–Z, a–z, code page 437 bytes 128–154 and 160–167, blank, ",", "-", ".".
// ".", ",", "$", "c" and "C" mark numeric pictures, whose formatting no screen of this
// program uses: here they are literals like any other character.
//
// Contract: no screen, console or field dependency; these are shared by the entry
// editor and by tools that must turn text into field contents exactly as typing it
// into a form would. Positions are 0-based here. Texts shorter than their picture
// count as blank beyond their end; nothing here reads past either string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

inline constexpr std::size_t kMaxPictureLength = 254;

// True when c is one of the picture characters, so the position is editable.
bool IsEditablePictureChar(std::uint8_t c);

// The character c as the picture character p forces it (upper or lower case, or as is).
std::uint8_t ForcePictureCase(std::uint8_t p, std::uint8_t c);

// True when the picture character p takes c as it stands (no case forcing).
bool PictureAccepts(std::uint8_t p, std::uint8_t c);

// A typed character: case-forced by p, then tested; the forced character when p takes
// it, nothing otherwise. Never call it for a literal position.
std::optional<std::uint8_t> TypeIntoPosition(std::uint8_t p, std::uint8_t c);

// True when the picture holds ".", "$" or ",", the marks of a numeric picture.
bool HasNumericMarks(std::string_view picture);

// True when every position of the picture is editable.
bool PictureHasNoLiterals(std::string_view picture);

// The picture with its editable positions filled, left to right, by the characters of
// text (each case-forced by its position), blanks after the end of text, and literals
// kept. Always exactly as long as the picture; extra characters of text are dropped.
// Text is taken as raw characters: literals inside it land in editable positions.
std::string MergeIntoPicture(std::string_view picture, std::string_view text);

// When text is exactly as long as the picture, the characters at its editable
// positions in order; otherwise text unchanged.
std::string StripPicture(std::string_view picture, std::string_view text);

// A field's text without what its picture leaves at the end: trailing blanks and "-"
// (how the participant form stores a postal code or a telephone number).
std::string TrimPictureTail(std::string_view text);

// The first editable position of the picture, or nothing when it has none.
std::optional<std::size_t> FirstEditablePosition(std::string_view picture);

// True when every editable position of text holds a blank.
bool PictureTextIsBlank(std::string_view picture, std::string_view text);

// When the picture has no literal positions, removes leading and trailing blanks.
void TrimIfNoLiterals(std::string_view picture, std::string& text);

// The first editable position whose character its picture character does not take
// (no case forcing), or nothing when every position is good.
std::optional<std::size_t> FirstIllegalPosition(std::string_view picture, std::string_view text);

// The mask check over a text: "r" no blank; "p" the run of consecutive tested positions
// around it all filled or all blank; "u" blank only when every tested position is blank.
// Only editable positions where the mask holds r, p or u are tested. False with code 7
// or 8 and its message on the first failure; true otherwise (code and message untouched).
bool CheckMask(std::string_view mask, std::string_view picture, std::string_view text,
               std::uint8_t& code, std::string& message);

}  // namespace text
