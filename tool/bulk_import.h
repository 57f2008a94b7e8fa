// import outside Save mode: the rows go into the fileblock as one bulk load
// (store/bulk_load.h). Each accepted row's record is stored as it comes and its five keys
// are kept; the indexes take them all at the end (an empty index is built from them in
// one pass, the keys of the five sorted side by side on the store's threads). A row is
// refused for its name exactly as adding it alone would refuse it: when index 1 holds the
// name already, or an earlier row of the same file brought it. The names are compared in
// index 1's sorted keys at the end: Finish then reports each row refused, in line order,
// and takes its record out again, so that the fileblock holds what adding the other rows
// one at a time gives. (Into a fileblock with deleted slots each name goes into index 1
// at once instead, the insertion being the test for it, and the row is refused at its Add.)
//
// Memory, besides the store's (the page pool, the key sort's budget): the line of each
// row taken is kept only where it does not follow the one before (a refused row or a
// record of several lines between them), 8 bytes each; the finish keeps 4 bytes per row
// it refuses. Nothing grows with the rows of a file of one-line records.
//
// A store failure fails the load: what was stored stays, and the fileblock is left marked
// unclean, so that the next open asks for 'archery-tool rebuild', which recovers every
// row that was stored. Which rows those are the store tells (BulkLoadStatus): the rows
// taken come first, so that the first row not stored can be named by its line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "participant/participant.h"
#include "store/isam.h"

namespace tool {

// The lines of the rows a bulk import took, in the order taken: runs of lines one after
// the other, one run begun at each row whose line does not follow its predecessor's.
class TakenLines {
 public:
  // The line of the next row taken; lines ascend.
  void Add(int line);
  int size() const { return count_; }
  // The line of row `taken` (0 the first, below size()).
  int LineOf(int taken) const;
  // Runs kept (the memory used is 8 bytes each).
  std::size_t runs() const { return runs_.size(); }

 private:
  struct Run {
    int first_taken;
    int first_line;
  };
  std::vector<Run> runs_;
  int count_ = 0;
  int last_line_ = 0;
};

class BulkImport {
 public:
  enum class Outcome { kAdded, kNameExists, kFailed };
  struct Result {
    Outcome outcome = Outcome::kAdded;
    int16_t error = 0;      // the IsamError of a failure
    std::string step;       // the failing call in words
    std::string file;       // the file the failure was on, when the store names one
  };
  // A row Finish refused for its name: its line and its record.
  using RefusedRow = std::function<void(int line, const participant::ParticipantRecord& record)>;

  explicit BulkImport(Fileblock* fileblock) : fileblock_(fileblock) {}

  // The row at `line` of the file.
  Result Add(const participant::ParticipantRecord& record, int line);
  // The indexes take the new keys; a row whose name an earlier row took is handed to
  // `refused`, in line order. Nothing to do when no row was added; a load that failed
  // already reports that failure again.
  Result Finish(const RefusedRow& refused);
  bool failed() const { return failed_; }

  // Rows Add took (gave kAdded), of them those Finish refused, and those in the data file
  // of the rest: all of them after a Finish that succeeded; after a failure the first
  // stored() ones.
  int added() const { return lines_.size(); }
  int refused() const { return refused_; }
  int stored() const { return stored_; }
  // The line of the first row taken and not refused that is not in the data file; 0 when
  // every one is.
  int first_unstored_line() const;

 private:
  Result Failure(std::string step);

  Fileblock* fileblock_;
  bool begun_ = false;
  bool failed_ = false;
  TakenLines lines_;
  const RefusedRow* refused_row_ = nullptr;  // Finish's, while it runs
  int refused_ = 0;
  int stored_ = 0;
};

}  // namespace tool
