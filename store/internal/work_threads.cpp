// Jobs side by side on threads (contract in work_threads.h).
#include "store/internal/work_threads.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <system_error>
#include <utility>
#include <vector>

#include "store/isam.h"

namespace store {
namespace {

int g_threads = 1;

}  // namespace

int WorkThreads() { return g_threads; }

void SetWorkThreads(int threads) { g_threads = std::clamp(threads, 1, 64); }

Status RunSideBySide(std::span<const std::function<Status()>> jobs) {
  std::vector<Status> results(jobs.size());
  std::atomic<size_t> next{0};
  // Each thread takes the next job not yet taken, until none is left.
  const auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) results[i] = jobs[i]();
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min<size_t>(static_cast<size_t>(g_threads), jobs.size());
  for (size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads there are do the jobs
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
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
