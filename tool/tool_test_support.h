// Running archery-tool's commands in a test: in-process through RunTool, or as the built
// program, each in a fresh directory.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "participant/participant.h"
#include "testing/temp_dir.h"
#include "text/cp437.h"
#include "tool/commands.h"
#include "tool/csv.h"
#include "tool/sample_participants.h"

namespace tool::testing {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

class ToolDirectory {
 public:
  std::string path() const { return dir_.path().string(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  std::string FullDevice() const { return dir_.FullDevice(); }  // testing/temp_dir.h

  ToolRun Run(std::vector<std::string> args, const std::string& input = "", bool terminal = false) const {
    return Run(std::move(args), nullptr, input, terminal);
  }
  // With the standard input read from stdin_source (when not null) rather than input.
  ToolRun Run(std::vector<std::string> args, ByteSource* stdin_source, const std::string& input = "",
              bool terminal = false) const {
    args.insert(args.begin(), {"-C", path()});
    std::istringstream in(input);
    std::ostringstream out, err;
    ToolRun run;
    run.code = RunTool(args, Streams{in, out, err, terminal, stdin_source});
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream(File(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  testing_support::TempDir dir_;
};

inline std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::istringstream in(text);
  CsvReader reader(in);
  std::vector<std::vector<std::string>> rows;
  CsvRecord record;
  std::string error;
  while (reader.Next(record, error)) rows.push_back(record.fields);
  return rows;
}

// The name key of an exported row (index 1's key of the participant), by which export's
// default order runs.
inline std::string NameOrder(const std::vector<std::string>& exported) {
  std::string error;
  participant::ParticipantRecord record;
  record.SetLastName(text::Utf8ToInterchange(exported[0], error).value_or(""));
  record.SetFirstName(text::Utf8ToInterchange(exported[1], error).value_or(""));
  return participant::ParticipantKey(record, participant::kKeyLastName);
}

// What export writes for sample participants [first, first + count), in name order.
inline std::vector<std::vector<std::string>> ExpectedExport(std::uint32_t first, std::uint32_t count) {
  std::vector<std::vector<std::string>> rows;
  for (std::uint32_t i = first; i < first + count; ++i) rows.push_back(MakeSampleParticipant(i).exported);
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return NameOrder(a) < NameOrder(b); });
  rows.insert(rows.begin(), ParticipantColumns());
  return rows;
}

// Compares two lists of CSV rows and describes the first difference ("" when equal),
// so a failure prints one row rather than thousands.
inline std::string FirstDifference(const std::vector<std::vector<std::string>>& got,
                                   const std::vector<std::vector<std::string>>& want) {
  for (std::size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    std::string text = "row " + std::to_string(i) + ":\n  got ";
    for (const auto& f : got[i]) text += "[" + f + "]";
    text += "\n want ";
    for (const auto& f : want[i]) text += "[" + f + "]";
    return text;
  }
  if (got.size() != want.size()) {
    return std::to_string(got.size()) + " rows where " + std::to_string(want.size()) + " were expected";
  }
  return "";
}

// How often part stands in text.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The built program (tests get the build directory in ARCHERY_BUILD_DIR).
inline std::string ToolBinary() {
  const char* dir = std::getenv("ARCHERY_BUILD_DIR");
  return std::string(dir ? dir : ".") + "/archery-tool";
}

}  // namespace tool::testing
