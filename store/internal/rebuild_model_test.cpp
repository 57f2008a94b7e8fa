// The rebuild beside a model of the one-at-a-time build it replaces: every live record
// copied with RecordInsert, then for each index every record's key added with
// IndexInsert in RecordRef order, a duplicate reported, taken out of the earlier indexes
// and removed. Over random fileblocks (duplicates in any index, deleted slots, empty
// indexes, keys of every length) both must leave the same data file bytes, the same
// message file bytes, the same entries in every index, the same progress reports and
// the same error; the rebuilt fileblock must pass the verifier and its relative
// positions must stay within their stated error.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "testing/fault_files.h"
#include "store/index_shape.h"
#include "store/internal/rebuild.h"
#include "store/isam.h"
#include "store/keys.h"
#include "store/verifier.h"
#include "testing/store_session.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Entry = std::pair<std::string, RecordRef>;

constexpr int32_t kLength = 4 + 5 * 33;  // DeletedLink, then per index a length byte and 32 bytes

// The key builder of these fileblocks: index k's key is the bytes after its length byte.
// A length above the index's key length makes a key that does not fit (10125); above 30
// it is cut to 30 by the rebuild first.
std::string KeyOf(std::span<const uint8_t> record, int k) {
  const size_t at = 4 + static_cast<size_t>(k - 1) * 33;
  return std::string(reinterpret_cast<const char*>(record.data()) + at + 1, std::min<size_t>(record[at], 32));
}

struct Progress {
  int key;
  int32_t count;
  int32_t written;
  Bytes record;
  bool operator==(const Progress&) const = default;
};

struct Outcome {
  int16_t error = 0;
  std::vector<Progress> progress;
  Bytes data;
  Bytes message;
  std::vector<std::vector<Entry>> entries;  // per index 1..5, in entry order
};

std::vector<Entry> Walk(Fileblock* fb, int k) {
  std::vector<Entry> out;
  IndexResetPosition(fb, k);
  for (;;) {
    RecordRef ref = 0;
    std::string key;
    IndexNext(fb, k, ref, key);
    if (!IsamSuccess) break;
    out.emplace_back(key, ref);
  }
  EXPECT_EQ(IsamError, 10250);
  return out;
}

void ReadBack(store::FaultFiles& files, const std::string& name, Outcome& out) {
  out.data = files.Contents(name + ".DAT");
  Fileblock* fb = nullptr;
  FileblockOpen(fb, name, false, false, false, false);
  ASSERT_TRUE(IsamSuccess) << IsamError;
  out.entries.assign(6, {});
  for (int k = 1; k <= 5; ++k) {
    out.entries[k] = Walk(fb, k);
    EXPECT_EQ(KeyCount(fb, k), static_cast<int32_t>(out.entries[k].size()));
  }
  FileblockClose(fb);
}

std::string Stored(std::span<const uint8_t> record, int k, std::string* built = nullptr) {
  std::string key = KeyOf(record, k);
  if (key.size() > 30) key.resize(30);
  if (built != nullptr) *built = key;
  return k == 2 ? store::ReverseSortKey(key, 5) : key;
}

// The one-at-a-time build, through the public calls, into the fileblock "Model".
Outcome RunModel(store::FaultFiles& files, const Bytes& original, std::span<const KeyDefinition> defs) {
  Outcome out;
  FileblockCreate("Model", kLength, 5, defs);
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Model", false, false, false, false);
  EXPECT_TRUE(IsamSuccess);
  auto report = [&](int key, int32_t count, int32_t written, std::span<const uint8_t> r) {
    out.progress.push_back({key, count, written, Bytes(r.begin(), r.end())});
  };
  auto live = [](std::span<const uint8_t> r) { return r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0; };
  int32_t count = 0, written = 0;
  for (size_t at = kLength; at + kLength <= original.size(); at += kLength) {
    const std::span<const uint8_t> record(original.data() + at, kLength);
    ++count;
    if (live(record)) {
      RecordRef ref = 0;
      RecordInsert(fb, ref, record);
      ++written;
    }
    report(0, count, written, record);
  }
  const int32_t records = RecordCount(fb);
  for (int k = 1; k <= 5 && out.error == 0; ++k) {
    written = 0;
    for (RecordRef ref = 1; ref <= records; ++ref) {
      Bytes record(kLength);
      RecordRead(fb, ref, record);
      if (!live(record)) continue;
      std::string built;
      IndexInsert(fb, k, ref, Stored(record, k, &built));
      if (IsamSuccess) {
        ++written;
      } else if (IsamError == 10230) {
        const std::string text = "Key " + built + "\nwith Number " + std::to_string(k) + " duplicate!\nDump follows\n";
        out.message.insert(out.message.end(), text.begin(), text.end());
        out.message.insert(out.message.end(), record.begin(), record.end());
        for (int e = 1; e < k; ++e) IndexRemove(fb, e, ref, Stored(record, e));
        RecordRemove(fb, ref);
      } else {
        out.error = IsamError;
        break;
      }
      report(k, ref, written, record);
    }
  }
  FileblockClose(fb);
  if (out.error == 0) ReadBack(files, "Model", out);
  return out;
}

