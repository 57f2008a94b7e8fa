// The verifier's checks of an index file. Every walk is bounded: page and record numbers
// are checked against what the file can hold before they are followed, each page and
// slot is visited at most once, and a tree is not followed below 8 levels.
#include "store/internal/verifier_chain.h"

#include <algorithm>
#include <array>
#include <optional>

#include "store/byte_order.h"
#include "store/internal/index_file.h"

namespace store {
namespace {

using verify::Findings;
using verify::I;
using verify::N;
using verify::WalkChain;

// What the header pass in VerifyIndexFile learns about one index. key_length is worked out from
// the page size, and key_offset is the summed page sizes of the indexes before it, which places
// both its header in slot 0 and its page within each later slot.
struct IndexInfo {
  StoreDescriptor header;
  int key_length = 0;
  uint32_t key_offset = 0;
};

// Walks one tree in entry order, carrying the entry count, the level of the first leaf and the
// previous entry across the recursion. None of these is reset, so an object serves for one Run.
// The marks left in in_tree belong to the caller, which compares them with the free chain
// afterwards.
class TreeWalk {
 public:
  TreeWalk(File& file, const IndexInfo& info, uint32_t slot_size, uint32_t pages,
           std::vector<uint8_t>& in_tree, const std::string& what, Findings& findings)
      : file_(file), info_(info), slot_size_(slot_size), pages_(pages), in_tree_(in_tree),
        what_(what), findings_(findings) {}

  void Run() {
    Page(info_.header.root_page, 0);
    // A subtree that was refused or could not be read adds nothing to entries_, so this finding
    // can follow from an earlier one.
    if (entries_ != info_.header.entry_count) {
      findings_.Add(what_ + ": the tree holds " + N(entries_) + " entries, EntryCount says " +
                    N(info_.header.entry_count));
    }
  }

 private:
  void Page(int32_t page_no, int level) {
    if (findings_.Full()) return;
    std::string at = what_ + ": page " + I(page_no);
    if (page_no < 1 || static_cast<uint32_t>(page_no) > pages_) {
      findings_.Add(at + " is linked but outside the pages in use 1.." + N(pages_));
      return;
    }
    // Levels count from 0. This bounds the recursion however the links run.
    if (level >= kPathDepth) {
      findings_.Add(at + " lies deeper than " + I(kPathDepth) + " levels");
      return;
    }
    if (in_tree_[page_no]) {
      findings_.Add(at + " is reached twice in the tree");
      return;
    }
    // Marked before the read, so a page that is linked but unreadable or damaged still counts as
    // in the tree and is not reported again as lost.
    in_tree_[page_no] = 1;
    std::vector<uint8_t> bytes(info_.header.size);
    uint64_t position = static_cast<uint64_t>(page_no) * slot_size_ + info_.key_offset;
    IndexPage page;
    if (!file_.ReadAt(position, bytes).ok()) {
      findings_.Add(at + " cannot be read");
      return;
    }
    if (!DecodePage(bytes, info_.key_length, page).ok()) {
      findings_.Add(at + " is damaged (item count above 62 or key length above " +
                    I(info_.key_length) + ")");
      return;
    }
    bool root = level == 0;
    if (root ? page.count < 1 : page.count < kHalfPage) {
      findings_.Add(at + " holds " + I(page.count) + " items, fewer than " +
                    (root ? "1 in the root" : "31 below the root"));
    }
    // The left child alone decides whether the page is a leaf; the children of its items are then
    // held to that.
    bool leaf = page.left_child == 0;
    if (leaf) {
      // The leftmost leaf is reached first and sets the level that the other leaves must share.
      if (leaf_level_ < 0) leaf_level_ = level;
      if (leaf_level_ != level) {
        findings_.Add(at + " is a leaf at level " + I(level + 1) + ", others at level " +
                      I(leaf_level_ + 1));
      }
    } else {
      Page(page.left_child, level + 1);
    }
    for (int k = 1; k <= page.count; ++k) {
      // The item comes before its child because the child's entries sort after it and before item
      // k + 1; descending first would report sound trees as out of order.
      Entry(page.Item(k), at, k);
      int32_t child = page.Item(k).child;
      if (leaf && child != 0) {
        findings_.Add(at + " is a leaf but item " + I(k) + " has a child");
      } else if (!leaf) {
        if (child == 0) {
          findings_.Add(at + " is interior but item " + I(k) + " has no child");
        } else {
          Page(child, level + 1);
        }
      }
    }
  }

  void Entry(const PageItem& item, const std::string& at, int k) {
    ++entries_;
    std::string key(item.Key());
    // An entry equal to its predecessor is a finding too.
    if (previous_ && CompareEntries(previous_->first, previous_->second, key, item.ref,
                                    info_.header.allow_duplicates) >= 0) {
      findings_.Add(at + " item " + I(k) + " is out of order");
    }
    // Moves on even after a finding, so each entry is compared with its direct neighbour: keys 1,
    // 9, 3, 4 give one finding, at 3.
    previous_ = std::make_pair(std::move(key), item.ref);
  }

