// The first bytes of a file that are not UTF-8, found in one pass before an import reads
// its rows, so that a file saved in another encoding is told once and stops the import
// before it has written anything (rather than refusing every row that holds an accented
// letter, and adding the others).
//
// The pass only tests the bytes (a sequence cut by the end of a read is joined with the
// next read's bytes); where it finds some, a second reading up to them counts the lines
// as the CSV reader counts them (CR LF, LF or a lone CR ends one), so the line named is
// the one the rows' messages would name. A file that cannot be opened or read, or a stop
// signal, ends the search with nothing found: the import's own reading meets and tells it.
#pragma once

#include <optional>
#include <string>

namespace tool {

struct NotUtf8 {
  int line = 0;                // from 1
  std::size_t at = 0;          // the first such byte's place in its line, from 1
  std::string excerpt;         // its line around it, as in the file (at most 60 bytes, the
                               // 30 before it at most)
  std::size_t excerpt_at = 0;  // the byte's place in the excerpt, from 0
};

std::optional<NotUtf8> FindNotUtf8(const std::string& file);

}  // namespace tool
