// check: the store's verifier and the participant rules.
#include <optional>

#include "store/verifier.h"
#include "tool/commands.h"
#include "tool/participant_check.h"
#include "tool/tool_session.h"

namespace tool {

int CheckCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory)) return kExitFailed;
  std::vector<std::string> findings;
  // Read-only: a check changes nothing. A journal left by Save mode is replayed first
  // where the files may be written, so they are checked as the store will use them.
  const bool opened = session.OpenForReading();
  if (!opened && !session.HasClubFiles()) return kExitFailed;  // told: nothing here to check
  // Shared operation: the files are verified under the read lock, before the close, so
  // that no station changes them meanwhile.
  std::optional<store::VerifyReport> shared_report;
  if (opened) {
    if (!session.ReadLock()) return kExitFailed;
    findings = CheckParticipants(session.fileblock());
    if (session.shared()) shared_report = store::VerifyFileblock("Arch");
    if (!session.Close()) return kExitFailed;
    // Beside a fileblock that opens, a save file is never a rebuild's own (that leaves
    // the data file missing or unclean): it is older than the data.
    if (FileExists("Arch.SAV")) {
      findings.push_back(
          "Arch.SAV: a save file lies beside a fileblock that was closed properly; it is older than the "
          "data, and 'archery-tool rebuild' refuses to run while it is there (remove it when Arch.DAT "
          "holds the participants to keep)");
    }
  }
  // The verifier reads the closed files itself; it tells more even when the open failed.
  const store::VerifyReport report = shared_report ? *shared_report : store::VerifyFileblock("Arch");
  findings.insert(findings.begin(), report.findings.begin(), report.findings.end());
  // Space that stopped work holds (a killed rebuild leaves hundreds of megabytes).
  for (std::string& left : WorkingFilesLeft()) findings.push_back(std::move(left));
  for (const auto& finding : findings) io.out << finding << "\n";
  if (!opened || !report.opened) {
    io.out << "check: the fileblock cannot be opened" << (findings.empty() ? "" : "; the findings above") << "\n";
    return kExitFailed;
  }
  if (findings.empty()) {
    io.out << "check: clean\n";
    return kExitOk;
  }
  io.out << "check: " << findings.size() << (findings.size() == 1 ? " finding" : " findings") << "\n";
  return kExitFindings;
}

}  // namespace tool
