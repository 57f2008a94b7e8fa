// A participant as the row export writes.
#include "participant/export_row.h"

#include "text/cp437.h"
#include "text/text_fit.h"

namespace participant {

// Turns a participant record into the export's 17 text columns, each text going from code page 437
// to UTF-8 and each score to decimal. The list must keep the order of kExportColumns, which puts
// home club before category although the record stores it after company. A category or class code
// outside its table gives an empty column.
std::vector<std::string> ExportRow(const ParticipantRecord& record) {
  return {
      text::InterchangeToUtf8(record.LastName()),
      text::InterchangeToUtf8(record.FirstName()),
      text::InterchangeToUtf8(record.Address()),
      text::InterchangeToUtf8(record.City()),
      text::InterchangeToUtf8(record.Province()),
      text::InterchangeToUtf8(record.PostalCode()),
      text::InterchangeToUtf8(record.Telephone()),
      text::InterchangeToUtf8(record.HomeClub()),
      text::TrimRight(CategoryName(record.Category())),
      text::TrimRight(ClassName(record.Class())),
      record.Sponsored() ? "Y" : "N",
      text::InterchangeToUtf8(record.Company()),
      std::to_string(record.Score(1)),
      std::to_string(record.Score(2)),
      std::to_string(record.Score(3)),
      std::to_string(record.Score(4)),
      std::to_string(record.TotalScore()),
  };
}

}  // namespace participant
