// A verifier of a fileblock on disk: headers against file sizes, every B-tree invariant,
// the free page and deleted-record chains. It reads the files itself (read-only, through
// Files()), returns findings in words and never crashes or loops on a damaged file.
// Verify a closed or freshly flushed fileblock: pages still in the pool are not seen.
//
// A file longer than its headers need is no finding (a crash may leave one); a shorter
// one is. Findings stop after kMaxFindings.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace store {

inline constexpr size_t kMaxFindings = 200;

struct VerifyReport {
  bool opened = false;                 // false: the files could not be read at all
  std::vector<std::string> findings;   // empty: clean
  bool clean() const { return opened && findings.empty(); }
};

// name as FileblockOpen takes it ("data[;index]").
VerifyReport VerifyFileblock(std::string_view name);

}  // namespace store
