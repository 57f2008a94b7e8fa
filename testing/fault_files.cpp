#include "testing/fault_files.h"

#include <algorithm>
#include <limits>
#include <random>
#include <utility>

namespace store {
namespace {

// The permission bits of a file made by Create (a umask of 022).
constexpr uint32_t kNewFileMode = 0644;

// What a disk holds of one file: the image a power cut leaves, the image the running
// machine sees, and the changes between the two since the last commit.
struct Image {
  struct Change {
    bool truncate = false;      // true: resize to offset; false: write data at offset
    uint64_t offset = 0;
    std::vector<uint8_t> data;
  };
  std::vector<uint8_t> current;
  std::vector<uint8_t> durable;
  std::vector<Change> unsynced;
  // Whether durable with the unsynced changes applied in order gives current: not so
  // after a change the power cut kept from the disk.
  bool tracked = true;
  uint32_t mode = kNewFileMode;
  // The byte-range locks on the file, by the File that holds them.
  struct RangeLock {
    uint64_t holder = 0;
    uint64_t offset = 0;
    uint64_t length = 0;
    LockKind kind = LockKind::kShared;
  };
  std::vector<RangeLock> locks;
};

bool Overlap(uint64_t a, uint64_t alength, uint64_t b, uint64_t blength) {
  return a < b + blength && b < a + alength;
}

void Apply(std::vector<uint8_t>& bytes, const Image::Change& change) {
  if (change.truncate) {
    bytes.resize(change.offset);
    return;
  }
  if (bytes.size() < change.offset + change.data.size()) {
    bytes.resize(change.offset + change.data.size());
  }
  std::copy(change.data.begin(), change.data.end(), bytes.begin() + change.offset);
}

// A change of the directory (a name made, erased or moved) that no folder commit has
// made durable yet. image: the file the name stands for.
struct DirectoryChange {
  enum class Kind { kCreate, kErase, kRename } kind;
  std::string from;  // kRename only
  std::string name;
  std::shared_ptr<Image> image;
};

// A fault armed to fire at the n-th call of its kind from now.
struct Armed {
  int in = 0;  // 0: not armed
  Fault fault = Fault::kNone;

  Fault Tick() {
    if (in == 0) return Fault::kNone;
    if (--in > 0) return Fault::kNone;
    return std::exchange(fault, Fault::kNone);
  }
};

int16_t OpenError(Fault fault) {
  switch (fault) {
    case Fault::kNotReady: return kErrNotReady;
    case Fault::kTooManyFiles: return kErrTooManyOpenFiles;
    default: return kErrOs;
  }
}

}  // namespace

struct FaultFiles::State {
  std::map<std::string, std::shared_ptr<Image>> names;          // as the machine sees them
  std::map<std::string, std::shared_ptr<Image>> durable_names;  // as a power cut leaves them
  Armed write_fault, read_fault, open_fault, commit_fault, lock_fault;
  int cut_in = 0;
  bool power_cut = false;
  int kill_in = 0;
  bool killed = false;
  uint64_t generation = 0;  // a reboot kills every File of an older generation
  uint64_t writes = 0, reads = 0, commits = 0, folder_commits = 0, locks = 0;
  uint64_t clock_us = 0;
  uint64_t next_holder = 0;
  uint64_t free_space = std::numeric_limits<uint64_t>::max();
  uint64_t space_limit = std::numeric_limits<uint64_t>::max();
  uint64_t unique_names = 0;
  std::vector<DirectoryChange> directory_changes;  // not yet durable, in order

  // Counts a change (a write, truncate, create, rename or erase) toward the kill: true
  // when it is dropped (the process died before it).
  bool Dead() {
    if (killed) return true;
    if (kill_in > 0 && --kill_in == 0) killed = true;
    return false;
  }