Outcome RunRebuild(store::FaultFiles& files, const Bytes& original, std::span<const KeyDefinition> defs) {
  Outcome out;
  files.SetContents("Arch.DAT", original);
  SetRebuildProgressProc([&](int key, int32_t count, int32_t written, std::span<const uint8_t> r) {
    out.progress.push_back({key, count, written, Bytes(r.begin(), r.end())});
    return true;
  });
  FileblockRebuild("Arch", kLength, 5, defs, KeyOf);
  SetRebuildProgressProc(nullptr);
  out.error = IsamError;
  out.message = files.Has("Arch.MSG") ? files.Contents("Arch.MSG") : Bytes();
  if (out.error == 0) ReadBack(files, "Arch", out);
  return out;
}

struct Shape {
  int records;          // slots of the original data file
  int deleted_percent;  // of them deleted
  int repeat_percent;   // keys that repeat an earlier record's key of the same index
  int alphabet;         // byte values the other keys are made of (few: more repeats)
  int longest;          // longest key built; above 30, index 3's keys do not fit (10125)
};

Bytes MakeOriginal(const Shape& shape, std::span<const KeyDefinition> defs, std::mt19937& random) {
  Bytes data(kLength, 0);
  data[12] = static_cast<uint8_t>(kLength);
  data[13] = static_cast<uint8_t>(kLength >> 8);
  data[16] = 5;
  int32_t first_free = -1;
  uint32_t free_count = 0;
  std::vector<Bytes> records;
  for (int slot = 1; slot <= shape.records; ++slot) {
    Bytes record(kLength, 0);
    for (int k = 1; k <= 5; ++k) {
      const size_t at = 4 + static_cast<size_t>(k - 1) * 33;
      if (!records.empty() && static_cast<int>(random() % 100) < shape.repeat_percent) {
        const Bytes& earlier = records[random() % records.size()];
        std::copy_n(earlier.begin() + static_cast<std::ptrdiff_t>(at), 33, record.begin() + static_cast<std::ptrdiff_t>(at));
        continue;
      }
      // Index 3's keys run past its key length where the shape asks for it.
      const int most = k == 2 ? std::min(shape.longest, 5)
                       : shape.longest > 30 && k == 3 ? 32
                                                      : std::min<int>(shape.longest, defs[k - 1].length);
      const int length = static_cast<int>(random() % (most + 1));
      record[at] = static_cast<uint8_t>(length);
      for (int c = 0; c < length; ++c) {
        // The alphabet's values spread over the bytes, 0x00 and 0xFF among them.
        const uint32_t letter = static_cast<uint32_t>(random()) % static_cast<uint32_t>(shape.alphabet);
        record[at + 1 + c] = static_cast<uint8_t>(shape.alphabet == 1 ? 'A' : letter * 255 / (shape.alphabet - 1));
      }
    }
    if (static_cast<int>(random() % 100) < shape.deleted_percent) {
      for (int b = 0; b < 4; ++b) record[b] = static_cast<uint8_t>(static_cast<uint32_t>(first_free) >> (8 * b));
      first_free = slot;
      ++free_count;
    }
    data.insert(data.end(), record.begin(), record.end());
    records.push_back(std::move(record));
  }
  for (int b = 0; b < 4; ++b) {
    data[b] = static_cast<uint8_t>(static_cast<uint32_t>(first_free) >> (8 * b));
    data[4 + b] = static_cast<uint8_t>(free_count >> (8 * b));
    data[8 + b] = static_cast<uint8_t>(static_cast<uint32_t>(shape.records) >> (8 * b));
  }
  return data;
}

