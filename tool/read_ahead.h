// Items made ahead of their use on a thread of their own: the rows of an import read from
// its file, decoded and converted into records while the store takes the rows before
// them. The maker's items reach the taker in the order made, through a queue of batches
// that holds a bounded number of them, so the maker is never far ahead.
//
// Contract: make(item) makes the next item, false when there is none; the item it is
// handed may hold an earlier item (its room is used again), so make sets every part of
// it that the taker reads. On its thread make may touch only what the taker leaves alone
// until the ReadAhead is gone (the CSV reader, the decoder, the converter). Without a
// thread (on_thread false) Next calls make itself. The item Next gives stays valid until
// the next call of Next or Stop.
// The taker may stop early (Stop, or the destructor): the maker then ends after the item
// in hand and the items made beyond the last one taken are dropped. reached_end tells
// whether make ran to its end and the taker took everything it made.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace tool {

template <typename Item>
class ReadAhead {
 public:
  using Make = std::function<bool(Item& item)>;
  static constexpr std::size_t kBatch = 1024;  // items handed over at once
  static constexpr std::size_t kBatches = 4;   // batches the queue holds at most

  ReadAhead(Make make, bool on_thread) : make_(std::move(make)) {
    if (!on_thread) return;
    try {
      thread_ = std::thread([this] { MakeAll(); });
    } catch (const std::system_error&) {
      // No thread: the items are made as they are taken.
    }
  }
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  const Item* Next() {
    if (!thread_.joinable()) {
      if (ended_ || !make_(own_)) {
        ended_ = true;
        return nullptr;
      }
      return &own_;
    }
    if (at_ == taken_.size()) {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || made_all_; });
      if (queue_.empty()) {
        ended_ = true;
        return nullptr;
      }
      // The batch taken goes back to the maker to be filled again: its items' room is kept.
      if (taken_.capacity() > 0) spare_.push_back(std::move(taken_));
      taken_ = std::move(queue_.front());
      queue_.pop_front();
      at_ = 0;
      changed_.notify_all();
    }
    return &taken_[at_++];
  }

  void Stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  bool reached_end() const { return ended_; }

 private:
  void MakeAll() {
    std::vector<Item> batch;
    batch.reserve(kBatch);
    std::size_t filled = 0;  // items of batch made; those after them are room from before
    bool more = true;
    while (more) {
      if (filled == batch.size()) batch.emplace_back();
      more = make_(batch[filled]);
      if (more) ++filled;
      if (filled < kBatch && more) continue;
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || queue_.size() < kBatches; });
      if (stop_) return;
      batch.resize(filled);
      if (!batch.empty()) queue_.push_back(std::move(batch));
      batch.clear();
      filled = 0;
      if (!spare_.empty()) {
        batch = std::move(spare_.back());
        spare_.pop_back();
      }
      if (!more) made_all_ = true;
      changed_.notify_all();
    }
  }

  Make make_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<Item>> queue_;
  std::vector<std::vector<Item>> spare_;  // batches taken, emptied for the maker
  bool made_all_ = false;
  bool stop_ = false;
  std::vector<Item> taken_;  // the taker's batch
  Item own_{};               // the item of a ReadAhead without a thread
  std::size_t at_ = 0;
  bool ended_ = false;
};

}  // namespace tool
