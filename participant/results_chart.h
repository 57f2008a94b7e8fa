// The picture above each table of the results page: a histogram of the table's totals
// (how many participants scored within each band of points), the first three places
// marked on it in the medal colours, and a legend naming those colours.
//
// It stays readable however large the table: the bars scale to the fullest band, and a
// band is a round number of points (1, 2, 5, 10, 20, 50, ...) chosen so that the totals
// span at most kMostBands of them. Inline SVG without style attributes, so a page that
// allows only its own style sheet shows it.
#pragma once

#include <ostream>
#include <vector>

#include "participant/results.h"

namespace participant {

inline constexpr int kMostBands = 24;

struct TotalsBand {
  int from = 0;   // the lowest total of the band
  int count = 0;  // participants whose total lies in [from, from + width)
};

struct TotalsHistogram {
  int width = 1;  // points per band
  std::vector<TotalsBand> bands;  // consecutive, the lowest first
};

// The bands of a table that has entries: at least ten of one point for a narrow spread,
// else the narrowest round width that keeps to kMostBands.
TotalsHistogram HistogramOfTotals(const TableSummary& table);
TotalsHistogram HistogramOfTotals(const ResultTable& table);

void WriteTotalsChart(std::ostream& out, const TableSummary& table);

}  // namespace participant
