// The first bytes of an input that are not UTF-8, found in one pass before an import
// reads its rows, so that a file saved in another encoding is told once and stops the
// import before it has written anything (rather than refusing every row that holds an
// accented letter, and adding the others).
//
// Lines are counted as the CSV reader counts them (CR LF, LF or a lone CR ends one), so
// the line named is the one the rows' messages would name. A sequence cut by the end of
// a read is joined with the next read's bytes. Reading stops at the first such bytes;
// a read error or a stop signal ends the search with nothing found (the import's own
// reading meets and tells it).
#pragma once

#include <optional>
#include <string>

#include "tool/byte_source.h"

namespace tool {

struct NotUtf8 {
  int line = 0;                // from 1
  std::size_t at = 0;          // the first such byte's place in its line, from 1
  std::string excerpt;         // its line around it, as in the file (at most 60 bytes, the
                               // 30 before it at most)
  std::size_t excerpt_at = 0;  // the byte's place in the excerpt, from 0
};

std::optional<NotUtf8> FindNotUtf8(ByteSource& source);

}  // namespace tool