  // Counts a write or truncate toward the power cut. Returns whether the change may still
  // reach the disk (false once the power is gone).
  bool WriteSurvives() {
    if (power_cut) return false;
    if (cut_in > 0 && --cut_in == 0) power_cut = true;
    return true;
  }

  // A directory change the disk may still lose; after the cut it is lost for sure.
  void Note(DirectoryChange change) {
    if (!power_cut) directory_changes.push_back(std::move(change));
  }

  // The first n pending directory changes become durable, in their order.
  void MakeDurable(size_t n) {
    for (size_t i = 0; i < n && i < directory_changes.size(); ++i) {
      const DirectoryChange& c = directory_changes[i];
      const auto stands = [&](const std::string& name) {
        auto it = durable_names.find(name);
        return it != durable_names.end() && it->second == c.image;
      };
      switch (c.kind) {
        case DirectoryChange::Kind::kCreate:
          durable_names[c.name] = c.image;
          break;
        case DirectoryChange::Kind::kErase:
          if (stands(c.name)) durable_names.erase(c.name);
          break;
        case DirectoryChange::Kind::kRename:
          if (stands(c.from)) durable_names.erase(c.from);
          durable_names[c.name] = c.image;
          break;
      }
    }
    directory_changes.erase(directory_changes.begin(),
                            directory_changes.begin() + static_cast<std::ptrdiff_t>(std::min(n, directory_changes.size())));
  }

  // A commit of the folder: every directory change so far, as a file system's journal
  // takes them, in order.
  void CommitDirectory() {
    if (!power_cut) MakeDurable(directory_changes.size());
  }

  // Bytes the files hold now, each file once.
  uint64_t UsedSpace() const {
    uint64_t used = 0;
    std::vector<const Image*> counted;
    for (const auto& [name, image] : names) {
      if (std::find(counted.begin(), counted.end(), image.get()) != counted.end()) continue;
      counted.push_back(image.get());
      used += image->current.size();
    }
    return used;
  }

};

namespace {

class FaultFile : public File {
 public:
  FaultFile(std::shared_ptr<FaultFiles::State> state, std::shared_ptr<Image> image,
            bool read_only, bool created = false)
      : state_(std::move(state)),
        image_(std::move(image)),
        read_only_(read_only),
        name_pending_(created),
        generation_(state_->generation),
        holder_(++state_->next_holder) {}
  ~FaultFile() override { DropLocks(); }

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* got) override {
    if (got != nullptr) *got = 0;
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->reads;
    const std::vector<uint8_t>& bytes = image_->current;
    size_t available = offset < bytes.size() ? bytes.size() - offset : 0;
    size_t n = std::min(available, out.size());
    switch (state_->read_fault.Tick()) {
      case Fault::kNone: break;
      case Fault::kShortRead: n /= 2; break;
      case Fault::kNotReady: return Status(kErrNotReady);
      default: return Status(kErrOs);
    }
    if (n > 0) std::copy_n(bytes.begin() + offset, n, out.begin());
    if (got != nullptr) *got = n;
    return n == out.size() ? Status::Ok() : Status(kErrShortRead);
  }

  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->writes;
    if (read_only_) return Status(kErrOs);
    if (state_->Dead()) return Status::Ok();
    Image::Change change{false, offset, std::vector<uint8_t>(data.begin(), data.end())};
    Status result = Status::Ok();
    // A full disk takes what fits beyond the file's end, as a file system does.
    const uint64_t size = image_->current.size();
    const uint64_t end = offset + data.size();
    if (state_->space_limit != std::numeric_limits<uint64_t>::max() && end > size) {
      const uint64_t used = state_->UsedSpace();
      const uint64_t room = state_->space_limit > used ? state_->space_limit - used : 0;
      if (end - size > room) {
        const uint64_t fits = size + room > offset ? size + room - offset : 0;
        change.data.resize(static_cast<size_t>(std::min<uint64_t>(fits, data.size())));
        if (change.data.empty()) return Status(kErrShortWrite);
        Record(std::move(change));
        return Status(kErrShortWrite);
      }
    }
    switch (state_->write_fault.Tick()) {
      case Fault::kNone: break;
      case Fault::kDiskFull:
        change.data.resize(data.size() / 2);
        result = Status(kErrShortWrite);
        break;
      case Fault::kNotReady: return Status(kErrNotReady);
      default: return Status(kErrOs);
    }
    Record(std::move(change));
    return result;
  }

