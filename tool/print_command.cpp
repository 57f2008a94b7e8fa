// print: the club program's F8 lists, made by the same code, to a file or the output.
#include "participant/printed_lists.h"
#include "text/cp437.h"
#include "text/message_text.h"
#include "tool/commands.h"
#include "tool/output_target.h"
#include "tool/participant_walk.h"
#include "tool/tool_session.h"

namespace tool {

// Writes the requested lists one after another, each as its heading followed by the lines made
// from one walk over that list's index. The session is opened and the participants counted before
// the output is opened, so an empty fileblock creates no file. Findings add up over the lists and
// decide the exit code only after the output is committed and the session closed; a failure of
// either step fails the command.
int PrintCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.OpenForReading()) return kExitFailed;

  // The program prints nothing at all without participants ("No records available").
  const std::int32_t count = RecordCount(session.fileblock());
  if (!IsamSuccess) {
    io.err << "archery-tool: the participants cannot be counted: " << IsamErrorText(IsamError) << "\n";
    return kExitFailed;
  }
  if (count <= 0) {
    io.err << "archery-tool: no records available; nothing printed\n";
    return kExitFindings;
  }

  OutputTarget output(args.output, text::ShownInMessage(DisplayPath(args.directory, args.output)), io.out, io.err);
  if (!output.Open()) return kExitFailed;
  std::ostream& out = output.stream();
  // UTF-8 lines end in a line feed alone; otherwise the bytes go out unconverted with carriage
  // return and line feed.
  const auto write = [&](const std::string& line) {
    if (args.utf8) {
      out << text::ScreenToUtf8(line) << '\n';
    } else {
      out << line << "\r\n";
    }
  };
  int findings = 0;
  for (const std::string& letters : args.lists) {
    std::optional<participant::ListMaker> list = participant::ListForLetters(letters);
    if (!list) continue;  // the parser lets no such letters through
    for (const std::string& line : list->heading) write(line);
    const bool walked = WalkParticipants(session.fileblock(), list->key_number, io.err, findings,
                                         [&](const participant::ParticipantRecord& record) {
                                           for (const std::string& line : list->record(record).lines) write(line);
                                         });
    // Returns before Commit, so lists already written are not committed either.
    if (!walked) return kExitFailed;
  }
  if (!output.Commit()) return kExitFailed;
  if (!session.Close()) return kExitFailed;
  // The summary shares io.out with the lists, so it is written only when they went to a file.
  if (output.to_file() && !args.quiet) {
    io.out << "print: " << args.lists.size() << (args.lists.size() == 1 ? " list" : " lists") << " written to "
           << text::ShownInMessage(args.output) << "\n";
  }
  return findings > 0 ? kExitFindings : kExitOk;
}

}  // namespace tool
