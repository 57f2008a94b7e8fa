#include "tool/utf8_check.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "tool/byte_source.h"
#include "tool/text_encoding.h"

namespace tool {
namespace {

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kExcerpt = 60;
// The bytes of a UTF-8 sequence a read may end within: its lead and two more.
constexpr std::size_t kLongestCut = 3;

// The offset in the file of the first byte that is not UTF-8, if any.
std::optional<std::int64_t> FirstBadOffset(ByteSource& source) {
  // Not cleared: a small file touches only the memory its bytes take.
  const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kLongestCut + kChunk);
  std::size_t carried = 0;  // a sequence cut by the last read, at the buffer's start
  std::int64_t offset = 0;  // of buffer[0] in the file
  while (true) {
    const ReadResult r = source.Read(buffer.get() + carried, kChunk);
    if (r.error != 0 || r.stopped) return std::nullopt;
    const bool end = r.count == 0;
    const std::string_view bytes(buffer.get(), carried + r.count);
    const std::size_t bad = FirstBadUtf8Byte(bytes);
    if (bad == std::string_view::npos) {
      if (end) return std::nullopt;
      offset += static_cast<std::int64_t>(bytes.size());
      carried = 0;
      continue;
    }
    // A sequence cut by the end of this read may go on in the next one.
    if (end || bad + kLongestCut < bytes.size()) return offset + static_cast<std::int64_t>(bad);
    offset += static_cast<std::int64_t>(bad);
    carried = bytes.size() - bad;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(bad), bytes.end(), buffer.get());
  }
}

// The line of the byte at `offset`, counted as the CSV reader counts, and its excerpt.
std::optional<NotUtf8> Describe(ByteSource& source, std::int64_t offset) {
  NotUtf8 found;
  found.line = 1;
  std::string line;          // the current line's last bytes (at most kExcerpt / 2 kept)
  std::size_t length = 0;    // the current line's bytes so far
  bool after_cr = false;
  std::vector<char> buffer(kChunk);
  std::int64_t at = 0;
  while (true) {
    const ReadResult r = source.Read(buffer.data(), buffer.size());
    if (r.error != 0 || r.stopped || r.count == 0) return std::nullopt;  // the file changed
    for (std::size_t i = 0; i < r.count; ++i, ++at) {
      const char c = buffer[i];
      if (at == offset) {
        found.at = length + 1;
        found.excerpt_at = line.size();
        found.excerpt = line;
        // The rest of the line, as far as this read holds it.
        for (std::size_t k = i; k < r.count && found.excerpt.size() < kExcerpt && buffer[k] != '\n' && buffer[k] != '\r';
             ++k) {
          found.excerpt += buffer[k];
        }
        return found;
      }
      if (c == '\n' || c == '\r') {
        if (c == '\r' || !after_cr) ++found.line;
        after_cr = c == '\r';
        line.clear();
        length = 0;
        continue;
      }
      after_cr = false;
      ++length;
      line += c;
      if (line.size() > kExcerpt / 2) line.erase(0, 1);
    }
  }
}

}  // namespace

std::optional<NotUtf8> FindNotUtf8(const std::string& file) {
  int error = 0;
  const std::unique_ptr<ByteSource> first = OpenFileSource(file, error);
  if (!first) return std::nullopt;
  const std::optional<std::int64_t> offset = FirstBadOffset(*first);
  if (!offset) return std::nullopt;
  const std::unique_ptr<ByteSource> again = OpenFileSource(file, error);
  if (!again) return std::nullopt;
  return Describe(*again, *offset);
}

}  // namespace tool
