// The only four ways the Browser moves through an index, each retried while a lock
// stops it and, while a filter is set, passing over the entries the filter rejects.
//
// Each step takes the index's position and the caller's (ref, key) as the record
// store's calls do (store/isam.h) and returns its result: ok (ref and key hold the
// entry), of kind expected (nothing there: end of index, not found), or a failure. It
// is the result of the step's last store call, which IsamSuccess and IsamError still
// hold (what a filter does to them is undone), except where a filter has the last word
// (below). A step makes its call again while the kind is try again, up to
// Settings().lock_retry_count calls in all (at least one).
//
// With a filter the steps know no key range: they pass over rejected entries up to the
// end (or start) of the index, however many there are. A filtered search that runs off
// the end gives kErrNoKeyAbove, an exact find of a rejected entry kErrEntryAbsent.
#pragma once

#include <string>

#include "store/errors.h"
#include "store/isam.h"

namespace browser {

// The first entry whose key is not below key.
store::Status SearchStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
store::Status NextStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
store::Status PreviousStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
// direction 0: the entry (key, ref) itself; +1: it or else the next greater one; -1: it
// or else the next smaller one.
store::Status FindEntryStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                            int direction);

}  // namespace browser
