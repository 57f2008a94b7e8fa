// The only four ways the Browser moves through an index, each retried while a lock
// stops it and, while a filter is set, passing over the entries the filter rejects.
//
// Each step takes the index's position and the caller's (ref, key) as the record
// store's calls do (store/isam.h) and returns IsamErrorKind() afterwards: none done (ref
// and key hold the entry), expected nothing there (end of index, not found), above
// expected a failure; IsamSuccess and IsamError tell the rest. A step is called again
// while its kind is try again, up to Settings().lock_retry_count calls in all (at least
// one).
//
// With a filter the steps know no key range: they pass over rejected entries up to the
// end (or start) of the index, however many there are. A filtered search that runs off
// the end reports 10210, an exact find of a rejected entry 10270.
#pragma once

#include <string>

#include "store/errors.h"
#include "store/isam.h"

namespace browser {

// The first entry whose key is not below key.
store::ErrorKind SearchStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
store::ErrorKind NextStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
store::ErrorKind PreviousStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key);
// direction 0: the entry (key, ref) itself; +1: it or else the next greater one; -1: it
// or else the next smaller one.
store::ErrorKind FindEntryStep(Fileblock* fileblock, int key_number, RecordRef& ref, std::string& key,
                  int direction);

}  // namespace browser
