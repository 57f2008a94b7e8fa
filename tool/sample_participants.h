// Made-up participants for tests and benchmarks: each one as a row of a participant file
// written the way people type it (mixed case, accents, postal codes with a blank,
// telephones without dashes) and as the row export writes back for it.
//
// Contract: deterministic for a seed; names (within the first 20 characters of the last
// name and 10 of the first) are distinct for indexes below 3,360,000. Every row is valid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tool {

// The columns in the order export writes them; the total is the last.
const std::vector<std::string>& ParticipantColumns();

struct SampleParticipant {
  std::vector<std::string> typed;     // ParticipantColumns() without total, as typed
  std::vector<std::string> exported;  // ParticipantColumns(), as export writes it
};

SampleParticipant MakeSampleParticipant(std::uint32_t index, std::uint32_t seed = 1);

// A whole file: the header row, then participants first..first+count-1.
std::string SampleParticipantFile(std::uint32_t first, std::uint32_t count, std::uint32_t seed = 1);

}  // namespace tool
