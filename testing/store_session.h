// Test helpers for the record store: a started store for the life of a test, the
// fixture of one fileblock over in-memory files, and the raw bytes of a file on disk (to
// prove what the store wrote, or that it wrote nothing).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "testing/fault_files.h"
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

// The fixture of a test of one fileblock over in-memory files: the store started for the
// test, the handle fb_ (closed at the end when still open), and the files' power cuts,
// reboots and snapshots. Create names the fileblock that Open opens.
class FileblockTest : public ::testing::Test {
 protected:
  using FileImages = std::map<std::string, std::vector<uint8_t>>;

  void SetUp() override { Start(); }
  void TearDown() override {
    if (fb_ != nullptr) FileblockClose(fb_);
    StopRecordStore();
  }

  void Start() {
    StartRecordStore(0, 10000, 0);
    ASSERT_TRUE(IsamSuccess) << "StartRecordStore: " << IsamError;
  }
  void Create(const std::string& name, int32_t record_length,
              std::span<const KeyDefinition> definitions) {
    name_ = name;
    FileblockCreate(name_, record_length, static_cast<int16_t>(definitions.size()), definitions);
    ASSERT_TRUE(IsamSuccess) << "FileblockCreate: " << IsamError;
  }
  void Open(bool save_mode = false) {
    FileblockOpen(fb_, name_, false, false, save_mode, false);
    ASSERT_TRUE(IsamSuccess) << "FileblockOpen: " << IsamError;
  }
  void Close() {
    FileblockClose(fb_);
    ASSERT_TRUE(IsamSuccess) << "FileblockClose: " << IsamError;
  }
  // The machine stops (a fileblock still open is closed as far as a power cut lets it)
  // and starts again with what was committed.
  void Reboot() {
    FileblockClose(fb_);
    fb_ = nullptr;
    StopRecordStore();
    files_->Reboot(store::RebootMode::kDropUnsynced);
    StartRecordStore(0, 10000, 0);
  }
  FileImages Snapshot() const {
    FileImages out;
    for (const std::string& name : files_->Names()) out[name] = files_->Contents(name);
    return out;
  }
  // Brings the files back to a snapshot, files made since it erased (the fileblock must
  // be closed); the store starts again.
  void Restore(const FileImages& snapshot) {
    StopRecordStore();
    files_->Reboot();
    for (const std::string& name : files_->Names()) {
      if (snapshot.count(name) == 0) {
        ASSERT_EQ(files_->Erase(name), store::Status::Ok());
      }
    }
    for (const auto& [name, bytes] : snapshot) files_->SetContents(name, bytes);
    StartRecordStore(0, 10000, 0);
  }

  store::ScopedFaultFiles files_;
  Fileblock* fb_ = nullptr;
  std::string name_;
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