  File& file_;
  const IndexInfo& info_;
  uint32_t slot_size_;
  uint32_t pages_;
  std::vector<uint8_t>& in_tree_;
  const std::string& what_;
  Findings& findings_;
  uint64_t entries_ = 0;
  int leaf_level_ = -1;
  std::optional<std::pair<std::string, RecordRef>> previous_;
};

void VerifyIndex(File& file, const IndexInfo& info, uint32_t slot_size, uint64_t file_size,
                 int key_number, Findings& findings) {
  std::string what = "index " + I(key_number);
  const StoreDescriptor& h = info.header;
  // Only pages the file can hold are followed: a larger SlotsUsed is reported once.
  uint64_t held = file_size / slot_size;
  uint32_t pages = h.slots_used;
  // Slot 0 holds the headers, so a file of 3 slots has pages 1 and 2 at most. The test for 0 keeps
  // held - 1 from wrapping when the file is shorter than one slot.
  if (held == 0 || h.slots_used > held - 1) {
    pages = held == 0 ? 0 : static_cast<uint32_t>(held - 1);
  }
  if (h.free_count > h.slots_used) {
    findings.Add(what + ": FreeCount " + N(h.free_count) + " exceeds SlotsUsed " +
                 N(h.slots_used));
  }
  std::vector<uint8_t> in_tree(pages + 1, 0);
  if (h.root_page == 0) {
    if (h.entry_count != 0) {
      findings.Add(what + ": empty tree (RootPage 0) but EntryCount " + N(h.entry_count));
    }
  } else {
    TreeWalk(file, info, slot_size, pages, in_tree, what, findings).Run();
  }
  // Kept apart from in_tree so that a page found in both can be told from a cycle within the
  // chain.
  std::vector<uint8_t> on_chain(pages + 1, 0);
  WalkChain(
      what, h.first_free, h.free_count, pages, on_chain,
      [&](int32_t page) -> std::optional<int32_t> {
        std::array<uint8_t, 4> link;
        uint64_t position = static_cast<uint64_t>(page) * slot_size + info.key_offset;
        if (!file.ReadAt(position, link).ok()) return std::nullopt;
        return GetI32(link.data());
      },
      findings);
  uint32_t lost = 0;
  int32_t first_lost = 0;
  // Each page must be in exactly one of the two sets. Lost pages are gathered into one finding,
  // since a walk that stopped early can leave many unmarked and they would fill the capped list.
  for (uint32_t p = 1; p <= pages; ++p) {
    if (in_tree[p] && on_chain[p]) {
      findings.Add(what + ": page " + N(p) + " is in the tree and on the free chain");
    } else if (!in_tree[p] && !on_chain[p]) {
      if (lost++ == 0) first_lost = static_cast<int32_t>(p);
    }
  }
  if (lost > 0) {
    findings.Add(what + ": " + N(lost) + " pages (the first " + I(first_lost) +
                 ") are neither in the tree nor on the free chain");
  }
}

}  // namespace

void VerifyIndexFile(File& file, int index_count, std::vector<std::string>& out) {
  Findings findings(out);
  uint64_t size = 0;
  if (!file.Size(size).ok()) {
    findings.Add("index file: size cannot be read");
    return;
  }
  std::vector<IndexInfo> infos(index_count + 1);
  uint32_t slot_size = 0;
  uint32_t slot_count = 0;
  // The headers lie one after another in slot 0, each at the start of its index's page area, so
  // slot_size is at once the running offset of the next header and, after the loop, the full slot
  // size. VerifyIndex needs that total, hence the second loop.
  for (int k = 1; k <= index_count; ++k) {
    IndexInfo& info = infos[k];
    std::array<uint8_t, kIndexHeaderSize> bytes;
    if (slot_size + kIndexHeaderSize > size || !file.ReadAt(slot_size, bytes).ok()) {
      findings.Add("index file: " + N(size) + " bytes, too short for the header of index " +
                   I(k));
      return;
    }
    DecodeIndexHeader(bytes, info.header);
    uint32_t page_size = info.header.size;
    // The lower bound comes first because the subtraction is unsigned. A size of 2424 gives (2424
    // - 564) / 62 = 30, the longest key. A bad size ends the check, as the offsets of all later
    // headers depend on it.
    if (page_size < 564 + 62 || (page_size - 564) % 62 != 0 || (page_size - 564) / 62 > 30) {
      findings.Add("index " + I(k) + ": PageSize " + N(page_size) +
                   " is not 62 × a key length 1..30 + 564");
      return;
    }
    info.key_length = static_cast<int>((page_size - 564) / 62);
    info.key_offset = slot_size;
    slot_size += page_size;
    slot_count = std::max(slot_count, info.header.slots_used);
  }
  if (index_count == 0) return;
  // One slot more than the highest SlotsUsed, for slot 0: 2 slots of 8152 bytes need 24456. A
  // longer file is no finding, since a failed operation may leave one.
  uint64_t needed = (static_cast<uint64_t>(slot_count) + 1) * slot_size;
  if (size < needed) {
    findings.Add("index file: " + N(size) + " bytes, the headers need " + N(needed));
  }
  for (int k = 1; k <= index_count && !findings.Full(); ++k) {
    VerifyIndex(file, infos[k], slot_size, size, k, findings);
  }
}

}  // namespace store
