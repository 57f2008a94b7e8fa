// The public rebuild calls: the edge, the work in internal/rebuild.h and
// internal/rebuild_files.h.
#include "store/isam.h"
#include "store/rebuild_check.h"
#include "store/internal/api_edge.h"
#include "store/internal/rebuild.h"
#include "store/internal/rebuild_files.h"

namespace {

// A static inside a function is constructed on first use, so the procedure can be set even while
// other files' globals are being initialised. It is empty until one is installed.
RebuildProgressProc& ProgressProc() {
  static RebuildProgressProc proc;
  return proc;
}

RebuildRecords& ProgressRecords() {
  static RebuildRecords records = RebuildRecords::kGiven;
  return records;
}

}  // namespace

// Also resets the record choice: kGiven replaces whatever an earlier two-argument call had set.
void SetRebuildProgressProc(RebuildProgressProc proc) { SetRebuildProgressProc(std::move(proc), RebuildRecords::kGiven); }

void SetRebuildProgressProc(RebuildProgressProc proc, RebuildRecords records) {
  ProgressProc() = std::move(proc);
  ProgressRecords() = records;
}

void FileblockRebuildCheck(std::string_view name, int32_t recordLength, int16_t indexCount,
                           std::span<const KeyDefinition> definitions, RebuildSpace& space) {
  store::CallScope call;
  if (!call.CheckStarted()) return;
  store::RebuildFiles files = store::RebuildFileNames(name);
  // The checks run only when the files could be looked at; if this fails, space keeps the caller's
  // values.
  store::Status status = store::LearnFacts(files);
  if (status.ok()) {
    status = store::CheckBeforeRebuild(files, recordLength, indexCount, definitions, space);
  }
  call.Finish(status);
}

void FileblockWorkingFiles(std::string_view name, std::vector<WorkingFile>& files) {
  store::CallScope call;
  // Emptied before the started check, so a refused call does not leave names from an earlier one.
  files.clear();
  if (!call.CheckStarted()) return;
  call.Finish(store::FindWorkingFiles(store::RebuildFileNames(name), files));
}

void FileblockRebuild(std::string_view name, int32_t recordLength, int16_t indexCount,
                      std::span<const KeyDefinition> definitions, const BuildKeyProc& buildKey) {
  RebuildSummary ignored;
  FileblockRebuild(name, recordLength, indexCount, definitions, buildKey, ignored);
}

void FileblockRebuild(std::string_view name, int32_t recordLength, int16_t indexCount,
                      std::span<const KeyDefinition> definitions, const BuildKeyProc& buildKey,
                      RebuildSummary& summary) {
  // Reset ahead of every check, so that a refused rebuild does not show the figures of a previous
  // one.
  summary = RebuildSummary{};
  store::CallScope call;
  if (!call.CheckStarted()) return;
  // A copy: the procedure may install another one while it runs.
  const RebuildProgressProc proc = ProgressProc();
  const store::RebuildReport report = proc;
  // The record choice is read once, as an argument, before the rebuild begins. Like the copied
  // procedure, it stays fixed for this run: a change made from within the procedure counts from
  // the next rebuild.
  call.Finish(store::RebuildFileblock(name, recordLength, indexCount, definitions, buildKey,
                                      report, &summary, ProgressRecords() == RebuildRecords::kGiven));
}
