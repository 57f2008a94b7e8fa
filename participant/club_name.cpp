// The club-name file: finding the name line, and reading the file with a size limit.
#include "participant/club_name.h"

#include <fstream>
#include <iterator>

#include "participant/results_writers.h"

namespace participant {
namespace {

constexpr std::size_t kLargestFile = 64 * 1024;

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<std::string> ParseClubName(std::string_view contents) {
  if (contents.starts_with("\xEF\xBB\xBF")) contents.remove_prefix(3);
  while (!contents.empty()) {
    const auto end = contents.find('\n');
    std::string_view line = contents.substr(0, end);
    contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = Trimmed(line);
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || Trimmed(line.substr(0, equals)) != "name") continue;
    const std::string name(Trimmed(line.substr(equals + 1)));
    // Only a name that comes through clean: a damaged one would show as rubbish.
    if (name.empty() || CleanUtf8(name) != name) return std::nullopt;
    return name;
  }
  return std::nullopt;
}

std::optional<std::string> ReadClubName(const std::string& folder) {
  const std::string path = folder.empty() ? std::string(kClubNameFile) : folder + "/" + std::string(kClubNameFile);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string contents;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    contents.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (contents.size() > kLargestFile) return std::nullopt;
  }
  if (in.bad()) return std::nullopt;
  return ParseClubName(contents);
}

}  // namespace participant