  Status Size(uint64_t& size) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    size = image_->current.size();
    return Status::Ok();
  }

  Status Truncate(uint64_t size) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->writes;
    if (read_only_) return Status(kErrOs);
    if (state_->Dead()) return Status::Ok();
    switch (state_->write_fault.Tick()) {
      case Fault::kNone: break;
      case Fault::kNotReady: return Status(kErrNotReady);
      case Fault::kDiskFull: return Status(kErrShortWrite);
      default: return Status(kErrOs);
    }
    // A file made longer takes its room at once here (a real one may leave a hole that
    // fills as it is written): past the limit it stays as it was.
    const uint64_t now = image_->current.size();
    if (state_->space_limit != std::numeric_limits<uint64_t>::max() && size > now) {
      const uint64_t used = state_->UsedSpace();
      if (size - now > (state_->space_limit > used ? state_->space_limit - used : 0)) return Status(kErrShortWrite);
    }
    Record(Image::Change{true, size, {}});
    return Status::Ok();
  }

  Status Commit() override {
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->commits;
    if (state_->killed) return Status::Ok();
    switch (state_->commit_fault.Tick()) {
      case Fault::kNone: break;
      case Fault::kNotReady: return Status(kErrNotReady);
      default: return Status(kErrOs);
    }
    if (!state_->power_cut) {
      // The changes since the last commit, not the whole file: a file that is appended
      // to and committed at each step (a report) does not cost its size per commit.
      std::vector<uint8_t>& durable = image_->durable;
      if (image_->tracked) {
        for (const Image::Change& change : image_->unsynced) Apply(durable, change);
      } else {
        durable = image_->current;
        image_->tracked = true;
      }
      image_->unsynced.clear();
      // The first commit of a file made here makes its name durable too (as the POSIX
      // services commit the folder then).
      if (name_pending_) state_->CommitDirectory();
      name_pending_ = false;
    }
    return Status::Ok();
  }

  Status Close() override {
    if (!Alive()) return Status(kErrInvalidHandle);
    closed_ = true;
    DropLocks();
    return Status::Ok();
  }

  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->locks;
    if (state_->lock_fault.Tick() != Fault::kNone) return Status(kErrLockFailed);
    // An exclusive lock needs a File open for writing, as the system's locks do.
    if (kind == LockKind::kExclusive && read_only_) return Status(kErrLockFailed);
    if (Conflicts(offset, length, kind)) return Status(kErrLockedElsewhere);
    RemoveOwn(offset, length);
    image_->locks.push_back({holder_, offset, length, kind});
    return Status::Ok();
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    ++state_->locks;
    RemoveOwn(offset, length);
    return Status::Ok();
  }

  Status TestLock(uint64_t offset, uint64_t length, LockKind kind, bool& free) override {
    free = false;
    if (!Alive()) return Status(kErrInvalidHandle);
    free = !Conflicts(offset, length, kind);
    return Status::Ok();
  }

  Status TakeAccessOf(const FileFacts& model) override {
    if (!Alive()) return Status(kErrInvalidHandle);
    if (model.exists && !state_->killed) image_->mode = model.mode & 07777;
    return Status::Ok();
  }

 private:
  bool Alive() const { return !closed_ && generation_ == state_->generation; }

  bool Conflicts(uint64_t offset, uint64_t length, LockKind kind) const {
    for (const Image::RangeLock& lock : image_->locks) {
      if (lock.holder == holder_ || !Overlap(offset, length, lock.offset, lock.length)) continue;
      if (kind == LockKind::kExclusive || lock.kind == LockKind::kExclusive) return true;
    }
    return false;
  }

  // Takes this File's locks off the range; the parts of a lock outside it stay.
  void RemoveOwn(uint64_t offset, uint64_t length) {
    std::vector<Image::RangeLock> kept;
    for (const Image::RangeLock& lock : image_->locks) {
      if (lock.holder != holder_ || !Overlap(offset, length, lock.offset, lock.length)) {
        kept.push_back(lock);
        continue;
      }
      if (lock.offset < offset) kept.push_back({holder_, lock.offset, offset - lock.offset, lock.kind});
      const uint64_t end = offset + length, lock_end = lock.offset + lock.length;
      if (lock_end > end) kept.push_back({holder_, end, lock_end - end, lock.kind});
    }
    image_->locks = std::move(kept);
  }

  void DropLocks() {
    std::erase_if(image_->locks, [&](const Image::RangeLock& lock) { return lock.holder == holder_; });
  }

  void Record(Image::Change change) {
    bool survives = state_->WriteSurvives();
    Apply(image_->current, change);
    if (survives) {
      image_->unsynced.push_back(std::move(change));
    } else {
      image_->tracked = false;
    }
  }

  std::shared_ptr<FaultFiles::State> state_;
  std::shared_ptr<Image> image_;
  bool read_only_;
  bool name_pending_;  // made by Create: the first commit commits the folder
  uint64_t generation_;
  uint64_t holder_;
  bool closed_ = false;
};

}  // namespace

