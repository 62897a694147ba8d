/*
 * Puts one mutex around an in-memory outbox so that two threads can use it. The test calls add()
 * and count() directly, and the link works through a view made by opener(). Both reach the same
 * reports, so a report added by the test shows up in a view that is already open.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "fakes/memory_outbox.h"

namespace pelm {

// An outbox in memory that the test fills while a link's thread reads it.
class SharedOutbox {
 public:
  std::int64_t add(sparkplug::InspectionReport report) {
    std::lock_guard lock(mutex_);
    return outbox_.add(std::move(report));
  }
  std::size_t count() {
    std::lock_guard lock(mutex_);
    return outbox_.count_waiting();
  }
  // What the link opens: a view of this one.
  std::function<std::unique_ptr<sparkplug::Outbox>()> opener() {
    // Each call makes a new view that refers to this object, which must therefore outlive the
    // opener and its views.
    return [this] { return std::make_unique<View>(*this); };
  }

 private:
  class View : public sparkplug::Outbox {
   public:
    explicit View(SharedOutbox& shared) : shared_(shared) {}
    std::vector<Entry> waiting(std::int64_t after, std::size_t limit) override {
      std::lock_guard lock(shared_.mutex_);
      return shared_.outbox_.waiting(after, limit);
    }
    void mark_sent(std::int64_t key) override {
      std::lock_guard lock(shared_.mutex_);
      shared_.outbox_.mark_sent(key);
    }
    std::size_t count_waiting() override {
      std::lock_guard lock(shared_.mutex_);
      return shared_.outbox_.count_waiting();
    }
    std::int64_t send_again_from(std::int64_t time_ms, std::size_t limit) override {
      std::lock_guard lock(shared_.mutex_);
      return shared_.outbox_.send_again_from(time_ms, limit);
    }

   private:
    SharedOutbox& shared_;
  };

  // Held for one call at a time, so an add() can fall between a view's waiting() and its
  // mark_sent().
  std::mutex mutex_;
  MemoryOutbox outbox_;
};

}  // namespace pelm
