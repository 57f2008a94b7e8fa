/*
 * Prints one ranked list by giving the shared list frame a key, a heading and a callback. The
 * callback takes one record at a time, passes over those outside the category and class or without
 * a total, and sends the rest to the printer through ScoreListLine.
 */
#include "app/score_list.h"

#include "app/print_frame.h"
#include "text/text_fit.h"

namespace app {

std::string ScoreListLine(int rank, std::string_view first_name, std::string_view last_name,
                          const std::array<int, 4>& scores, int total) {
  // Ranks 1 to 9 get a leading blank, so the names of ranks 1 to 99 start in the same column.
  std::string line = rank <= 9 ? " " : "";
  line += text::NumberText(rank);
  line += ". ";
  line += first_name;
  line += BlankRun(16 - static_cast<int>(first_name.size()));
  line += last_name;
  line += BlankRun(15 - static_cast<int>(last_name.size()));
  for (std::size_t i = 0; i < scores.size(); ++i) {
    line += ScoreText(scores[i]);
    // The wider gap after the fourth score sets off the total, which is not padded itself.
    line += i + 1 < scores.size() ? " " : "      ";
  }
  line += text::NumberText(total);
  return line;
}

void PrintScoreList(Fileblock* fileblock, Printer& printer, std::string_view category,
                    std::string_view heading, int indent, std::string_view bow_class) {
  PrintedList list;
  list.key_number = club::kKeyTotalScore;
  list.heading = {
      BlankRun(indent) + std::string(heading), "", "", std::string(kScoreColumns), "", ""};
  // The callback captures this by reference, so the count carries on from one printed line to the
  // next.
  int rank = 1;
  list.print_record = [&](const club::ParticipantRecord& record) {
    if (club::CategoryName(record.Category()) != category || club::ClassName(record.Class()) != bow_class ||
        record.TotalScore() == 0) {
      return true;  // not in this list, and no printer test
    }
    printer.WriteLine(ScoreListLine(
        rank, record.FirstName(), record.LastName(),
        {record.Score(1), record.Score(2), record.Score(3), record.Score(4)}, record.TotalScore()));
    ++rank;
    return PrinterTest(printer);
  };
  PrintList(fileblock, printer, list);
}

void PrintScoreList(Fileblock* fileblock, Printer& printer, const ScoreListChoice& choice) {
  PrintScoreList(fileblock, printer, choice.category, choice.heading, choice.indent,
                 choice.bow_class);
}

}  // namespace app
