// import outside Save mode: the rows go into the fileblock as one bulk load
// (store/bulk_load.h). Each accepted row's record is stored as it comes and its five keys
// are kept; the indexes take them all at the end (an empty index is built from them in
// one pass). A row is refused for its name exactly as adding it alone would refuse it:
// when index 1 holds the name already, or an earlier row of the same file brought it.
// Into an empty fileblock the names of the rows are kept in a set; into a filled one
// each name goes into index 1 at once, the insertion being the test for it.
//
// Memory: besides the store's (the page pool, the key sort's budget), into an empty
// fileblock the names of the rows added, 32 bytes each and 8 bytes of table per row:
// 40 MB for a million rows.
//
// A store failure fails the load: what was stored stays, and the fileblock is left marked
// unclean, so that the next open asks for 'archery-tool rebuild', which recovers every
// row that was added.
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
  bool Insert(std::string_view key);
  std::size_t size() const { return count_; }

 private:
  static constexpr std::size_t kWidth = 32;  // a length byte and up to 31 key bytes
  std::string_view At(uint32_t entry) const;
  void Grow();

  std::vector<char> keys_;        // kWidth bytes per key
  std::vector<uint32_t> slots_;   // 0: empty, else the key's number + 1
  std::size_t count_ = 0;
};

class BulkImport {
 public:
  enum class Outcome { kAdded, kNameExists, kFailed };
  struct Result {
    Outcome outcome = Outcome::kAdded;
    int16_t error = 0;      // the IsamError of a failure
    std::string step;       // the failing call in words
  };

  explicit BulkImport(Fileblock* fileblock);

  Result Add(const participant::ParticipantRecord& record);
  // The indexes take the new keys. Nothing to do when no row was added; a load that
  // failed already reports that failure again.
  Result Finish();
  bool failed() const { return failed_; }

 private:
  Result Failure(std::string step);

  Fileblock* fileblock_;
  bool names_in_index_ = false;  // index 1 held entries before the import: names go in at once
  bool begun_ = false;
  bool failed_ = false;
  NameSet names_;
};

}  // namespace tool
