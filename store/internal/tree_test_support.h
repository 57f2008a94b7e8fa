// Test support for the pool, the trees and the verifier: a fileblock with indexes built by
// hand over the in-memory files (a data file of header only, no engine), and a key-order model.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "store/internal/data_file.h"
#include "testing/fault_files.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"

namespace store {

inline constexpr char kHandDataName[] = "hand.DAT";
inline constexpr char kHandIndexName[] = "hand.IX";

// An index file of the given key definitions, open read/write as a Fileblock would hold
// it; the pool is started with `buffers` buffers and released at the end.
class HandFileblock {
 public:
  explicit HandFileblock(std::vector<KeyDefinition> definitions, uint32_t buffers = 64) {
    SetFreeMemoryForTesting(static_cast<int64_t>(buffers) * kBufferBytes);
    uint32_t got = 0;
    EXPECT_EQ(StartPool(0, got), Status::Ok());
    EXPECT_EQ(got, buffers);
    SetFreeMemoryForTesting(-1);
    fb_.mark = 0;
    fb_.index_count = static_cast<int>(definitions.size());
    fb_.descriptors.resize(definitions.size() + 1);
    for (size_t i = 0; i < definitions.size(); ++i) {
      StoreDescriptor& d = fb_.descriptors[i + 1];
      d.key_length = definitions[i].length;
      d.size = PageSizeFor(d.key_length);
      d.allow_duplicates = definitions[i].allow_duplicates;
      d.key_offset = fb_.slot_size;
      fb_.slot_size += d.size;
    }
    // A data file of header only: the first change of the trees writes its UpdateFlag.
    fb_.descriptors[0].size = kMinRecordLength;
    EXPECT_EQ(files_->Create(kHandDataName, fb_.data.file), Status::Ok());
    std::vector<uint8_t> header(kMinRecordLength, 0);
    EXPECT_EQ(fb_.data.file->WriteAt(0, header), Status::Ok());
    EXPECT_EQ(files_->Create(kHandIndexName, fb_.index.file), Status::Ok());
    fb_.index.name = kHandIndexName;
    std::vector<uint8_t> zeros(fb_.slot_size, 0);
    EXPECT_EQ(fb_.index.file->WriteAt(0, zeros), Status::Ok());
    for (int k = 1; k <= fb_.index_count; ++k) EXPECT_EQ(WriteIndexHeader(fb_, k), Status::Ok());
  }
  ~HandFileblock() {
    DiscardPages(fb_);
    ReleasePool();
  }

  Fileblock& fb() { return fb_; }
  FaultFiles& files() { return *files_; }
  StoreDescriptor& index(int k) { return fb_.descriptors[k]; }

  // Brings the file up to date, as a flush would, so the verifier sees everything.
  void Flush() {
    ASSERT_EQ(FlushPages(fb_, false), Status::Ok());
    for (int k = 1; k <= fb_.index_count; ++k) ASSERT_EQ(WriteIndexHeader(fb_, k), Status::Ok());
  }

  // Reads page p of index k from the file.
  IndexPage PageOnDisk(int k, int32_t p) {
    IndexPage page;
    EXPECT_EQ(ReadPage(fb_, k, p, page), Status::Ok());
    return page;
  }

 private:
  ScopedFaultFiles files_;
  Fileblock fb_;
};

// The entries of an index in entry order, as the tests expect them.
using Entry = std::pair<std::string, RecordRef>;

struct EntryOrder {
  bool allow_duplicates;
  bool operator()(const Entry& a, const Entry& b) const {
    return CompareEntries(a.first, a.second, b.first, b.second, allow_duplicates) < 0;
  }
};
using EntryModel = std::set<Entry, EntryOrder>;

}  // namespace store
