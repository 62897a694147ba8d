// The history through a kill at any moment: a station is killed again and
// again while it inspects, and every inspection it reported as stored must
// be in the file, frame and all, with the file whole.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "history/sqlite_history_store.h"
#include "sim/line_frames.h"
#include "station/station.h"
#include "support/temp_folder.h"

namespace pelm::history {
namespace {

class TickingClock : public WallClock {
 public:
  LocalTime local_now() override {
    now_ += std::chrono::milliseconds(1);
    return {now_, std::chrono::minutes(60)};
  }

 private:
  std::chrono::sys_time<std::chrono::milliseconds> now_{std::chrono::milliseconds(1798000000000)};
};

// In the child: inspects line parts for ever, writing each stored
// inspection's uid to `out` once the store has it.
[[noreturn]] void inspect_until_killed(const std::string& path, std::uint32_t seed, int out) {
  try {
    SqliteHistoryStore store(path);
    std::optional<station::Reference> reference = store.reference({"bracket", 0});
    if (!reference) {
      sim::LineFrames good(1, {});
      std::vector<RawFrame> parts;
      for (int i = 0; i < 5; ++i) parts.push_back(good.part(sim::PartKind::kGood));
      reference = store.add_reference(station::build_reference("bracket", parts, {}, {}));
    }
    TickingClock clock;
    station::UidMaker uids(seed);
    station::Station station(store, clock, uids, *reference, "line1");
    sim::LineFrames line(seed, {.defect_rate = 0.3});
    const std::string ready = "ready\n";
    if (::write(out, ready.data(), ready.size()) < 0) ::_exit(3);
    for (;;) {
      const std::string line_out = station.inspect(line.next()).inspection.uid + "\n";
      if (::write(out, line_out.data(), line_out.size()) < 0) ::_exit(3);
    }
  } catch (...) {
    ::_exit(2);
  }
}

// Reads lines from `in` until `count` have come, or the child has gone.
std::vector<std::string> read_lines(int in, std::size_t count, std::string& pending) {
  std::vector<std::string> lines;
  while (lines.size() < count) {
    pollfd p{in, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) break;
    char buffer[512];
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
      lines.push_back(pending.substr(0, end));
      pending.erase(0, end + 1);
    }
  }
  return lines;
}

TEST(HistoryThroughKills, EveryInspectionReportedStoredIsThereWithItsFrame) {
  const testing::TempFolder folder("pelm-kill");
  const std::string path = folder.file("pelm.db");
  std::mt19937 random(21);
  std::vector<std::pair<std::uint32_t, std::vector<std::string>>> runs;  // seed, uids reported
  constexpr int kRuns = 30;
  for (int run = 0; run < kRuns; ++run) {
    const auto seed = static_cast<std::uint32_t>(1000 + run);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(fds[0]);
      inspect_until_killed(path, seed, fds[1]);
    }
    ::close(fds[1]);
    // The kill comes after a random number of reports, 0 to 12, so it falls
    // at a random point of the open, a migration, a commit or the next one.
    std::string pending;
    const std::size_t wanted = std::uniform_int_distribution<std::size_t>(0, 12)(random) + 1;
    std::vector<std::string> lines = read_lines(fds[0], wanted, pending);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::vector<std::string> more = read_lines(fds[0], 1000, pending);  // what was written before the kill
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
    lines.insert(lines.end(), more.begin(), more.end());
    if (!lines.empty() && lines.front() == "ready") lines.erase(lines.begin());
    runs.emplace_back(seed, lines);
  }
  SqliteHistoryStore store(path);
  EXPECT_EQ(store.integrity_check(), "ok");
  std::size_t reported = 0;
  for (const auto& [seed, uids] : runs) {
    sim::LineFrames line(seed, {.defect_rate = 0.3});
    for (const std::string& uid : uids) {
      const std::optional<station::Inspection> stored = store.inspection_by_uid(uid);
      ASSERT_TRUE(stored) << "reported stored, not in the history: " << uid;
      EXPECT_EQ(stored->frame, line.next()) << uid;
      ++reported;
    }
  }
  EXPECT_GT(reported, static_cast<std::size_t>(kRuns));
}

}  // namespace
}  // namespace pelm::history