// Relative positions on the rebuilt trees: an entry's estimated place, and the place of
// the entry found at a place, lie within one root subtree's share of the scale (plus
// rounding) of the entry's true place, and within two shares on a tree that lost entries
// after it was built (the duplicates of later indexes). Of n entries, the one after r
// others stands at (r + 1) / (n + 1) of the scale; place 0 is the start.
void ExpectPositionsWithinTheirError(const Outcome& rebuilt) {
  // Records that reached index k's pass; those that then left a built tree k are the
  // duplicates of a later index.
  std::array<size_t, 7> reached{};
  for (const Progress& p : rebuilt.progress) ++reached[static_cast<size_t>(p.key)];
  Fileblock* fb = nullptr;
  FileblockOpen(fb, "Arch", false, false, false, false);
  ASSERT_TRUE(IsamSuccess);
  constexpr uint16_t kScale = 200;
  for (int k = 1; k <= 5; ++k) {
    const std::vector<Entry>& entries = rebuilt.entries[k];
    if (entries.empty()) continue;
    IndexShape shape;
    IndexMeasure(fb, k, shape, true);
    ASSERT_TRUE(IsamSuccess);
    const double n1 = static_cast<double>(entries.size() + 1);
    auto place_of = [&](size_t r) { return static_cast<double>(r + 1) * (kScale + 1) / n1; };
    const bool changed = k < 5 && reached[static_cast<size_t>(k) + 1] > 0 &&
                         reached[static_cast<size_t>(k) + 1] != entries.size();
    const double share = (changed ? 2 : 1) * (kScale + 1) / static_cast<double>(shape.levels[0].items + 1) + 2;
    for (size_t r = 0; r < entries.size(); r += 1 + entries.size() / 300) {
      uint16_t pos = 0;
      EstimateKeyPosition(fb, k, pos, kScale, entries[r].first, entries[r].second);
      ASSERT_TRUE(IsamSuccess);
      EXPECT_LE(std::abs(pos - place_of(r)), share) << "index " << k << " entry " << r;
    }
    for (uint16_t pos = 0; pos <= kScale; pos += 7) {
      std::string key;
      RecordRef ref = 0;
      KeyAtPosition(fb, k, pos, kScale, key, ref);
      ASSERT_TRUE(IsamSuccess);
      if (ref == 0 && key.empty()) continue;  // the very start
      const auto at = std::find(entries.begin(), entries.end(), Entry(key, ref));
      ASSERT_NE(at, entries.end());
      EXPECT_LE(std::abs(place_of(static_cast<size_t>(at - entries.begin())) - pos), share)
          << "index " << k << " place " << pos;
    }
  }
  FileblockClose(fb);
}

void CompareOnRandomFileblocks(int runs, uint32_t seed) {
  std::mt19937 random(seed);
  const Shape fixed[] = {
      {0, 0, 0, 256, 30},     {1, 0, 0, 256, 30},    {62, 0, 0, 256, 30},   {63, 0, 0, 256, 30},
      {5, 100, 0, 256, 30},   {40, 0, 0, 1, 0},      {300, 30, 10, 2, 3},   {3000, 10, 5, 256, 30},
      {700, 5, 3, 256, 31},   {2000, 0, 20, 26, 30},
  };
  for (int run = 0; run < runs; ++run) {
    Shape shape;
    if (run < static_cast<int>(std::size(fixed))) {
      shape = fixed[run];
    } else {
      constexpr int kAlphabets[] = {1, 2, 5, 26, 256};
      shape = {static_cast<int>(random() % 1500), static_cast<int>(random() % 40),
               static_cast<int>(random() % 30), kAlphabets[random() % 5],
               random() % 20 == 0 ? 31 : static_cast<int>(random() % 31)};
    }
    std::array<KeyDefinition, 5> defs;
    constexpr uint8_t kLengths[] = {1, 5, 15, 26, 30};
    for (int k = 0; k < 5; ++k) {
      defs[k].length = k == 1 ? 5 : kLengths[random() % 5];
      defs[k].allow_duplicates = k == 0 ? false : random() % 3 != 0;
    }
    if (shape.records == 62 || shape.records == 63) {
      for (KeyDefinition& d : defs) d.allow_duplicates = true;  // every record stays
    }
    if (shape.longest > 30) defs[2].length = 5;
    const Bytes original = MakeOriginal(shape, defs, random);
    SCOPED_TRACE(testing::Message() << "run " << run << ": " << shape.records << " slots, "
                                    << shape.deleted_percent << "% deleted, alphabet "
                                    << shape.alphabet << ", keys up to " << shape.longest);
    store::ScopedFaultFiles files;
    testing_support::StoreSession session;
    // Small blocks and sort memory in every other run: the block and run boundaries; the
    // sorts side by side on several threads in two runs of three.
    store::SetRebuildBuffersForTesting(run % 2 ? 1000 : 0, run % 2 ? 4096 : 0);
    const Outcome model = RunModel(*files, original, defs);
    SetStoreThreads(run % 3 == 0 ? 1 : 3);
    const Outcome rebuilt = RunRebuild(*files, original, defs);
    SetStoreThreads(1);
    store::SetRebuildBuffersForTesting(0, 0);
    ASSERT_EQ(rebuilt.error, model.error);
    EXPECT_TRUE(rebuilt.progress == model.progress) << "progress reports differ";
    EXPECT_EQ(rebuilt.progress.size(), model.progress.size());
    EXPECT_EQ(rebuilt.message, model.message);
    if (model.error != 0) continue;
    EXPECT_EQ(rebuilt.data, model.data);
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(rebuilt.entries[k], model.entries[k]) << "index " << k;
    const store::VerifyReport report = store::VerifyFileblock("Arch");
    EXPECT_TRUE(report.clean()) << (report.findings.empty() ? "not opened" : report.findings[0]);
    ExpectPositionsWithinTheirError(rebuilt);
    if (::testing::Test::HasFailure()) return;
  }
}

TEST(RebuildModelTest, RebuildAgreesWithTheOneAtATimeBuild) { CompareOnRandomFileblocks(30, 1); }

TEST(CampaignRebuildModel, RebuildAgreesWithTheOneAtATimeBuildOnManyFileblocks) {
  CompareOnRandomFileblocks(600, 2);
}

}  // namespace
