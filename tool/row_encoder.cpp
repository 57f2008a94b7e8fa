/*
 * Turns rows into the output encoding and tells on the error stream which ones do not fit. Encode
 * tries the other fields of a row even after one has failed, so one line names all its bad
 * columns; Finish then sums up from the same counter.
 */
#include "tool/row_encoder.h"

#include "text/message_text.h"

namespace tool {

bool RowEncoder::Encode(const std::vector<std::string>& row, std::span<const std::string_view> columns,
                        std::string_view who, std::vector<std::string>& encoded) {
  encoded.resize(row.size());
  std::string refusals;
  for (std::size_t i = 0; i < row.size(); ++i) {
    std::string error;
    if (encoder_.Encode(row[i], encoded[i], error)) continue;
    refusals += (refusals.empty() ? "" : "; ") + std::string(i < columns.size() ? columns[i] : "?") + ": " + error;
  }
  if (refusals.empty()) return true;
  // The count runs on past the limit: 23 refused rows give 20 lines here, and Finish adds "and 3
  // more".
  if (++refused_ <= kListed) err_ << "archery-tool: " << who << ", column " << refusals << "\n";
  return false;
}

void RowEncoder::Finish(std::string_view kept) {
  if (refused_ == 0) return;
  if (refused_ > kListed) err_ << "  and " << refused_ - kListed << " more\n";
  err_ << "archery-tool: " << refused_ << (refused_ == 1 ? " participant" : " participants") << " cannot be written in "
       << TextEncodingTitle(encoder_.encoding()) << "; nothing written"
       << (kept.empty() ? std::string() : " (" + std::string(kept) + " is left as it was)")
       << ". UTF-8, the default, holds every character.\n";
}

}  // namespace tool
