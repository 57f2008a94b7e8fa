// The defaults of the file services' later calls, built on the basic ones, for wrappers
// (tests, benchmarks) that provide only those.
#include "store/file_services.h"

#include <chrono>
#include <limits>
#include <thread>

namespace store {

Status File::TakeAccessOf(const FileFacts&) { return Status::Ok(); }

void File::StartWriteback(uint64_t, uint64_t) {}

// A failed write returns at once, without a commit. Commit covers the whole file, which is more
// than the promise for these bytes asks.
Status File::WriteAtDurably(uint64_t offset, std::span<const uint8_t> data) {
  STORE_RETURN_IF_ERROR(WriteAt(offset, data));
  return Commit();
}

Status File::Lock(uint64_t, uint64_t, LockKind) { return Status(kErrLockFailed); }
// Succeeds because the default Lock grants nothing, so there is never anything to give up.
Status File::Unlock(uint64_t, uint64_t) { return Status::Ok(); }
Status File::TestLock(uint64_t, uint64_t, LockKind, bool& free) {
  free = false;
  return Status(kErrLockFailed);
}

Status FileServices::Facts(const std::string& name, FileFacts& facts) {
  // Clears what an earlier call left; beyond exists, the fields stay at their defaults, where mode
  // 0 means not known.
  facts = FileFacts{};
  return Exists(name, facts.exists);
}

Status FileServices::CreateUnique(const std::string& stem, const std::string& suffix,
                                  std::string& name, std::unique_ptr<File>& out) {
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // 62 characters; the -1 leaves out the terminating zero.
  constexpr uint32_t kBase = sizeof(kLetters) - 1;
  for (uint32_t n = 0; n < 1000; ++n) {
    std::string candidate = stem;
    // Writes n in base 62, lowest digit first: 0 gives AAAAAA, 1 gives BAAAAA and 62 gives ABAAAA.
    for (uint32_t i = 0, v = n; i < 6; ++i, v /= kBase) candidate += kLetters[v % kBase];
    candidate += suffix;
    bool exists = false;
    STORE_RETURN_IF_ERROR(Exists(candidate, exists));
    if (exists) continue;
    STORE_RETURN_IF_ERROR(Create(candidate, out));
    // Set only once the file is made, so a failed call leaves the caller's name as it was.
    name = candidate;
    return Status::Ok();
  }
  return Status(kErrOs);
}

Status FileServices::CreateNoFollow(const std::string& name, std::unique_ptr<File>& out) {
  return Create(name, out);
}

Status FileServices::CommitFolder(const std::string&) { return Status::Ok(); }

Status FileServices::ListNames(const std::string&, std::vector<std::string>& names) {
  names.clear();
  return Status::Ok();
}

Status FileServices::FreeSpace(const std::string&, uint64_t& free, uint64_t& volume) {
  free = std::numeric_limits<uint64_t>::max();
  // The same number for every name, so all files appear to share one file system.
  volume = 0;
  return Status::Ok();
}

Status FileServices::OpenOrCreateNoFollow(const std::string& name, bool read_only,
                                          std::unique_ptr<File>& out, bool& created) {
  created = false;
  Status status = Open(name, read_only, out);
  // Only a missing file leads to creation; any other failure to open is returned as it is, and a
  // read-only call never creates.
  if (status.code() != kErrFileNotFound || read_only) return status;
  created = true;
  return CreateNoFollow(name, out);
}

// A steady clock never runs backwards, but its start is arbitrary: only differences between two
// readings mean anything.
uint64_t FileServices::NowMicros() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

void FileServices::Pause(uint64_t micros) {
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

}  // namespace store
