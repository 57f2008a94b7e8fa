// Pieces shared by the verifier's checks of the data file and of the index file: the
// capped list of findings, the bounded walk along a deleted chain, and the checks of an
// index file alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/file_services.h"
#include "store/internal/fileblock.h"
#include "store/verifier.h"

namespace store::verify {

class Findings {
 public:
  explicit Findings(std::vector<std::string>& out) : out_(out) {}
  void Add(std::string text) {
    if (out_.size() < kMaxFindings) out_.push_back(std::move(text));
  }
  bool Full() const { return out_.size() >= kMaxFindings; }

 private:
  std::vector<std::string>& out_;
};

inline std::string N(uint64_t v) { return std::to_string(v); }
inline std::string I(int64_t v) { return std::to_string(v); }

// Follows a deleted chain from first through 4-byte links at position(slot); marks the
// slots in on_chain. limit is the highest slot that may be linked.
template <typename ReadLink>
void WalkChain(const std::string& what, int32_t first, uint32_t free_count, uint32_t limit,
               std::vector<uint8_t>& on_chain, ReadLink read_link, Findings& findings) {
  uint32_t length = 0;
  int32_t slot = first;
  while (slot != -1 && !findings.Full()) {
    if (slot < 1 || static_cast<uint32_t>(slot) > limit) {
      findings.Add(what + ": free chain links to " + I(slot) + ", outside 1.." + N(limit));
      return;
    }
    if (on_chain[slot]) {
      findings.Add(what + ": free chain runs into a cycle at " + I(slot));
      return;
    }
    on_chain[slot] = 1;
    ++length;
    std::optional<int32_t> next = read_link(slot);
    if (!next) {
      findings.Add(what + ": free chain slot " + I(slot) + " cannot be read");
      return;
    }
    slot = *next;
  }
  if (length != free_count) {
    findings.Add(what + ": free chain holds " + N(length) + " slots, FreeCount says " +
                 N(free_count));
  }
}

}  // namespace store::verify

namespace store {

// The checks of an index file alone: its index_count headers and every tree and free
// chain in it. Findings are appended.
void VerifyIndexFile(File& index, int index_count, std::vector<std::string>& findings);

}  // namespace store
