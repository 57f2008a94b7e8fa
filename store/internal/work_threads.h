// Work of the bulk paths (the bulk load's finish, the rebuild's indexes, the key sort's
// runs) that may go side by side on threads: jobs independent of each other and of
// everything else, each sorting the keys of one index in memory of its own.
//
// A job touches nothing shared: no fileblock, no file, no page of the pool and no global
// of the store. Whatever its work must write is written by the caller's thread after the
// job is done, in the order the work gives, so the bytes that reach the files (and the
// calls the fault layer sees) are the same whatever the number of threads.
//
// WorkThreads() is 1 unless the program sets more (SetStoreThreads, isam.h): archery-tool
// sets the cores it may use, the club program none. With 1 every job runs on the
// caller's thread, one after the other, and no thread is ever made.
//
// Errors: a job's own Status; RunSideBySide gives the first failure in job order, after
// every job has ended. A thread that cannot be made leaves its jobs to the threads there
// are (the caller's at least): no error.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <thread>

#include "store/errors.h"

namespace store {

int WorkThreads();
void SetWorkThreads(int threads);

// Runs every job, up to WorkThreads() of them at once, and returns when all have ended.
Status RunSideBySide(std::span<const std::function<Status()>> jobs);

// One job begun on a thread of its own while the caller goes on, when WorkThreads() > 1;
// otherwise run at once on the caller's thread (Start returns when it has ended). Wait
// gives its Status; the destructor waits for a job still running.
class BackgroundJob {
 public:
  BackgroundJob() = default;
  ~BackgroundJob();
  BackgroundJob(const BackgroundJob&) = delete;
  BackgroundJob& operator=(const BackgroundJob&) = delete;

  // job must outlive its run; call only when no job is running (!running()).
  void Start(std::function<Status()> job);
  bool running() const { return running_; }
  // Waits for the job begun last and gives its Status, once (ok when none is waiting).
  Status Wait();

 private:
  std::function<Status()> job_;
  std::unique_ptr<std::thread> thread_;
  Status result_;
  bool running_ = false;
};

}  // namespace store
