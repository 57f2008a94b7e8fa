// club-name and shoot: set, show or clear the club's name, and the shoot's title and
// date, in club.conf beside the club's files (participant/club_name.h). They need
// neither the record store nor the club lock: the programs read the file only when they
// start or write a page, and it is replaced whole.
#include "participant/club_config.h"
#include "participant/club_name.h"
#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/tool_session.h"

namespace tool {

int ClubNameCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory)) return kExitFailed;
  const std::string here;  // the club's folder: the session works in it
  std::string error;
  if (args.clear && args.file_given) {
    io.err << "archery-tool: club-name takes a NAME or --clear, not both; see archery-tool club-name --help\n";
    return kExitFailed;
  }
  if (args.clear) {
    if (!participant::RemoveClubName(here, error)) {
      io.err << "archery-tool: " << error << "\n";
      return kExitFailed;
    }
    io.out << "club-name: none set; the club program shows \"Your club name goes here\" on its header line and "
              "\"Your Club Name\" on its title\n";
    return kExitOk;
  }
  if (args.file_given) {
    if (!participant::WriteClubName(here, args.file, error)) {
      // The file is as it was: say what the club's name still is.
      const participant::ClubName kept = participant::ReadClubName(here);
      io.err << "archery-tool: the new name is refused: " << error << "; ";
      switch (kept.outcome) {
        case participant::ClubName::Outcome::kSet:
          io.err << "the club's name stays \"" << text::ShownInMessage(kept.utf8) << "\"\n";
          break;
        case participant::ClubName::Outcome::kNone:
          io.err << "no name is set, as before\n";
          break;
        case participant::ClubName::Outcome::kBad:
          io.err << participant::kClubConfigFile << " is left as it was\n";
          break;
      }
      return kExitFailed;
    }
    io.out << "club-name: " << participant::ReadClubName(here).utf8 << "\n";
    return kExitOk;
  }
  const participant::ClubName name = participant::ReadClubName(here);
  switch (name.outcome) {
    case participant::ClubName::Outcome::kNone:
      io.out << "club-name: none set\n";
      return kExitOk;
    case participant::ClubName::Outcome::kSet:
      io.out << "club-name: " << name.utf8 << "\n";
      return kExitOk;
    case participant::ClubName::Outcome::kBad: break;
  }
  io.err << "archery-tool: " << name.error << "\n";
  return kExitFailed;
}

int ShootCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.EnterDirectory(args.directory)) return kExitFailed;
  const std::string here;  // the club's folder: the session works in it
  std::string error;
  if (args.clear && (args.title_given || args.date_given)) {
    io.err << "archery-tool: shoot takes --title and --date, or --clear, not both; see archery-tool shoot --help\n";
    return kExitFailed;
  }
  if (args.clear) {
    if (!participant::RemoveClubSetting(here, participant::kTitleKey, error) ||
        !participant::RemoveClubSetting(here, participant::kDateKey, error)) {
      io.err << "archery-tool: " << error << "\n";
      return kExitFailed;
    }
    io.out << "shoot: no title or date set; the results say \"Results\" and the day's date\n";
    return kExitOk;
  }
  struct Setting {
    bool given;
    const std::string& value;
    std::string_view key;
  };
  const Setting settings[] = {{args.title_given, args.title, participant::kTitleKey},
                              {args.date_given, args.date, participant::kDateKey}};
  for (const Setting& s : settings) {  // both checked before either is written
    if (s.given && !participant::CheckShootText(s.value, error)) {
      io.err << "archery-tool: the " << s.key << " is not set: " << error << "\n";
      return kExitFailed;
    }
  }
  for (const Setting& s : settings) {
    if (s.given && !participant::SetClubSetting(here, s.key, s.value, error)) {
      io.err << "archery-tool: the " << s.key << " is not set: " << error << "\n";
      return kExitFailed;
    }
  }
  const participant::ClubConfig config = participant::ReadClubConfig(here);
  const std::optional<std::string> title = config.Get(participant::kTitleKey);
  const std::optional<std::string> date = config.Get(participant::kDateKey);
  io.out << "shoot: title " << (title ? *title : "not set (the results say \"Results\")") << "\n"
         << "shoot: date " << (date ? *date : "not set (the results show the day's date)") << "\n";
  return kExitOk;
}

}  // namespace tool
