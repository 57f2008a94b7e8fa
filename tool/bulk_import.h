// import outside Save mode: the rows go into the fileblock as one bulk load
// (store/bulk_load.h). Each accepted row's record is stored as it comes and its five keys
// are kept; the indexes take them all at the end (an empty index is built from them in
// one pass). A row is refused for its name exactly as adding it alone would refuse it:
// when index 1 holds the name already, or an earlier row of the same file brought it.
// Into an empty fileblock the names of the rows are kept in a set; into a filled one
// each name goes into index 1 at once, the insertion being the test for it.
//
// Memory: besides the store's (the page pool, the key sort's budget), into an empty
// fileblock the names of the rows added, 32 bytes each and 16 to 32 bytes of table per
// row: about 50 MB for a million rows.
//
// A store failure fails the load: what was stored stays, and the fileblock is left marked
// unclean, so that the next open asks for 'archery-tool rebuild', which recovers every
// row that was stored. Which rows those are the store tells (BulkLoadStatus): the rows
// taken come first, and the line of each is kept (4 bytes a row), so that the first row
// not stored can be named.
//
// Memory: 4 bytes per row for its line besides what is said above.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "participant/participant.h"
#include "store/isam.h"

namespace tool {

// A set of name keys (at most 31 bytes each), kept compactly.
class NameSet {
 public:
  // False when the key was in the set already.
  bool Insert(std::string_view key) { return Insert(key, Hash(key)); }
  // The same in two steps, so that the slot's memory can be fetched while the caller
  // does other work: hash = Hash(key), then Prefetch(hash), then Insert(key, hash).
  static uint64_t Hash(std::string_view key);
  void Prefetch(uint64_t hash) const;
  bool Insert(std::string_view key, uint64_t hash);
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kWidth = 32;  // a length byte and up to 31 key bytes
  std::string_view At(uint32_t entry) const;
  void Grow();

  std::vector<char> keys_;        // kWidth bytes per key
  std::vector<uint64_t> slots_;   // 0: empty, else the key's hash tag << 32 | its number + 1
  std::size_t count_ = 0;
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

  explicit BulkImport(Fileblock* fileblock);

  // The row at `line` of the file.
  Result Add(const participant::ParticipantRecord& record, int line);
  // The indexes take the new keys. Nothing to do when no row was added; a load that
  // failed already reports that failure again.
  Result Finish();
  bool failed() const { return failed_; }

  // Rows added (Add gave kAdded) and, of them, those in the data file: all of them after
  // a Finish that succeeded; after a failure the first stored() ones.
  int added() const { return static_cast<int>(lines_.size()); }
  int stored() const { return stored_; }
  // The line of the first row added that is not in the data file; 0 when every one is.
  int first_unstored_line() const;

 private:
  Result Failure(std::string step);

  Fileblock* fileblock_;
  bool names_in_index_ = false;  // index 1 held entries before the import: names go in at once
  bool begun_ = false;
  bool failed_ = false;
  NameSet names_;
  std::vector<int> lines_;       // of the rows added, in order
  int stored_ = 0;
};

}  // namespace tool
