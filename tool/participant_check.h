// The participant rules of an open fileblock, beyond what the store's verifier sees:
//
//   (1) every live record has exactly its five entries, one in each index, each with
//       the key built from the record (key 2 through ReverseSortKey);
//   (2) every entry points at a live record inside the data file (live: not on the
//       deleted chain, as the rebuild judges it, whatever its DeletedLink says);
//   (3) every live record holds only values the form could have stored
//       (participant/participant_values.h): codes of the category and class tables,
//       texts as their pictures take them, scores in range that add up to the total.
//
// A live record that lacks entries is one finding naming the record, the participant and
// the indexes it is missing from; every wrong entry is a finding of its own. Memory: 48
// bytes per record slot (live, a 64-bit fingerprint of each of its five keys and the
// entries found for it), not the records: 48 MB at a million participants. Reads only;
// walks each index from its start with IndexNext (positions are left reset). Never
// loops: a walk longer than the index's entries plus the data file's slots stops with a
// finding.
#pragma once

#include <string>
#include <vector>

#include "store/isam.h"

namespace tool {

std::vector<std::string> CheckParticipants(Fileblock* fileblock);

}  // namespace tool
