#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error.h"
#include "services/serial_port.h"

namespace pelm {

// A sensor line for tests: every request written queues the next scripted
// reply, and chosen calls fail with chosen error codes. A read with a time
// limit that finds no byte left returns at once as a silent line would at
// the end of its limit, and notes the limit; without a limit it fails the
// test, since a real port would wait for ever.
class FakeSerialPort : public SerialPort {
 public:
  // Replies, one per request, in order; once used up, requests get no reply.
  std::deque<std::vector<std::uint8_t>> replies;
  // Error code to raise on the n-th call (from 1) of each kind; a code set
  // for "every" call fails all of them.
  std::map<int, int> fail_open_at, fail_write_at, fail_read_at;
  int fail_every_open = 0, fail_every_write = 0, fail_every_read = 0;

  // Reads (counted from 1) that find the line silent for their whole
  // limit, although bytes are waiting: a sensor that pauses mid-reply.
  std::map<int, int> quiet_at;  // read number -> how many limits in a row
  // How many reply bytes arrive together: 1 is a line that delivers each
  // byte on its own at the line rate, so none is ever waiting when the
  // program looks; a larger number delivers them in groups of that many,
  // the way a busy program or a USB adapter sees them.
  std::size_t arrive_together = 1;

  // With a clock, the bytes of a reply arrive one per byte_time after the
  // request, as on the line, and read_available() takes only those that
  // have; without one every reply is there at once. read_byte_within()
  // never waits for them.
  using Time = std::chrono::steady_clock::time_point;
  std::function<Time()> clock;
  std::chrono::nanoseconds byte_time{0};

  std::vector<std::uint8_t> written;
  std::vector<std::chrono::milliseconds> quiet_waits;  // the limits that passed without a byte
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
  std::optional<std::uint8_t> read_byte_within(std::chrono::milliseconds limit) override {
    require_open();
    const bool fails = fail_every_read != 0 || fail_read_at.contains(reads + 1);
    if (!fails && quiet_for(reads + 1)) {
      // A real port would wait for ever; a test that gets here has a fault.
      if (limit < std::chrono::milliseconds(0)) throw Error(kDeviceIoError, "fake port: no reply byte left");
      quiet_waits.push_back(limit);
      return std::nullopt;
    }
    ++reads;
    fail_if(fail_every_read, fail_read_at, reads);
    if (arrived_ == 0) arrived_ = std::min(arrive_together, pending_.size());
    --arrived_;
    const std::uint8_t b = pending_.front().byte;
    pending_.pop_front();
    return b;
  }
  // With a clock, a byte is there once its arrival has passed; without
  // one, while bytes of the group that arrived together are left.
  bool has_buffered_byte() override {
    if (!open_ || pending_.empty()) return false;
    if (clock) return pending_.front().arrival <= clock();
    const auto pause = quiet_at.find(reads + 1);
    return arrived_ > 0 && (pause == quiet_at.end() || pause->second == 0);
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
    arrived_ -= std::min(arrived_, n);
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
    arrived_ = 0;
  }
  void close() override {
    ++closes;
    open_ = false;
    pending_.clear();
    arrived_ = 0;
  }
  bool is_open() const override { return open_; }

 private:
  void require_open() const {
    if (!open_) throw Error(kBadFileNumber);
  }
  // Whether the read of that number finds the line silent this time: no
  // byte left, or a pause set for it that has not run out yet. Silent tries
  // are not counted as reads.
  bool quiet_for(int read_number) {
    if (pending_.empty()) return true;
    const auto it = quiet_at.find(read_number);
    if (it == quiet_at.end() || it->second == 0) return false;
    --it->second;
    return true;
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
  std::size_t arrived_ = 0;  // of pending_, those that have arrived and not been read
};

}  // namespace pelm
