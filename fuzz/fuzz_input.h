// Taking a fuzz input apart: bytes, small numbers and length-prefixed blocks read from
// the front, with defaults once the input runs out, so that every input, however
// short, is a valid run of the harness.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

class FuzzInput {
 public:
  FuzzInput(const uint8_t* data, size_t size) : rest_(data, size) {}

  bool empty() const { return rest_.empty(); }
  size_t size() const { return rest_.size(); }

  uint8_t Byte() {
    if (rest_.empty()) return 0;
    const uint8_t b = rest_[0];
    rest_ = rest_.subspan(1);
    return b;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t U32() { return static_cast<uint32_t>(U16() | static_cast<uint32_t>(U16()) << 16); }

  // At most n bytes.
  std::vector<uint8_t> Take(size_t n) {
    n = std::min(n, rest_.size());
    std::vector<uint8_t> out(rest_.begin(), rest_.begin() + static_cast<std::ptrdiff_t>(n));
    rest_ = rest_.subspan(n);
    return out;
  }
  // A block of a 32-bit length (cut to what is left) and that many bytes.
  std::vector<uint8_t> Block() { return Take(U32()); }
  std::string Text(size_t n) {
    const std::vector<uint8_t> bytes = Take(n);
    return std::string(bytes.begin(), bytes.end());
  }
  std::vector<uint8_t> Rest() { return Take(rest_.size()); }

 private:
  std::span<const uint8_t> rest_;
};

// Appends a block as Block() reads it.
inline void PutBlock(std::vector<uint8_t>& out, std::span<const uint8_t> block) {
  const uint32_t n = static_cast<uint32_t>(block.size());
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
  out.insert(out.end(), block.begin(), block.end());
}

// Stops the run as a finding: a broken promise the sanitizers cannot see.
[[noreturn]] void Finding(const char* what);

}  // namespace fuzz
