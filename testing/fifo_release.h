// For tests of code that must never wait on a FIFO: opens the FIFO for writing after
// three seconds unless the test is done by then, which ends any read that waits on it, so
// that a fault that blocks fails its test instead of hanging it. released() tells
// whether it came to that.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace testing_support {

class FifoRelease {
 public:
  explicit FifoRelease(std::string path)
      : thread_([this, path = std::move(path)] {
          for (int i = 0; i < 300 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (done_) return;
          released_ = true;
          const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
        }) {}
  ~FifoRelease() {
    done_ = true;
    thread_.join();
  }
  FifoRelease(const FifoRelease&) = delete;
  FifoRelease& operator=(const FifoRelease&) = delete;

  bool released() const { return released_; }

 private:
  std::atomic<bool> done_{false};
  std::atomic<bool> released_{false};
  std::thread thread_;
};

}  // namespace testing_support
