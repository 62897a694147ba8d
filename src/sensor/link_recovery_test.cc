// The sensor link when the sensor keeps quiet or the port is lost: what
// the operator is told while the program waits, the time limit (error 24),
// and the port opened again before a scan.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "common/steps.h"
#include "sensor/acquisition.h"
#include "sensor/sensor_link.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using std::chrono::milliseconds;

// Every message put on the message line, in turn ("" when it was cleared).
struct Messages {
  // Holds one entry for each change of the message counter, in the order the screens were
  // presented.
  std::vector<std::string> seen;
  unsigned long last = 0;
  explicit Messages(TestProgram& t) {
    // The hook keeps the address of this object, so a Messages must not be copied or moved, and no
    // screen may be presented after it is gone.
    t.keys.on_present = [this](const Screen& s) {
      // A screen presented again with the same counter adds nothing. The counter is compared and
      // not the text, so a message put twice in the same words can still count twice.
      if (s.messages == last) return;
      last = s.messages;
      seen.push_back(s.message);
    };
  }
};

// Must match SensorLink::waiting_notice word for word, for the device COM1 and whole seconds only;
// a change of wording there has to be made here too.
std::string waiting(int seconds, const std::string& until) {
  return "Waiting for the sensor on COM1: no answer for " + std::to_string(seconds) + " s (" + until +
         "). Check that it is on, its cable and --port. Ctrl-C ends pelm.";
}

// Compares whole lines, so a field added to a log line makes this false. Where in the log the line
// stands is not checked.
bool logged(const TestProgram& t, const std::string& line) {
  for (const std::string& l : t.log.lines) {
    if (l == line) return true;
  }
  return false;
}

// One complete reply, a byte for each of the 160 elements; a scan that is to succeed needs one of
// these queued on the port.
std::vector<std::uint8_t> flat_reply() { return std::vector<std::uint8_t>(160, 9); }

TEST(SensorWaits, ASilentSensorEndsTheStartUpScanWithError24InBoundedTime) {
  TestProgram t;
  Messages messages(t);
  EXPECT_FALSE(startup_scan(t.program));
  EXPECT_EQ(t.row_text(1), " 24  1270");
  EXPECT_EQ(t.trap.reports(), 1);
  // A second each, up to the limit of 5 s: never a wait without end.
  EXPECT_EQ(t.port.quiet_waits, std::vector<milliseconds>(5, milliseconds(1000)));
  // Four notices for five quiet seconds: read_byte() checks the limit before it puts a notice, so
  // at 5 s the words of the error come in place of a fifth one.
  const std::vector<std::string> expected = {
      waiting(1, "gives up after 5 s"), waiting(2, "gives up after 5 s"), waiting(3, "gives up after 5 s"),
      waiting(4, "gives up after 5 s"),
      "no answer from COM1: nothing came for 5 s. Check that the sensor is on, its cable and --port; --timeout sets "
      "the wait."};
  EXPECT_EQ(messages.seen, expected);
  EXPECT_TRUE(logged(t, "open device=COM1"));
  EXPECT_TRUE(logged(t, "report code=24 step=1270 device=COM1 what=\"no answer from\" reason=\"nothing came for 5 s\""));
  EXPECT_TRUE(logged(t, "scan device=COM1 bytes=0 result=failed"));
  // A time-out is no device error: the port stays open for the next scan.
  EXPECT_TRUE(t.sensor.is_open());
}

TEST(SensorWaits, APauseInTheReplyIsToldAndClearedWhenBytesComeAgain) {
  OpenedProgram t;
  Messages messages(t);
  t.port.replies.push_back(flat_reply());
  t.port.quiet_at[50] = 2;
  t.state.menu_choice = 4;
  EXPECT_TRUE(acquire(t.program));
  EXPECT_EQ(t.trap.reports(), 0);
  // Two quiet seconds give the notices for 1 s and 2 s. The byte then comes with waited at 2000
  // ms, and since that is above zero the link clears the line, which is the empty entry at the
  // end.
  const std::vector<std::string> expected = {waiting(1, "gives up after 5 s"), waiting(2, "gives up after 5 s"), ""};
  EXPECT_EQ(messages.seen, expected);
  EXPECT_TRUE(logged(t, "scan device=COM1 bytes=160 result=complete"));
}

TEST(SensorWaits, TheLimitIsTheOneSetAndZeroWaitsForEver) {
  struct Case {
    milliseconds limit;
    int quiet_seconds;  // of the first byte
    // The slices read_byte() asks the port for. A limit of 2500 ms gives 1000, 1000 and then the
    // 500 that are left; 300 ms gives one slice of 300 and no notice before the error; zero gives
    // full seconds until the byte comes, here seven.
    std::vector<milliseconds> waits;
    // Zero stands for a byte that arrived, with no Error raised.
    int code;
    std::string last_message;
  } cases[] = {
      {milliseconds(2500), 10, {milliseconds(1000), milliseconds(1000), milliseconds(500)}, kDeviceTimeout,
       "no answer from COM1: nothing came for 2.5 s. Check that the sensor is on, its cable and --port; --timeout "
       "sets the wait."},
      {milliseconds(300), 10, {milliseconds(300)}, kDeviceTimeout,
       "no answer from COM1: nothing came for 0.3 s. Check that the sensor is on, its cable and --port; --timeout "
       "sets the wait."},
      {milliseconds(0), 7, std::vector<milliseconds>(7, milliseconds(1000)), 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit.count());
    FakeSerialPort port;
    Screen screen;
    ScriptedConsoleDevice device;
    Console console(screen, device);
    std::vector<std::string> told;
    // The link is built by hand here because its time limit is part of the settings it is
    // constructed with. Its messages go to the list as well as to the console.
    SensorLink link(port, "COM1", {.reply_timeout = c.limit, .tell = [&](std::string_view text) {
                                     told.emplace_back(text);
                                     console.show_message(text);
                                   }});
    port.replies.push_back(flat_reply());
    port.quiet_at[1] = c.quiet_seconds;
    link.open();
    link.send_request();
    int code = 0;
    try {
      (void)link.read_byte();
    } catch (const Error& e) {
      code = e.code();
      // The error's words join the notices, so that told.back() is the last thing said whether the
      // read failed or succeeded.
      told.push_back(e.message());
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(port.quiet_waits, c.waits);
    // Stops the test before back() is called on an empty list, which would be undefined.
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), c.last_message);
    if (c.code == 0) {
      // The last entry is the one that clears the line, so the notice for the seventh second is
      // the one before it.
      EXPECT_EQ(told[told.size() - 2], waiting(7, "waits for ever"));
    }
  }
}

