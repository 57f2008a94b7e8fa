// Jobs side by side on threads (contract in work_threads.h).
#include "store/internal/work_threads.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "store/isam.h"

namespace store {
namespace {

int g_threads = 1;

// The helper threads of RunSideBySide, made when first needed and kept for the next call
// (a sort calls it several times), until the program ends. Each call hands out its jobs
// by number: a thread takes the next one not yet taken until none is left.
class Crew {
 public:
  ~Crew() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  void Run(std::span<const std::function<Status()>> jobs, std::vector<Status>& results, size_t helpers) {
    while (threads_.size() < helpers) {
      try {
        threads_.emplace_back([this, number = threads_.size()] { Serve(number); });
      } catch (const std::system_error&) {
        break;  // the threads there are do the jobs
      } catch (const std::bad_alloc&) {
        break;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_ = jobs;
      results_ = &results;
      next_ = 0;
      working_ = 0;
      helpers_ = helpers;
      ++round_;
    }
    wake_.notify_all();
    Work();
    std::unique_lock<std::mutex> lock(mutex_);
    // Every job taken has ended once no helper is working and none is left to take.
    done_.wait(lock, [this] { return working_ == 0 && next_ >= jobs_.size(); });
    jobs_ = {};
    results_ = nullptr;
  }

 private:
  void Work() {
    for (;;) {
      size_t i;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (next_ >= jobs_.size()) return;
        i = next_++;
        ++working_;
      }
      const Status result = jobs_[i]();
      std::lock_guard<std::mutex> lock(mutex_);
      (*results_)[i] = result;
      --working_;
    }
  }

  // Helper `number` takes part in the rounds that ask for more helpers than that.
  void Serve(size_t number) {
    uint64_t seen = 0;
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_) return;
        seen = round_;
        if (number >= helpers_) continue;
      }
      Work();
      done_.notify_all();
    }
  }

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::span<const std::function<Status()>> jobs_;
  std::vector<Status>* results_ = nullptr;
  size_t next_ = 0;
  size_t working_ = 0;
  size_t helpers_ = 0;
  uint64_t round_ = 0;
  bool stop_ = false;
};

Crew& TheCrew() {
  static Crew crew;
  return crew;
}

}  // namespace

int WorkThreads() { return g_threads; }

void SetWorkThreads(int threads) { g_threads = std::clamp(threads, 1, 64); }

Status RunSideBySide(std::span<const std::function<Status()>> jobs) {
  std::vector<Status> results(jobs.size());
  const size_t wanted = std::min<size_t>(static_cast<size_t>(g_threads), jobs.size());
  if (wanted <= 1) {
    for (size_t i = 0; i < jobs.size(); ++i) results[i] = jobs[i]();
  } else {
    TheCrew().Run(jobs, results, wanted - 1);
  }
  for (const Status& result : results) STORE_RETURN_IF_ERROR(result);
  return Status::Ok();
}

BackgroundJob::~BackgroundJob() { (void)Wait(); }

void BackgroundJob::Start(std::function<Status()> job) {
  job_ = std::move(job);
  running_ = true;
  result_ = Status::Ok();
  if (g_threads > 1) {
    try {
      thread_ = std::make_unique<std::thread>([this] { result_ = job_(); });
      return;
    } catch (const std::system_error&) {
      thread_.reset();  // run it here instead
    } catch (const std::bad_alloc&) {
      thread_.reset();
    }
  }
  result_ = job_();
}

Status BackgroundJob::Wait() {
  if (thread_ != nullptr) {
    thread_->join();
    thread_.reset();
  }
  running_ = false;
  job_ = nullptr;
  return std::exchange(result_, Status::Ok());
}

}  // namespace store

void SetStoreThreads(int threads) { store::SetWorkThreads(threads); }