FaultFiles::FaultFiles() : state_(std::make_shared<State>()) {}
FaultFiles::~FaultFiles() = default;

Status FaultFiles::Create(const std::string& name, std::unique_ptr<File>& out) {
  if (Fault f = state_->open_fault.Tick(); f != Fault::kNone) return Status(OpenError(f));
  if (state_->Dead()) {
    // A dead process makes no file: its handle is on nothing (its writes are dropped).
    out = std::make_unique<FaultFile>(state_, std::make_shared<Image>(), false, false);
    return Status::Ok();
  }
  // Creating over an existing file empties that file, as open handles of it see.
  std::shared_ptr<Image>& image = state_->names[name];
  if (image == nullptr) {
    image = std::make_shared<Image>();
    state_->Note({DirectoryChange::Kind::kCreate, {}, name, image});
  } else {
    image->current.clear();
    if (state_->power_cut) image->tracked = false;
  }
  if (!state_->power_cut) {
    // Emptying a file that exists is durable at once; a new name waits for a commit.
    image->durable.clear();
    image->unsynced.clear();
    image->tracked = true;
  }
  out = std::make_unique<FaultFile>(state_, image, false, true);
  return Status::Ok();
}

Status FaultFiles::Open(const std::string& name, bool read_only, std::unique_ptr<File>& out) {
  if (Fault f = state_->open_fault.Tick(); f != Fault::kNone) return Status(OpenError(f));
  auto it = state_->names.find(name);
  if (it == state_->names.end()) return Status(kErrFileNotFound);
  out = std::make_unique<FaultFile>(state_, it->second, read_only);
  return Status::Ok();
}

Status FaultFiles::Erase(const std::string& name) {
  auto it = state_->names.find(name);
  if (it == state_->names.end()) return Status(kErrFileNotFound);
  if (state_->Dead()) return Status::Ok();
  state_->Note({DirectoryChange::Kind::kErase, {}, name, it->second});
  state_->names.erase(it);
  return Status::Ok();
}

Status FaultFiles::Rename(const std::string& from, const std::string& to) {
  auto it = state_->names.find(from);
  if (it == state_->names.end()) return Status(kErrFileNotFound);
  if (state_->names.count(to) != 0) return Status(kErrOs);
  if (state_->Dead()) return Status::Ok();
  std::shared_ptr<Image> image = it->second;
  state_->names.erase(it);
  state_->names[to] = image;
  state_->Note({DirectoryChange::Kind::kRename, from, to, image});
  return Status::Ok();
}

