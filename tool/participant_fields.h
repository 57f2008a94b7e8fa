// One cell of a participant file turned into the value the participant form would store
// for the same entry, field kind by field kind.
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
// Cells arrive in UTF-8 and leave in code page 437. Every refusal is a message in words
// naming the entry and what is wrong with it, ending with the form's own message where it
// has one (for example "Illegal character entered.").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tool {

struct CellResult {
  std::string value;      // code page 437, as stored (choices and numbers in `number`)
  int number = 0;
  std::string error;      // empty: accepted
  bool ok() const { return error.empty(); }
};

CellResult ConvertTextCell(std::string_view utf8, std::string_view picture, std::size_t max_length);
CellResult ConvertPostalCodeCell(std::string_view utf8);
CellResult ConvertTelephoneCell(std::string_view utf8);
// names: the code table's names (their trailing blanks are not needed in the cell).
CellResult ConvertChoiceCell(std::string_view utf8, std::span<const std::string_view> names);
CellResult ConvertYesNoCell(std::string_view utf8);
CellResult ConvertScoreCell(std::string_view utf8);

}  // namespace tool
