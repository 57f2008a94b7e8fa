// The printed lists as lines: score lists, score sheet, mailing labels, and the menu
// letters that name them.
#include "participant/printed_lists.h"

#include <algorithm>
#include <cctype>

#include "text/text_fit.h"

namespace participant {
namespace {

// The left margin of the score sheet's blocks and of the labels.
constexpr std::string_view kMargin = "   ";

// A block of a paged list (a score sheet block, a label), the count of blocks already
// including it: after every per_page-th block come the page gap's empty lines.
void AddPageGap(std::vector<std::string>& lines, int blocks, int per_page, int gap) {
  if (blocks % per_page == 0) lines.insert(lines.end(), static_cast<std::size_t>(gap), "");
}

}  // namespace

std::string BlankRun(int n) { return std::string(static_cast<std::size_t>(std::max(n, 1)), ' '); }

std::string ScoreText(int score) { return text::NumberText(score, 5); }

// ---- Score lists ----

std::string ScoreListLine(int rank, std::string_view first_name, std::string_view last_name,
                          const std::array<int, 4>& scores, int total) {
  std::string line = rank <= 9 ? " " : "";
  line += text::NumberText(rank);
  line += ". ";
  line += first_name;
  line += BlankRun(16 - static_cast<int>(first_name.size()));
  line += last_name;
  line += BlankRun(15 - static_cast<int>(last_name.size()));
  for (std::size_t i = 0; i < scores.size(); ++i) {
    line += ScoreText(scores[i]);
    line += i + 1 < scores.size() ? " " : "      ";
  }
  line += text::NumberText(total);
  return line;
}

ListMaker ScoreListMaker(const ScoreListChoice& choice) {
  ListMaker list;
  list.key_number = kKeyTotalScore;
  list.heading = {BlankRun(choice.indent) + std::string(choice.heading), "", "", std::string(kScoreColumns), "", ""};
  list.record = [choice, rank = 1](const ParticipantRecord& record) mutable {
    if (CategoryName(record.Category()) != choice.category || ClassName(record.Class()) != choice.bow_class ||
        record.TotalScore() == 0) {
      return ListRecordLines{};  // not in this list, and no printer test
    }
    ListRecordLines out;
    out.lines.push_back(ScoreListLine(rank++, record.FirstName(), record.LastName(),
                                      {record.Score(1), record.Score(2), record.Score(3), record.Score(4)},
                                      record.TotalScore()));
    out.test_printer = true;
    return out;
  };
  return list;
}

// ---- Score sheet ----

std::vector<std::string> ScoreSheetBlock(const ParticipantRecord& record) {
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
      m + std::string(CategoryName(record.Category())) + "   " + std::string(ClassName(record.Class())),
      m + std::string(kScoreSheetColumns),
      scores,
      "",
      "",
  };
}

ListMaker ScoreSheetMaker() {
  ListMaker list;
  list.key_number = kKeyTotalScore;
  list.heading = {"", ""};
  list.record = [blocks = 0](const ParticipantRecord& record) mutable {
    ListRecordLines out;
    out.test_printer = true;  // after every record, printed or not
    if (record.TotalScore() != 0) {
      out.lines = ScoreSheetBlock(record);
      AddPageGap(out.lines, ++blocks, kBlocksPerPage, kBlockPageGap);
    }
    return out;
  };
  return list;
}

// ---- Mailing labels ----

namespace {

std::vector<std::string> Label(const ParticipantRecord& record, const std::string& name_line) {
  const std::string m(kMargin);
  return {
      m + name_line, m + record.Address(), m + record.City(), m + record.Province() + "    " + record.PostalCode(),
      "",            "",
  };
}

// Both label lists: a label for each record `wanted` takes, a page gap after every
// tenth, the printer tested after every label and, when test_every_record, after the
// records left out too.
ListMaker LabelsMaker(bool (*wanted)(const ParticipantRecord&),
                      std::vector<std::string> (*label)(const ParticipantRecord&), bool test_every_record) {
  ListMaker list;
  list.key_number = kKeyLastName;
  list.heading = {"", ""};
  list.record = [=, labels = 0](const ParticipantRecord& record) mutable {
    ListRecordLines out;
    out.test_printer = test_every_record;
    if (!wanted(record)) return out;
    out.lines = label(record);
    AddPageGap(out.lines, ++labels, kLabelsPerPage, kLabelPageGap);
    out.test_printer = true;
    return out;
  };
  return list;
}

bool IsNonMember(const ParticipantRecord& record) { return !IsClubMember(record); }

}  // namespace

bool IsClubMember(const ParticipantRecord& record) { return record.HomeClub() == kClubName; }

std::vector<std::string> MemberLabel(const ParticipantRecord& record) {
  return Label(record, record.LastName() + "       " + record.FirstName());
}

std::vector<std::string> NonMemberLabel(const ParticipantRecord& record) {
  const std::string last = record.LastName();
  return Label(record, last + BlankRun(15 - static_cast<int>(last.size())) + record.FirstName());
}

ListMaker NonMemberLabelsMaker() { return LabelsMaker(IsNonMember, NonMemberLabel, true); }

ListMaker MemberLabelsMaker() { return LabelsMaker(IsClubMember, MemberLabel, false); }

// ---- The lists by their menu letters ----

namespace {

// kScoreLists in menu order, then the mailing menu's three.
constexpr std::array<std::string_view, 13> kLetters = {
    "C", "LL", "LU", "JL", "JU", "JB", "ML", "MU", "MB", "MH", "AA", "AC", "AS",
};

}  // namespace

const std::array<std::string_view, 13>& ListLetters() { return kLetters; }

std::optional<ListMaker> ListForLetters(std::string_view letters) {
  std::string upper(letters);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto at = std::find(kLetters.begin(), kLetters.end(), upper);
  if (at == kLetters.end()) return std::nullopt;
  const auto index = static_cast<std::size_t>(at - kLetters.begin());
  if (index < kScoreLists.size()) return ScoreListMaker(kScoreLists[index]);
  if (upper == "AA") return NonMemberLabelsMaker();
  if (upper == "AC") return MemberLabelsMaker();
  return ScoreSheetMaker();
}

}  // namespace participant
