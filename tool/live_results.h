// What archery-tool serve answers, made from the participants at one moment: the live
// results page (/), the scoreboard (/board), the plain text of `archery-tool results`
// (/results.txt, byte for byte as the command writes it with the same title and date)
// and the results as CSV (/results.csv: category, class, place, names, club, scores,
// total). Nothing else of a record than the results show (names, club, category,
// class, scores, places) is in any of them.
//
// All four share one change mark, a hash of the results' content: the page and the
// board carry it and the server gives it as their ETag, so a browser asking with it is
// told "304 Not Modified" until the results change. The page and the board allow
// nothing but their own inline style and script (Content-Security-Policy by hash) and
// requests to their own server.
#pragma once

#include <string>
#include <vector>

#include "http/server.h"
#include "participant/participant.h"
#include "participant/results.h"
#include "participant/results_writers.h"

namespace tool {

inline constexpr int kPollSeconds = 3;

struct LiveResults {
  std::vector<http::Route> routes;
  std::string version;     // the change mark
  std::size_t ranked = 0;  // participants in the tables
  std::size_t tables = 0;
  int unclassified = 0;    // left out for a category or class without a name
};

LiveResults MakeLiveResults(const std::vector<participant::ParticipantRecord>& records,
                            const participant::ResultsHeading& heading, int poll_seconds = kPollSeconds);

// The Content-Security-Policy of a page whose one style and one script are these texts.
std::string PagePolicy(std::string_view style, std::string_view script);

}  // namespace tool
