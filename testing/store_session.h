// Test helpers for the record store: a started store for the life of a test, and the raw
// bytes of a file on disk (to prove what the store wrote, or that it wrote nothing).
#pragma once

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "store/isam.h"

namespace testing_support {

// Starts the record store and stops it at the end (closing what is still open).
class StoreSession {
 public:
  StoreSession() { StartRecordStore(0, 10000, 0); }
  ~StoreSession() { StopRecordStore(); }
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;
};

inline std::vector<uint8_t> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFileBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace testing_support
