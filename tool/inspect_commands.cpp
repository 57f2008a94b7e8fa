// dump and stats: what is in the fileblock, for people.
#include <filesystem>
#include <iomanip>

#include "club/participant.h"
#include "store/api_edge.h"
#include "store/errors.h"
#include "store/index_file.h"
#include "tool/commands.h"
#include "tool/key_text.h"
#include "tool/tool_session.h"

namespace tool {
namespace {

// Levels from the root to a leaf, following left children; nothing when a page on the
// way cannot be read. Uses the store's page reader on the open handle: the public
// operations do not tell a tree's shape.
std::optional<int> Depth(Fileblock* fileblock, int key_number) {
  if (!store::IsOpenHandle(fileblock)) return std::nullopt;
  int32_t page_no = fileblock->descriptors[key_number].root_page;
  int depth = 0;
  while (page_no != 0) {
    if (depth > store::kPathDepth) return std::nullopt;  // deeper than any valid tree: damaged
    store::IndexPage page;
    if (!store::ReadPage(*fileblock, key_number, page_no, page).ok()) return std::nullopt;
    ++depth;
    page_no = page.left_child;
  }
  return depth;
}

}  // namespace

int DumpCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.Open(false)) return kExitFailed;
  const int n = args.index;
  io.out << "index " << n << " (" << IndexName(n) << "), " << KeyCount(session.fileblock(), n) << " entries\n";
  IndexResetPosition(session.fileblock(), n);
  int64_t position = 0;
  while (true) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(session.fileblock(), n, ref, key);
    if (!IsamSuccess) {
      if (IsamError == store::kErrNoNext) break;
      io.err << "archery-tool: reading index " << n << " failed after entry " << position << ": "
             << IsamErrorText(IsamError) << "\n";
      return kExitFailed;
    }
    io.out << std::setw(8) << ++position << "  record " << std::setw(7) << ref << "  " << ReadableKey(n, key)
           << "\n";
  }
  return session.Close() ? kExitOk : kExitFailed;
}

int StatsCommand(const ToolArguments& args, Streams io) {
  ToolSession session(io.err);
  if (!session.Begin(args.directory) || !session.Open(false)) return kExitFailed;
  Fileblock* fb = session.fileblock();
  const int32_t live = RecordCount(fb);
  const int32_t deleted = DeletedRecordCount(fb);
  io.out << "participants " << live << ", deleted slots " << deleted << ", slots " << live + deleted << "\n\n";
  io.out << "index  name          entries  depth  pages in use  pages free\n";
  for (int n = 1; n <= club::kParticipantKeyCount; ++n) {
    const store::StoreDescriptor& d = fb->descriptors[n];
    const auto depth = Depth(fb, n);
    io.out << std::left << std::setw(7) << n << std::setw(12) << IndexName(n) << std::right << std::setw(9)
           << KeyCount(fb, n) << std::setw(7) << (depth ? std::to_string(*depth) : "?") << std::setw(14)
           << d.slots_used - d.free_count << std::setw(12) << d.free_count << "\n";
  }
  io.out << "\n";
  for (const char* file : {"Arch.DAT", "Arch.IX", "Arch.DIA", "Arch.SAV", "Arch.MSG"}) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    if (!error) io.out << std::left << std::setw(10) << file << std::right << std::setw(12) << size << " bytes\n";
  }
  return session.Close() ? kExitOk : kExitFailed;
}

}  // namespace tool
