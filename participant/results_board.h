// The scoreboard: the results for a big screen in a club house (archery-tool serve's
// /board). One table at a time in large type, the leaders first: a table longer than
// the screen is shown a screenful at a time, then the next table, every turn_seconds,
// round and round. Sized by the screen's height, so it reads the same across a room at
// 1920 × 1080 and on a 1280 × 720 projector; a portrait screen (a phone) drops the
// round scores and the club.
//
// Like the live page (results_writers.h, LivePage) it carries its data's change mark and
// asks the server for a newer board every poll_seconds, putting it in place without a
// reload and staying on the table it shows. Without its script it is a plain list of
// every table. The same escaping as the page: no text from a record or the caller
// carries markup.
#pragma once

#include <ostream>
#include <string_view>

#include "participant/results.h"
#include "participant/results_writers.h"

namespace participant {

inline constexpr int kBoardTurnSeconds = 8;

void WriteResultsBoard(std::ostream& out, const Results& results, const ResultsHeading& heading, const LivePage& live,
                       int turn_seconds = kBoardTurnSeconds);

// The texts of the board's <style> and <script> elements, for the server's hashes.
std::string_view BoardStyle();
std::string_view BoardScript();

}  // namespace participant
