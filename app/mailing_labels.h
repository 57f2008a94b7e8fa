// Mailing labels, in Last Name order: for the members of the club (home club exactly
// "BRAMBLEWOOD FLETCHERS", letter case included) and for everybody else. Six lines a
// label, ten labels to a 66-line page.
//
//   (2 empty lines, once)
//      LAST NAME  FIRST NAME        members: 7 blanks between the names;
//      ADDRESS                      others: the last name in a column of 15
//      CITY                         (at least one blank after it)
//      PROV    POSTAL
//   (2 empty lines; after every tenth label 6 more)
//
// The non-member list tests the printer after every record, labelled or not; the
// member list after each label only. The list frame (print_frame.h) does the rest.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/printer.h"
#include "club/participant.h"
#include "store/isam.h"

namespace app {

inline constexpr std::string_view kClubName = "BRAMBLEWOOD FLETCHERS";
inline constexpr int kLabelsPerPage = 10;
inline constexpr int kLabelPageGap = 6;

bool IsClubMember(const club::ParticipantRecord& record);

// The six lines of a label.
std::vector<std::string> MemberLabel(const club::ParticipantRecord& record);
std::vector<std::string> NonMemberLabel(const club::ParticipantRecord& record);

void PrintNonMemberLabels(Fileblock* fileblock, Printer& printer);
void PrintMemberLabels(Fileblock* fileblock, Printer& printer);

}  // namespace app