Status FaultFiles::Exists(const std::string& name, bool& exists) {
  exists = state_->names.count(name) != 0;
  return Status::Ok();
}

Status FaultFiles::Facts(const std::string& name, FileFacts& facts) {
  facts = FileFacts{};
  auto it = state_->names.find(name);
  if (it == state_->names.end()) return Status::Ok();
  facts.exists = true;
  facts.regular = true;
  facts.mode = it->second->mode;
  facts.size = it->second->current.size();
  return Status::Ok();
}

Status FaultFiles::CreateUnique(const std::string& stem, const std::string& suffix,
                                std::string& name, std::unique_ptr<File>& out) {
  std::string candidate;
  do {
    std::string number = std::to_string(++state_->unique_names);
    candidate = stem + std::string(6 - std::min<size_t>(6, number.size()), '0') + number + suffix;
  } while (state_->names.count(candidate) != 0);
  STORE_RETURN_IF_ERROR(Create(candidate, out));
  if (auto made = state_->names.find(candidate); made != state_->names.end()) made->second->mode = 0600;
  name = candidate;
  return Status::Ok();
}

Status FaultFiles::CommitFolder(const std::string&) {
  ++state_->commits;
  if (state_->killed) return Status::Ok();
  switch (state_->commit_fault.Tick()) {
    case Fault::kNone: break;
    case Fault::kNotReady: return Status(kErrNotReady);
    default: return Status(kErrOs);
  }
  ++state_->folder_commits;
  state_->CommitDirectory();
  return Status::Ok();
}

Status FaultFiles::ListNames(const std::string& stem, std::vector<std::string>& names) {
  names.clear();
  const size_t slash = stem.find_last_of('/');
  const size_t folder = slash == std::string::npos ? 0 : slash + 1;
  for (const auto& [name, image] : state_->names) {
    const size_t name_slash = name.find_last_of('/');
    const size_t name_folder = name_slash == std::string::npos ? 0 : name_slash + 1;
    if (name_folder == folder && name.compare(0, stem.size(), stem) == 0) names.push_back(name);
  }
  return Status::Ok();
}

Status FaultFiles::FreeSpace(const std::string&, uint64_t& free, uint64_t& volume) {
  free = state_->free_space;
  if (state_->space_limit != std::numeric_limits<uint64_t>::max()) {
    const uint64_t used = state_->UsedSpace();
    free = std::min(free, state_->space_limit > used ? state_->space_limit - used : 0);
  }
  volume = 1;
  return Status::Ok();
}

Status FaultFiles::OpenOrCreateNoFollow(const std::string& name, bool read_only,
                                        std::unique_ptr<File>& out, bool& created) {
  created = false;
  Status status = Open(name, read_only, out);
  if (status.code() != kErrFileNotFound || read_only) return status;
  STORE_RETURN_IF_ERROR(Create(name, out));
  if (auto made = state_->names.find(name); made != state_->names.end()) made->second->mode = 0600;
  created = true;
  return Status::Ok();
}

uint64_t FaultFiles::NowMicros() { return state_->clock_us; }
void FaultFiles::Pause(uint64_t micros) { state_->clock_us += micros; }

void FaultFiles::SetFreeSpace(uint64_t bytes) { state_->free_space = bytes; }
void FaultFiles::LimitSpace(uint64_t bytes) { state_->space_limit = bytes; }

uint32_t FaultFiles::Mode(const std::string& name) const {
  auto it = state_->names.find(name);
  return it == state_->names.end() ? 0 : it->second->mode;
}

void FaultFiles::SetMode(const std::string& name, uint32_t mode) {
  auto it = state_->names.find(name);
  if (it != state_->names.end()) it->second->mode = mode;
}

