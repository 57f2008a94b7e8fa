/*
 * Lays out a participant's club, category, class and scores as text and sends it to the printer.
 * The list frame walks the records and hands each one to a callback here, which skips zero totals,
 * writes the block and gives the frame the result of the printer test.
 */
#include "app/score_sheet.h"

#include "app/print_frame.h"
#include "text/text_fit.h"

namespace app {
namespace {

constexpr std::string_view kMargin = "   ";

}  // namespace

std::vector<std::string> ScoreSheetBlock(const club::ParticipantRecord& record) {
  const std::string m(kMargin);
  std::string scores = m;
  for (int round = 1; round <= 4; ++round) {
    scores += text::NumberText(record.Score(round));
    scores += round < 4 ? "        " : "    ";
  }
  scores += text::NumberText(record.TotalScore());
  return {
      m + record.LastName() + "       " + record.FirstName(),
      m + record.HomeClub(),
      m + std::string(club::CategoryName(record.Category())) + "   " +
          std::string(club::ClassName(record.Class())),
      m + std::string(kScoreSheetColumns),
      scores,
      "",
      "",
  };
}

void PrintScoreSheet(Fileblock* fileblock, Printer& printer) {
  PrintedList list;
  list.key_number = club::kKeyTotalScore;
  list.heading = {"", ""};
  int blocks = 0;
  list.print_record = [&](const club::ParticipantRecord& record) {
    if (record.TotalScore() != 0) {
      for (const std::string& line : ScoreSheetBlock(record)) printer.WriteLine(line);
      // Counts printed blocks, not records, so a skipped participant does not move the page break:
      // 9 * 7 + 3 = 66 lines.
      if (++blocks % kBlocksPerPage == 0) {
        for (int i = 0; i < kBlockPageGap; ++i) printer.WriteLine("");
      }
    }
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

}  // namespace app
