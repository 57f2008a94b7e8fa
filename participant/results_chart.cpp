// The histogram of a table's totals.
//
// The picture, in the units of its viewBox (360 × 96), scaled to the column's width:
//
//   y  4..14   the count of the fullest band, on a faint line at the top of the bars
//   y 14..60   the bars, one per band, from the axis up; the medal places sit on theirs
//   y 60       the axis of totals, x from kLeft to kLeft + kWidth
//   y 72       the totals at its ends and its middle
//   y 88       the legend: the three medal colours and what a bar counts
#include "participant/results_chart.h"

#include <algorithm>
#include <map>
#include <string>

#include "participant/results_writers.h"

namespace participant {
namespace {

constexpr int kLeft = 24;
constexpr int kWidth = 328;
constexpr int kTop = 14;
constexpr int kBase = 60;
constexpr int kNarrowest = 10;  // bands shown at the least, for a narrow spread of one-point bands

constexpr const char* kBarColour = "#2b5d8a";
constexpr const char* kMedalColours[] = {"#d4a017", "#8f9aa3", "#b8734a"};
constexpr const char* kMedalNames[] = {"1st", "2nd", "3rd"};

std::string Number(int n) { return std::to_string(n); }

std::string Plural(int n, const char* one, const char* many) { return Number(n) + " " + (n == 1 ? one : many); }

}  // namespace

TotalsHistogram HistogramOfTotals(const ResultTable& table) { return HistogramOfTotals(SummaryOf(table)); }

TotalsHistogram HistogramOfTotals(const TableSummary& table) {
  const int lowest = table.totals.back().first;
  const int highest = table.totals.front().first;
  TotalsHistogram histogram;
  int low = lowest;
  int bands = highest - lowest + 1;
  for (int step = 1; bands > kMostBands; step *= 10) {
    for (const int width : {step, 2 * step, 5 * step}) {
      low = lowest / width * width;  // totals are above 0
      bands = (highest - low) / width + 1;
      histogram.width = width;
      if (bands <= kMostBands) break;
    }
  }
  if (histogram.width == 1 && bands < kNarrowest) {
    low = std::max(0, lowest - (kNarrowest - bands) / 2);
    bands = kNarrowest;
  }
  for (int i = 0; i < bands; ++i) histogram.bands.push_back({low + i * histogram.width, 0});
  for (const auto& [total, participants] : table.totals) {
    histogram.bands[static_cast<std::size_t>((total - low) / histogram.width)].count += participants;
  }
  return histogram;
}

void WriteTotalsChart(std::ostream& out, const TableSummary& table) {
  const TotalsHistogram histogram = HistogramOfTotals(table);
  const int width = histogram.width;
  const int low = histogram.bands.front().from;
  const int bands = static_cast<int>(histogram.bands.size());
  const auto x_of_band = [&](int band) { return kLeft + band * kWidth / bands; };
  int fullest = 0;
  for (const TotalsBand& band : histogram.bands) fullest = std::max(fullest, band.count);
  // Every band with someone in it shows, however full the others.
  const auto height_of = [&](int count) { return count == 0 ? 0 : std::max(2, count * (kBase - kTop) / fullest); };

  const int count = table.count;
  const std::string per = width == 1 ? "participants per total" : "participants per " + Number(width) + " points";
  const std::string label = "Totals of " + TableTitle(table.category, table.bow_class) + ": " +
                            Plural(count, "participant", "participants") + " from " +
                            Number(table.totals.back().first) + " to " + Number(table.totals.front().first) +
                            "; the bars count " + per;
  out << "<svg class=\"chart\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 360 96\" role=\"img\" "
         "aria-label=\""
      << HtmlEscaped(label) << "\">\n<title>" << HtmlEscaped(label) << "</title>\n";
  out << "<line x1=\"" << kLeft << "\" y1=\"" << kTop << "\" x2=\"" << kLeft + kWidth << "\" y2=\"" << kTop
      << "\" stroke=\"#ddd\" stroke-width=\"1\" /><text x=\"" << kLeft - 4 << "\" y=\"" << kTop + 3
      << "\" font-size=\"9\" text-anchor=\"end\" fill=\"#555\">" << fullest << "</text>\n";

  for (int i = 0; i < bands; ++i) {
    const TotalsBand& band = histogram.bands[static_cast<std::size_t>(i)];
    if (band.count == 0) continue;
    const int h = height_of(band.count);
    const std::string range = width == 1 ? Number(band.from) : Number(band.from) + "\u2013" + Number(band.from + width - 1);
    out << "<rect class=\"bar\" data-count=\"" << band.count << "\" x=\"" << x_of_band(i) << "\" y=\"" << kBase - h
        << "\" width=\"" << std::max(1, x_of_band(i + 1) - x_of_band(i) - 1) << "\" height=\"" << h << "\" fill=\""
        << kBarColour << "\" fill-opacity=\"0.8\"><title>" << range << ": "
        << Plural(band.count, "participant", "participants") << "</title></rect>\n";
  }
  out << "<line x1=\"" << kLeft << "\" y1=\"" << kBase << "\" x2=\"" << kLeft + kWidth << "\" y2=\"" << kBase
      << "\" stroke=\"#999\" stroke-width=\"1\" />\n";
  // One-point bands are labelled at their middle, wider ones at their edges.
  const auto centre = [&](int band) { return (x_of_band(band) + x_of_band(band + 1)) / 2; };
  // The label at the axis's right end ends there, so the picture does not cut it.
  int last_x = -1;
  for (const int band : {0, bands / 2, width == 1 ? bands - 1 : bands}) {
    const int x = width == 1 ? centre(band) : x_of_band(band);
    if (x == last_x) continue;
    last_x = x;
    out << "<line x1=\"" << x << "\" y1=\"" << kBase << "\" x2=\"" << x << "\" y2=\"" << kBase + 4
        << "\" stroke=\"#999\" stroke-width=\"1\" /><text x=\"" << x << "\" y=\"" << kBase + 13
        << "\" font-size=\"10\" text-anchor=\"" << (x >= kLeft + kWidth - 8 ? "end" : "middle")
        << "\" fill=\"#555\">" << low + band * width << "</text>\n";
  }

  // The medal places on top of their bars, the leader drawn last (uppermost).
  std::map<int, int> stacked;  // band -> markers already there
  for (auto entry = table.leaders.rbegin(); entry != table.leaders.rend(); ++entry) {
    if (entry->place > 3) continue;
    const int band = (entry->record.TotalScore() - low) / width;
    const int level = std::min(stacked[band]++, 2);
    const int cx = centre(band);
    const int cy = kBase - height_of(histogram.bands[static_cast<std::size_t>(band)].count) - 5 - level * 8;
    out << "<circle class=\"medal\" cx=\"" << cx << "\" cy=\"" << std::max(4, cy) << "\" r=\"4\" fill=\""
        << kMedalColours[entry->place - 1] << "\" stroke=\"#fff\" stroke-width=\"1\"><title>"
        << kMedalNames[entry->place - 1] << ": " << HtmlEscaped(ResultName(entry->record)) << ", "
        << entry->record.TotalScore() << "</title></circle>\n";
  }

  out << "<g class=\"legend\" font-size=\"10\" fill=\"#333\">";
  for (int place = 0; place < 3; ++place) {
    const int x = kLeft + place * 44;
    out << "<circle cx=\"" << x + 4 << "\" cy=\"85\" r=\"4\" fill=\"" << kMedalColours[place] << "\" /><text x=\""
        << x + 11 << "\" y=\"88\">" << kMedalNames[place] << "</text>";
  }
  out << "<rect x=\"" << kLeft + 132 << "\" y=\"81\" width=\"8\" height=\"8\" fill=\"" << kBarColour
      << "\" fill-opacity=\"0.8\" /><text x=\"" << kLeft + 144 << "\" y=\"88\">" << per << "</text></g>\n";
  out << "</svg>\n";
}

}  // namespace participant