void FaultFiles::FailWrite(int n, Fault fault) { state_->write_fault = Armed{n, fault}; }
void FaultFiles::FailRead(int n, Fault fault) { state_->read_fault = Armed{n, fault}; }
void FaultFiles::FailOpen(int n, Fault fault) { state_->open_fault = Armed{n, fault}; }
void FaultFiles::FailCommit(int n, Fault fault) { state_->commit_fault = Armed{n, fault}; }
void FaultFiles::FailLock(int n) { state_->lock_fault = Armed{n, Fault::kIoError}; }

void FaultFiles::CutPowerAfterWrites(int k) {
  if (k <= 0) {
    state_->power_cut = true;
  } else {
    state_->cut_in = k;
  }
}

bool FaultFiles::PowerIsCut() const { return state_->power_cut; }

void FaultFiles::KillAfterWrites(int k) {
  state_->killed = k <= 0;
  state_->kill_in = k <= 0 ? 0 : k;
}
bool FaultFiles::Killed() const { return state_->killed; }
void FaultFiles::Revive() {
  state_->killed = false;
  state_->kill_in = 0;
}

void FaultFiles::Reboot(RebootMode mode, uint32_t seed) {
  std::mt19937 random(seed);
  // The disk may have taken some of the directory changes not committed, in order.
  const size_t changes = state_->directory_changes.size();
  state_->MakeDurable(mode == RebootMode::kKeepSomeUnsynced && changes > 0 ? random() % (changes + 1) : 0);
  state_->directory_changes.clear();
  state_->names = state_->durable_names;
  for (auto& [name, image] : state_->names) {
    if (mode == RebootMode::kKeepSomeUnsynced) {
      // The disk may have taken any of the unsynced changes before the power went.
      for (const Image::Change& change : image->unsynced) {
        if (random() % 2 == 0) Apply(image->durable, change);
      }
    }
    image->unsynced.clear();
    image->current = image->durable;
    image->tracked = true;
  }
  ++state_->generation;
  for (auto& [name, image] : state_->names) image->locks.clear();
  ClearFaults();
}

void FaultFiles::ClearFaults() {
  state_->write_fault = {};
  state_->read_fault = {};
  state_->open_fault = {};
  state_->commit_fault = {};
  state_->lock_fault = {};
  state_->cut_in = 0;
  state_->power_cut = false;
}

uint64_t FaultFiles::writes() const { return state_->writes; }
uint64_t FaultFiles::reads() const { return state_->reads; }
uint64_t FaultFiles::commits() const { return state_->commits; }
uint64_t FaultFiles::folder_commits() const { return state_->folder_commits; }
uint64_t FaultFiles::locks() const { return state_->locks; }
void FaultFiles::ResetCounters() {
  state_->writes = state_->reads = state_->commits = state_->folder_commits = state_->locks = 0;
}

bool FaultFiles::Has(const std::string& name) const { return state_->names.count(name) != 0; }

std::vector<uint8_t> FaultFiles::Contents(const std::string& name) const {
  auto it = state_->names.find(name);
  return it == state_->names.end() ? std::vector<uint8_t>{} : it->second->current;
}

void FaultFiles::SetContents(const std::string& name, std::vector<uint8_t> bytes) {
  std::shared_ptr<Image>& image = state_->names[name];
  if (image == nullptr) image = std::make_shared<Image>();
  image->current = bytes;
  image->durable = std::move(bytes);
  image->unsynced.clear();
  image->tracked = true;
  state_->durable_names[name] = image;
}

std::vector<std::string> FaultFiles::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : state_->names) names.push_back(entry.first);
  return names;
}

ScopedFaultFiles::ScopedFaultFiles() { SetFileServices(&files_); }
ScopedFaultFiles::~ScopedFaultFiles() { SetFileServices(nullptr); }

}  // namespace store
