#include "tool/utf8_check.h"

#include <string_view>
#include <vector>

#include "tool/text_encoding.h"

namespace tool {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kExcerpt = 60;
// The bytes of a UTF-8 sequence a read may end within: its lead and two more.
constexpr std::size_t kLongestCut = 3;

}  // namespace

std::optional<NotUtf8> FindNotUtf8(ByteSource& source) {
  std::vector<char> buffer(kLongestCut + kChunk);
  std::size_t carried = 0;   // a sequence cut by the last read, at the buffer's start
  int line = 1;
  bool after_cr = false;     // the last byte counted was a CR (a LF after it ends no line)
  std::string line_tail;     // the current line's last bytes before the buffer (for the excerpt)
  std::size_t line_length = 0;  // the current line's bytes before the buffer
  while (true) {
    const ReadResult r = source.Read(buffer.data() + carried, kChunk);
    if (r.error != 0 || r.stopped) return std::nullopt;
    const bool end = r.count == 0;
    const std::string_view bytes(buffer.data(), carried + r.count);
    if (bytes.empty()) return std::nullopt;
    const std::size_t bad = FirstBadUtf8Byte(bytes);
    const bool cut = !end && bad != std::string_view::npos && bad + kLongestCut >= bytes.size();
    const std::size_t counted = bad == std::string_view::npos ? bytes.size() : bad;
    std::size_t line_begin = std::string_view::npos;  // where a line begins in bytes, if one does
    for (std::size_t i = 0; i < counted; ++i) {
      const char c = bytes[i];
      if (c == '\n' || c == '\r') {
        if (c == '\r' || !after_cr) ++line;
        after_cr = c == '\r';
        line_begin = i + 1;
      } else {
        after_cr = false;
      }
    }
    // The line up to the end of what was counted.
    const std::string_view own = bytes.substr(line_begin == std::string_view::npos ? 0 : line_begin,
                                              counted - (line_begin == std::string_view::npos ? 0 : line_begin));
    std::string before = line_begin == std::string_view::npos ? line_tail : std::string();
    before.append(own);
    const std::size_t length = (line_begin == std::string_view::npos ? line_length : 0) + own.size();
    if (bad != std::string_view::npos && !cut) {
      NotUtf8 found;
      found.line = line;
      found.at = length + 1;
      if (before.size() > kExcerpt / 2) before.erase(0, before.size() - kExcerpt / 2);
      std::size_t to = bad;
      while (to < bytes.size() && before.size() + (to - bad) < kExcerpt && bytes[to] != '\n' && bytes[to] != '\r') ++to;
      found.excerpt_at = before.size();
      found.excerpt = before + std::string(bytes.substr(bad, to - bad));
      return found;
    }
    if (end) return std::nullopt;
    if (before.size() > kExcerpt / 2) before.erase(0, before.size() - kExcerpt / 2);
    line_tail = std::move(before);
    line_length = length;
    // A cut sequence goes before the next read's bytes, to be judged whole.
    carried = cut ? bytes.size() - bad : 0;
    if (cut) std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(bad), bytes.end(), buffer.begin());
  }
}

}  // namespace tool
