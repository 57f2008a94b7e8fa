// The participant form's rules for what it stores, as plain functions: the pictures and
// lengths of its fields, the conversion of the postal code and telephone fields between
// their edit texts and the record (TrimPictureTail), the telephone's rule against partial
// entries, the total text, and a text of an interchange file turned into the value the
// form would store for the same entry. The form and archery-tool both use them, so a
// participant typed into the form and one read from a file are stored alike.
//
// Texts are code page 437, except the cells, which arrive in UTF-8. No state; no screen.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace participant {

inline constexpr std::string_view kNamePicture = "AAAAAAAAAAAAAAAAAAAA";  // 20, 15 kept
inline constexpr std::size_t kNameLength = 15;
inline constexpr std::string_view kAddressPicture = "!!!!!!!!!!!!!!!!!!!!!!!!!";
inline constexpr std::string_view kCityPicture = "AAAAAAAAAAAAAAA";
inline constexpr std::string_view kProvincePicture = "AAAA";
inline constexpr std::string_view kPostalCodePicture = "A9A-9A9";
inline constexpr std::string_view kTelephonePicture = "999-999-9999";
inline constexpr std::string_view kTelephoneMask = "ppp-uuu-uuuu";
inline constexpr std::string_view kClubPicture = "AAAAAAAAAAAAAAAAAAAAAAAAAA";
inline constexpr std::string_view kCompanyPicture = "AAAAAAAAAAAAAAAAAAAAAAAAAA";
inline constexpr std::string_view kScorePicture = "999";
inline constexpr int kScoreLow = 0;
inline constexpr int kScoreHigh = 500;
inline constexpr std::string_view kTotalPicture = "9999";
inline constexpr int kTotalLow = 0;
inline constexpr int kTotalHigh = 2000;

// The widths the form gives the two converted fields (the engine limits the postal
// code's to its picture).
inline constexpr int kPostalCodeWidth = 10;
inline constexpr int kTelephoneWidth = 12;

// Into the record: the edit text (at most 20 characters of it) without the blanks and
// "-" at its end. "S4V-1A2" stays; "   -   -    " becomes empty; "   -555-1234" stays.
std::string TrimPictureTail(std::string_view edit_text);

// Into the field: the stored text cut to width (and to the picture); when shorter than
// the picture, made as long as the picture again. A stored text that keeps the
// picture's literals where the picture has them (what TrimPictureTail leaves, such as
// "S4V-1A" or "416-555") is completed position by position with blanks and literals;
// any other text ("S4V1A2") is laid into the editable positions, so that its literals
// show again. Always exactly as long as the picture.
std::string PictureTailIntoField(std::string_view picture, int width, std::string_view stored);

// The telephone's rule over its edit text: the area code all filled or all blank, and
// when any digit is given all seven of the number. False with code 8 and the message
// "Partial entries not allowed here." otherwise.
bool TelephoneIsWhole(std::string_view edit_text, std::uint8_t& code, std::string& message);

// The total text the form writes: the total in decimal, right-aligned in 5 characters.
std::string TotalText(int total);

