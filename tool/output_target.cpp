// The output of a command: a file the user named, or the standard output.
#include "tool/output_target.h"

#include "tool/stop_signals.h"

namespace tool {

OutputTarget::OutputTarget(const std::string& file, const std::string& shown, std::ostream& standard_output,
                           std::ostream& err)
    : standard_output_(standard_output), err_(err) {
  if (!file.empty() && file != "-") file_.emplace(file, shown);
}

bool OutputTarget::Open() {
  if (!file_) return true;
  if (file_->Open([] { return StopSignal() == 0; })) return true;
  err_ << "archery-tool: " << file_->message() << "\n";
  return false;
}

bool OutputTarget::Commit() {
  if (!file_) {
    standard_output_.flush();
    return true;
  }
  if (file_->Commit()) return true;
  err_ << "archery-tool: " << file_->message() << "\n";
  return false;
}

}  // namespace tool
