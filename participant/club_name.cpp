// The club's name and the shoot's title and date: their checks, and their settings in
// club.conf.
#include "participant/club_name.h"

#include <algorithm>

#include "participant/club_config.h"
#include "text/cp437.h"

namespace participant {
namespace {

// Drops blanks and tabs at both ends; text of nothing else gives an empty view. For "  a b " first
// is 2 and the last kept index 4, so 3 characters remain. The view points into the caller's text.
std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

// A slash at position 0 is kept, so "/Arch" gives "/" and not the empty string, which would mean
// the current directory.
std::string ClubFolder(std::string_view fileblock_name) {
  const std::size_t slash = fileblock_name.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? "/" : std::string(fileblock_name.substr(0, slash));
}

// cp437 is assigned after the last check, so a refused name leaves the caller's string untouched.
bool CheckClubName(std::string_view utf8, std::string& cp437, std::string& error) {
  const std::string_view name = Trimmed(utf8);
  if (name.empty()) {
    error = "the name is empty";
    return false;
  }
  std::string why;
  const std::optional<std::string> bytes = text::Utf8ToInterchange(name, why);
  if (!bytes) {
    // A reason that starts with "bytes" is no sentence by itself, so it gets a subject; others are
    // passed on as they are.
    error = why.starts_with("bytes") ? "the name holds " + why : why;
    return false;
  }
  for (const char c : *bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F) {
      error = "the name holds a control character";
      return false;
    }
  }
  // Code page 437 has one byte for each character, so size() counts characters here. In UTF-8 an
  // "é" would count twice.
  if (bytes->size() > kClubNameMax) {
    error = "the name is longer than " + std::to_string(kClubNameMax) + " characters";
    return false;
  }
  cp437 = *bytes;
  return true;
}

ClubName ReadClubName(const std::string& folder) {
  ClubName result;
  const ClubConfig config = ReadClubConfig(folder);
  if (const std::string problem = config.Problem(kNameKey); !problem.empty()) {
    result.outcome = ClubName::Outcome::kBad;
    result.error = problem;
    return result;
  }
  const std::optional<std::string> name = config.Get(kNameKey);
  std::string error;
  // The setting passed CheckClubName already; this gives its code page 437 form.
  if (!name || !CheckClubName(*name, result.cp437, error)) return result;
  result.outcome = ClubName::Outcome::kSet;
  result.utf8 = *name;
  return result;
}

bool WriteClubName(const std::string& folder, std::string_view utf8, std::string& error) {
  return SetClubSetting(folder, kNameKey, utf8, error);
}

bool RemoveClubName(const std::string& folder, std::string& error) {
  return RemoveClubSetting(folder, kNameKey, error);
}

bool CheckShootText(std::string_view utf8, std::string& error) {
  const std::string_view text = Trimmed(utf8);
  if (text.empty()) {
    error = "it is empty";
    return false;
  }
  // Text that cleaning would change is refused, not quietly altered.
  if (CleanUtf8(text) != text) {
    error = "it holds a control character or bytes that are not UTF-8";
    return false;
  }
  // Counts the bytes that are not continuation bytes (10xxxxxx): "é" is C3 A9 and counts once.
  // This relies on the UTF-8 check above.
  const auto characters = static_cast<std::size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  if (characters > kShootTextMax) {
    error = "it is longer than " + std::to_string(kShootTextMax) + " characters";
    return false;
  }
  return true;
}

// Get gives nothing for an unreadable file, a missing line and a refused value alike, so each part
// falls back on its own and no error is reported.
ResultsHeading ReadResultsHeading(const std::string& folder) {
  const ClubConfig config = ReadClubConfig(folder);
  ResultsHeading heading;
  heading.club_name = config.Get(kNameKey).value_or("");
  heading.title = config.Get(kTitleKey).value_or("Results");
  heading.date = config.Get(kDateKey).value_or(TodaysDate());
  return heading;
}

}  // namespace participant
