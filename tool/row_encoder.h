// The rows of export and of results --format csv in the encoding asked for (UTF-8,
// Windows-1252, Latin-1, code page 437). Whoever the encoding cannot hold is named on the
// error stream with each column it cannot, the first kListed of them, then counted, so
// that one run tells every participant to mend; the caller then writes nothing.
//
// Contract: the error stream outlives the encoder; texts named are escaped for the
// terminal (text/message_text.h).
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tool/text_encoding.h"

namespace tool {

class RowEncoder {
 public:
  static constexpr int kListed = 20;

  RowEncoder(TextEncoding encoding, std::ostream& err) : encoder_(encoding), err_(err) {}

  // The row in the encoding. False when a field has no form in it: `who` (for example
  // "record 7 (SMITH, ANN)") is named with the columns (names from `columns`), or only
  // counted past the first kListed.
  bool Encode(const std::vector<std::string>& row, std::span<const std::string_view> columns, std::string_view who,
              std::vector<std::string>& encoded);
  // How many rows Encode refused.
  int refused() const { return refused_; }
  // Ends the list: how many more were refused than named, and that nothing was written
  // (`kept`, when not empty, says what is left as it was).
  void Finish(std::string_view kept);

 private:
  TextEncoder encoder_;
  std::ostream& err_;
  int refused_ = 0;
};

}  // namespace tool