TEST(PortRecovery, AScanOpensAPortThatNeverOpened) {
  TestProgram t;  // the start-up open failed: the port is closed
  t.port.replies.push_back(flat_reply());
  t.state.menu_choice = 4;
  EXPECT_TRUE(acquire(t.program));
  // A closed port makes reopen_if_needed() open it before the request goes out; one open is enough
  // for the whole scan.
  EXPECT_EQ(t.port.opens, 1);
  EXPECT_EQ(t.trap.reports(), 0);
  EXPECT_TRUE(logged(t, "open device=COM1"));
}

TEST(PortRecovery, AnOpenThatFailsAgainIsReportedAt1680WithItsWords) {
  TestProgram t;
  t.port.fail_every_open = kPermissionDenied;
  t.state.menu_choice = 4;
  t.keys.press(' ');  // the key wait after a failed scan from the menu
  EXPECT_FALSE(acquire(t.program));
  EXPECT_EQ(t.row_text(19), " 70  1680");
  // The open raises before any request is written, so a port that stays shut sees no write at all.
  EXPECT_EQ(t.port.writes, 0);
  EXPECT_EQ(t.screen.message, "Permission denied.");
  EXPECT_TRUE(logged(t, "report code=70 step=1680 reason=\"permission denied\""));
}

TEST(PortRecovery, APortThatFailedIsLetGoAtOnceAndOpenedAgainForTheNextScan) {
  struct Case {
    const char* name;
    int failing_code;
    // True when the failed scan must leave the port closed. Only kDeviceIoError sets the link's
    // failed flag, and end_scan(false) closes the port on that flag alone.
    bool let_go;
  } cases[] = {
      {"device I/O error", kDeviceIoError, true},
      {"time-out", kDeviceTimeout, false},
      {"overflow", kOverflow, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenedProgram t;
    t.state.menu_choice = 4;
    // A reply for each of the two scans: the first is cut short by the failure, the second has to
    // complete.
    t.port.replies = {flat_reply(), flat_reply()};
    t.port.fail_read_at[30] = c.failing_code;
    t.keys.press(' ');
    EXPECT_FALSE(acquire(t.program));
    EXPECT_EQ(t.sensor.is_open(), !c.let_go);
    EXPECT_TRUE(acquire(t.program));
    // The second open belongs to the second scan, and is needed only when the first one let the
    // port go.
    EXPECT_EQ(t.port.opens, c.let_go ? 2 : 1);
    // Still one close after the second scan: reopen_if_needed() calls close() again, but on a port
    // that is already shut it returns before it reaches the port.
    EXPECT_EQ(t.port.closes, c.let_go ? 1 : 0);
  }
}

TEST(PortRecovery, TheStartUpRetriesStillReadTheSamePort) {
  // A device error during the start-up read is tried again on the port as
  // it is; only a scan that gave up lets it go.
  TestProgram t;
  // Only one reply is queued, so the retry has to go on within it.
  t.port.replies.push_back(flat_reply());
  t.port.fail_read_at[3] = kDeviceIoError;
  EXPECT_TRUE(startup_scan(t.program));
  EXPECT_EQ(t.port.opens, 1);
  // The failed read did set the link's failed flag, but the complete scan clears it in
  // end_scan(true), so nothing closes the port.
  EXPECT_EQ(t.port.closes, 0);
  EXPECT_TRUE(logged(t, "retry code=57 step=1270 reason=\"device I/O error\""));
}

TEST(EventLog, ASaveIsLoggedAfterItsScanAndOnlyWhenItLanded) {
  for (const bool commit_fails : {false, true}) {
    OpenedProgram t;
    t.state.menu_choice = 1;
    t.port.replies.push_back(flat_reply());
    if (commit_fails) t.files.fail_commit = kDiskFull;
    t.keys.press(' ');
    (void)acquire(t.program);
    // The whole log is compared, so the order counts too: the scan is recorded as complete before
    // the save is tried, and a commit that fails leaves its report where the save line would
    // stand.
    const std::vector<std::string> expected =
        commit_fails ? std::vector<std::string>{"open device=COM1", "scan device=COM1 bytes=160 result=complete",
                                                "report code=61 step=1810 reason=\"disk full\""}
                     : std::vector<std::string>{"open device=COM1", "scan device=COM1 bytes=160 result=complete",
                                                "save file=PELM.DAT"};
    EXPECT_EQ(t.log.lines, expected);
  }
}

}  // namespace
}  // namespace pelm
