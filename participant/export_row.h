// A participant as a row of text fields in UTF-8: the columns `archery-tool export`
// writes (and import reads back to the same record), also used by the results files.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"

namespace participant {

inline constexpr std::size_t kExportColumnCount = 17;

// The column names in export order (total last).
inline constexpr std::array<std::string_view, kExportColumnCount> kExportColumns = {
    "last_name", "first_name", "address", "city", "province", "postal_code",
    "telephone", "home_club", "category", "class", "sponsored", "company",
    "score1", "score2", "score3", "score4", "total",
};

// Every column in kExportColumns order: the texts in UTF-8 (interchange form, so each
// byte comes back the same on import), the category and class names without their
// padding, Y or N, the numbers in decimal.
std::vector<std::string> ExportRow(const ParticipantRecord& record);

}  // namespace participant
