#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "platform/serial_port.h"

namespace pelm {

// A sensor line for tests: every request written queues the next scripted
// reply, and chosen calls fail with chosen error codes.
class FakeSerialPort : public SerialPort {
 public:
  // Replies, one per request, in order; once used up, requests get no reply.
  std::deque<std::vector<std::uint8_t>> replies;
  // Error code to raise on the n-th call (from 1) of each kind; a code set
  // for "every" call fails all of them.
  std::map<int, int> fail_open_at, fail_write_at, fail_read_at;
  int fail_every_open = 0, fail_every_write = 0, fail_every_read = 0;

  // With a clock, the bytes of a reply arrive one per byte_time after the
  // request, as on the line, and read_available() takes only those that
  // have; without one every reply is there at once. read_byte() never waits.
  using Time = std::chrono::steady_clock::time_point;
  std::function<Time()> clock;
  std::chrono::nanoseconds byte_time{0};

  std::vector<std::uint8_t> written;
  std::vector<std::string> opened;
  int opens = 0, writes = 0, reads = 0, closes = 0, discards = 0;

  void open(const std::string& device) override {
    ++opens;
    fail_if(fail_every_open, fail_open_at, opens);
    opened.push_back(device);
    open_ = true;
  }
  void write(std::span<const std::uint8_t> bytes) override {
    require_open();
    ++writes;
    fail_if(fail_every_write, fail_write_at, writes);
    written.insert(written.end(), bytes.begin(), bytes.end());
    if (!replies.empty()) {
      Time arrival = clock ? std::max(clock(), line_free_at_) : Time{};
      for (const std::uint8_t byte : replies.front()) {
        arrival += byte_time;
        pending_.push_back({byte, arrival});
      }
      line_free_at_ = arrival;
      replies.pop_front();
    }
  }
  std::uint8_t read_byte() override {
    require_open();
    ++reads;
    fail_if(fail_every_read, fail_read_at, reads);
    // A real port would wait for ever; a test that gets here has a fault.
    if (pending_.empty()) throw Error(kDeviceIoError, "fake port: no reply byte left");
    const std::uint8_t b = pending_.front().byte;
    pending_.pop_front();
    return b;
  }
  std::size_t read_available(std::span<std::uint8_t> bytes) override {
    require_open();
    ++reads;
    fail_if(fail_every_read, fail_read_at, reads);
    std::size_t n = 0;
    while (n < bytes.size() && !pending_.empty() && (!clock || pending_.front().arrival <= clock())) {
      bytes[n++] = pending_.front().byte;
      pending_.pop_front();
    }
    return n;
  }
  // When the next byte of a reply arrives; nothing when none is on its way.
  std::optional<Time> next_arrival() const {
    if (!open_ || pending_.empty()) return std::nullopt;
    return pending_.front().arrival;
  }
  void discard_input() override {
    ++discards;
    pending_.clear();
  }
  void close() override {
    ++closes;
    open_ = false;
    pending_.clear();
  }
  bool is_open() const override { return open_; }

 private:
  void require_open() const {
    if (!open_) throw Error(kBadFileNumber);
  }
  static void fail_if(int every, const std::map<int, int>& at, int count) {
    if (every != 0) throw Error(every);
    const auto it = at.find(count);
    if (it != at.end()) throw Error(it->second);
  }
  struct Arriving {
    std::uint8_t byte;
    Time arrival;
  };
  bool open_ = false;
  std::deque<Arriving> pending_;
  Time line_free_at_{};
};

}  // namespace pelm
