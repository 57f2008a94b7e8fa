// Relative key positions (contract in positions.h). All divisions round toward zero.
//
// The scale of places: the root with n items has n + 1 subtrees (child 0 .. child n),
// each of 48 sub-places, so the whole index spans (n + 1) × 48 sub-places; a root item
// k stands at sub-place 48 × k. Within subtree r, an entry i of the child page's c items
// lies at about (i × 96 / c) / 2 sub-places after the subtree's start (96 = 2 × 48, the
// halving rounding up).
#include "store/internal/positions.h"

#include "store/internal/btree.h"
#include "store/internal/index_file.h"
#include "store/internal/page_pool.h"

namespace store {
namespace {

constexpr uint32_t kSubPlaces = 48;       // per subtree below the root (47 + 1)
constexpr uint32_t kLastSubPlace = 47;

std::string_view CutKey(std::string_view key) {
  return key.size() > static_cast<size_t>(kMaxKeyLength) ? key.substr(0, kMaxKeyLength) : key;
}

}  // namespace

Status EstimatePosition(Fileblock& fb, int key_number, std::string_view key, RecordRef ref,
                        uint16_t scale, uint16_t& pos) {
  if (scale == 0) return Status(kErrScaleZero);
  const StoreDescriptor& index = fb.index_descriptor(key_number);
  if (index.root_page == 0) return Status(kErrEmptyEstimate);
  key = CutKey(key);

  PageRef root;
  STORE_RETURN_IF_ERROR(GetPage(fb, key_number, index.root_page, root));
  const uint32_t root_count = root->count;
  int k = 0;
  int r = 0;
  const bool found = SearchPage(*root, key, ref, index.allow_duplicates, k, r);
  const uint32_t i0 = static_cast<uint32_t>(found ? k : r);
  uint32_t child_count = kLastSubPlace;
  uint32_t i1 = 0;
  const int32_t child_page = found ? 0 : root->Child(r);
  if (child_page != 0) {
    PageRef child;
    STORE_RETURN_IF_ERROR(GetPage(fb, key_number, child_page, child));
    if (child->count == 0) return Status(kErrDamaged);
    child_count = child->count;
    i1 = static_cast<uint32_t>(SearchPage(*child, key, ref, index.allow_duplicates, k, r) ? k : r);
  }

  const uint32_t total = (root_count + 1) * kSubPlaces;
  uint32_t v = 0;
  if (i1 == 1 && i0 == 0) {
    // The first entry of all still gets a place after the very start.
    v = 1;
  } else {
    const uint32_t g = (i1 * 2 * kSubPlaces) / child_count;
    v = kSubPlaces * i0 + g - g / 2;
  }
  const uint32_t place = (v * (static_cast<uint32_t>(scale) + 1)) / total;
  pos = static_cast<uint16_t>(place > scale ? scale : place);
  return Status::Ok();
}

Status EntryAtPosition(Fileblock& fb, int key_number, uint16_t pos, uint16_t scale,
                       std::string& key, RecordRef& ref) {
  if (scale == 0 || pos > scale) return Status(kErrPosition);
  const StoreDescriptor& index = fb.index_descriptor(key_number);
  if (index.root_page == 0) return Status(kErrEmptyAtPosition);

  PageRef root;
  STORE_RETURN_IF_ERROR(GetPage(fb, key_number, index.root_page, root));
  const uint32_t root_count = root->count;
  const bool leaf = root->IsLeaf();
  const uint32_t w = leaf ? 0 : kLastSubPlace;
  const uint32_t f = (root_count + 1) * (w + 1);
  const uint32_t q = f / scale;
  uint32_t g = (static_cast<uint32_t>(pos) * f) / (static_cast<uint32_t>(scale) + 1) + q - q / 2;
  if (g >= f) g = f - 1;
  const uint32_t i0 = g / (w + 1);
  const uint32_t sub = g % (w + 1);

  if (leaf || sub == 0) {
    if (i0 == 0) {
      key.clear();
      ref = 0;
    } else {
      const PageItem& item = root->Item(static_cast<int>(i0));
      key.assign(item.Key());
      ref = item.ref;
    }
    return Status::Ok();
  }

  const int32_t child_page = root->Child(static_cast<int>(i0));
  if (child_page == 0) return Status(kErrDamaged);
  PageRef child;
  STORE_RETURN_IF_ERROR(GetPage(fb, key_number, child_page, child));
  const uint32_t child_count = child->count;
  uint32_t j = 0;
  if (sub == 2 && i0 == 0) {
    j = 2;
  } else {
    const uint32_t t = (sub * child_count * 2) / kLastSubPlace;
    j = t - t / 2;
    if (j == 0) j = 1;
  }
  if (j > child_count) return Status(kErrDamaged);
  const PageItem& item = child->Item(static_cast<int>(j));
  key.assign(item.Key());
  ref = item.ref;
  return Status::Ok();
}

}  // namespace store