// ---- A cell of a participant file, as the form would take it ----
//
// One cell of a participant file (archery-tool's CSV) turned into the value the form
// would store for the same entry, field kind by field kind.
//
//   text fields      blanks around the entry dropped (the form trims fields without
//                    literals), each character case-forced and tested by its picture
//                    position, at most the record field's length
//   postal code,     the entry laid into the picture as if typed, a blank or "-" where
//   telephone        the picture has its "-" standing for that "-"; stored as
//                    TrimPictureTail stores it; the telephone must be whole (all ten
//                    digits, or the seven of the number: seven digits alone are taken as
//                    the number without the area code)
//   choices          a name of the code table, in any case, blanks around it dropped
//   yes/no           Y or N in any case
//   scores           at most the picture's three digits, 0..500
// An empty cell gives the value of a new participant (empty, CADET, BAREBOW, N, 0).
//
// A control character (a line feed, ESC, ...) is refused in every kind of cell: the form
// cannot type one, so no field it stores holds one.
//
// A no-break space (U+00A0, common in names pasted from web pages, and the figure and
// narrow ones U+2007, U+202F) is a blank to a file's reader, not a character of its own:
// NoBreakSpacesAsBlanks makes it one before the conversion, so that it is trimmed at the
// ends as blanks are. (The conversions themselves store what typing gives, and the form
// types U+00A0 as code page 437's 0xFF where a picture takes any character; the quick
// paths leave a cell that holds one to the conversion.)
//
// Cells arrive in UTF-8 and leave in code page 437. Every refusal is a message in words
// naming the entry (its control characters escaped, text/message_text.h) and what is
// wrong with it, ending with the form's own message where it has one (for example
// "Illegal character entered."). A refused character is named as it was typed, and its
// position counts characters, not bytes.

struct CellResult {
  std::string value;      // code page 437, as stored (choices and numbers in `number`)
  int number = 0;
  std::string error;      // empty: accepted
  std::size_t length = 0;  // a text cell refused or cut for its length: its length (else 0)
  bool ok() const { return error.empty(); }
};

// A text cell longer than max_length is refused ("... is 18 characters long; the field
// holds 15"), or with cut_long cut to it as the form keeps what it can hold (blanks at the
// cut's end dropped) and accepted, its length before the cut in `length`.
CellResult ConvertTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length,
                           bool cut_long = false);
// The cell with each no-break space a blank: a view of utf8 itself when it holds none, else
// of buffer.
std::string_view NoBreakSpacesAsBlanks(std::string_view utf8, std::string& buffer);
// The common case of a text cell without the cost of a CellResult: plain ASCII that the
// picture (one editable character repeated, as the text fields' are) takes as it stands,
// blanks around it dropped. True with out := what ConvertTextCell would store; false
// where ConvertTextCell must run (another picture, other characters, a refusal, which it
// words), out then unspecified. The same holds for the choice and score cells.
bool QuickTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length, std::string& out);
bool QuickChoiceCell(std::string_view utf8, std::span<const std::string_view> names, int& number);
bool QuickScoreCell(std::string_view utf8, int& value);
// Y or N in either case, or empty (N).
bool QuickYesNoCell(std::string_view utf8, bool& yes);

// QuickTextCell for one field, its picture's table looked up once: what a file's rows
// take, cell after cell. Quick writes what ConvertTextCell would store to out (room for
// max_length bytes) and returns its length, accented letters and every other character
// of the code page included; -1 where ConvertTextCell must run (a picture that is not
// one editable character repeated, a character refused, a cell too long), which then
// words the refusal.
class TextCellRule {
 public:
  TextCellRule(std::string_view picture, std::size_t max_length);
  int Quick(std::string_view utf8, char* out) const;
  std::size_t max_length() const { return max_length_; }

 private:
  const std::int16_t* typed_ = nullptr;  // the picture character's table; null: none
  const std::int16_t* quick_ = nullptr;  // by code point 0..0x7FF, conversion and typing in one
  std::size_t max_length_;
};
// Postal codes written L9L9L9, L9L 9L9 or L9L-9L9 (letters in either case), telephones of
// ten digits (a blank or "-" after the third and the sixth allowed) or of seven, and
// empty cells.
bool QuickPostalCodeCell(std::string_view utf8, std::string& out);
bool QuickTelephoneCell(std::string_view utf8, std::string& out);
CellResult ConvertPostalCodeCell(std::string_view utf8);
CellResult ConvertTelephoneCell(std::string_view utf8);
// names: the code table's names (their trailing blanks are not needed in the cell).
CellResult ConvertChoiceCell(std::string_view utf8, std::span<const std::string_view> names);
CellResult ConvertYesNoCell(std::string_view utf8);
CellResult ConvertScoreCell(std::string_view utf8);

}  // namespace participant
