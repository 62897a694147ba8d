#include "station_screen/station_screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/sensor_line.h"
#include "fakes/fake_history_store.h"
#include "fakes/fake_plant_feed.h"
#include "fakes/fake_timeline.h"
#include "sensor/acquisition.h"
#include "sim/line_frames.h"
#include "station/decision.h"
#include "station_screen/big_word.h"
#include "station_screen/screen_text.h"
#include "support/test_program.h"

namespace pelm {
namespace {

using Ms = std::chrono::milliseconds;
using L = StationLayout;
using sim::PartKind;

constexpr Key kEscape = 27;

// When a reply asked for at `asked` is in: 160 byte times on the line.
Ms reply_in(Ms asked, int replies = 1) { return asked + std::chrono::ceil<Ms>(replies * line::kReplyTime); }

std::vector<std::uint8_t> bytes_of(const RawFrame& frame) { return {frame.begin(), frame.end()}; }

// The station screen on the fakes: a reference made of five good parts of
// the simulated line, the history in memory, the sensor answering each
// request with the next scripted frame at the line's pace.
//
// At every present it checks what the whole screen promises: a verdict on
// the panel is the newest inspection in the history, and no more parts are
// counted than the history holds.
struct StationRig {
  StationRig() {
    t.port.byte_time = line::kByteTime;
    t.keys.on_present = [this](const Screen& screen) {
      if (screen.messages != messages_seen) messages.push_back(screen.message);
      messages_seen = screen.messages;
      check_shown_is_stored();
    };
  }

  void check_shown_is_stored() {
    const std::string counters = right(L::kCountersRow);
    if (counters.starts_with("Parts ")) {
      EXPECT_LE(std::stol(counters.substr(6)), static_cast<long>(store.stored_inspections.size())) << counters;
    }
    const std::string word = right(L::kPanelTop).substr(0, 5);
    if (word != " PASS" && word != " FAIL") return;
    ++verdict_presents;
    ASSERT_FALSE(store.stored_inspections.empty()) << "a verdict shown before it was stored";
    const station::Inspection& newest = store.stored_inspections.back();
    EXPECT_EQ(word.substr(1), newest.verdict == station::Verdict::kPass ? "PASS" : "FAIL");
    EXPECT_NE(right(L::kPanelTop).find("part " + newest.part_id + " "), std::string::npos) << right(L::kPanelTop);
  }

  void reply(const RawFrame& frame) { t.port.replies.push_back(bytes_of(frame)); }
  void press_at(Ms when, Key key) {
    timeline.at(when, [this, key] { t.keys.press(key); });
  }
  void type_at(Ms when, const std::string& text) {
    timeline.at(when, [this, text] { t.keys.type(text); });
  }
  int run() { return run_station_screen(options, station, t.program, timeline, plant); }

  // The right-hand column's text on a row, trailing blanks dropped.
  std::string right(int row) const {
    std::string text = t.screen.text.row_bytes(row).substr(L::kRightColumn - 1);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  std::string left(int row, int col, std::size_t width) const {
    std::string text = t.screen.text.row_bytes(row).substr(static_cast<std::size_t>(col - 1), width);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
  // The panel's words without a verdict, blanks either side dropped.
  std::string panel_middle() const {
    const std::string text = right((L::kPanelTop + L::kPanelBottom) / 2);
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
  }
  const Cell& panel_cell() const { return t.screen.text.at(L::kPanelTop, L::kRightColumn); }

  static std::vector<RawFrame> good_parts(int count) {
    sim::LineFrames line(7, {});
    std::vector<RawFrame> parts;
    for (int i = 0; i < count; ++i) parts.push_back(line.part(PartKind::kGood));
    return parts;
  }

  TestProgram t;
  FakeTimeline timeline{&t.port};
  testing::FakeHistoryStore store;
  station::UidMaker uids{1};
  station::Reference reference = store.add_reference(station::build_reference("bracket", good_parts(5), {}, {}));
  station::Station station{store, timeline, uids, reference, "line1"};
  sim::LineFrames line{11, {}};  // the parts to inspect
  StationScreenOptions options;
  PlantFeed* plant = nullptr;
  std::vector<std::string> messages;
  unsigned long messages_seen = 0;
  int verdict_presents = 0;
};

struct StationScreenTest : ::testing::Test, StationRig {};

// The map as the acquisition screen leaves it after a scan of `frame`.
Screen acquisition_screen_of(const RawFrame& frame) {
  TestProgram acquisition;
  draw_map(acquisition.console, frame_of(frame));
  return acquisition.screen;
}

// Each cell of the map and its legend is the acquisition screen's, but for
// the elements outside their spread, which are marked.
void expect_map_of(const Screen& shown, const RawFrame& frame, const station::Decision& decision) {
  const Screen acquisition = acquisition_screen_of(frame);
  for (int row = 1; row <= 18; ++row) {
    for (int col = 1; col < L::kRightColumn; ++col) {
      const int data_row = row - 1, data_col = col / 2;
      const bool in_map = data_row >= 1 && data_row <= Frame::kDataRows && data_col >= 1 && data_col <= Frame::kDataCols;
      if (in_map && decision.outside[static_cast<std::size_t>((data_row - 1) * Frame::kDataCols + data_col - 1)]) {
        const Cell& mark = shown.text.at(row, col);
        EXPECT_EQ(mark.ch, static_cast<std::uint8_t>(L::kOutsideMark[static_cast<std::size_t>(col % 2)])) << row << ", " << col;
        EXPECT_EQ(mark.bg, L::kOutsideMarkBackground);
        continue;
      }
      ASSERT_EQ(shown.text.at(row, col), acquisition.text.at(row, col)) << row << ", " << col;
    }
  }
}

// The big letters of the panel: blocks in the panel's colours where the
// word's letters are, nothing else.
void expect_big_word(const Screen& shown, const std::string& word, int bg) {
  const BigRows big = big_word(word);
  const int first = L::kRightColumn + (L::kRightWidth - big_width(word)) / 2;
  for (int row = 0; row < kBigRows; ++row) {
    for (int col = L::kRightColumn; col < L::kRightColumn + L::kRightWidth; ++col) {
      const Cell& cell = shown.text.at(L::kBigTop + row, col);
      const int at = col - first;
      const bool dot = at >= 0 && at < big_width(word) && big[static_cast<std::size_t>(row)][static_cast<std::size_t>(at)] != ' ';
      EXPECT_EQ(cell.ch, dot ? 0xDB : ' ') << row << ", " << col;
      EXPECT_EQ(cell.bg, bg);
      EXPECT_EQ(cell.fg, L::kLetters);
    }
  }
}

TEST_F(StationScreenTest, AGoodPartPassesAndABadOneFailsWithItsReasonsAndItsElementsMarked) {
  const RawFrame good = line.part(PartKind::kGood);
  const RawFrame hollow = line.part(PartKind::kMissingRegion);
  reply(good);
  reply(hollow);
  timeline.at(Ms(5), [&] {
    EXPECT_EQ(right(L::kTitleRow), "PELM STATION line1");
    EXPECT_EQ(panel_middle(), "No part inspected yet");
    EXPECT_EQ(right(L::kFiguresTop), "        Part         Reference bracket@1");
    EXPECT_TRUE(right(L::kFiguresTop + 1).starts_with("Area    -            ")) << right(L::kFiguresTop + 1);
    EXPECT_EQ(right(L::kStateRow), "Place a part, then press Enter");
    EXPECT_EQ(t.port.writes, 0) << "nothing is scanned before Enter";
  });
  press_at(Ms(10), kKeyEnter);
  timeline.at(Ms(100), [&] {
    EXPECT_EQ(panel_middle(), "Inspecting the part on the pad");
    EXPECT_EQ(panel_cell().bg, L::kNeutralBackground);
  });
  timeline.at(reply_in(Ms(10)) + Ms(5), [&] {
    ASSERT_EQ(store.stored_inspections.size(), 1U);
    EXPECT_EQ(store.stored_inspections[0].frame, good);
    EXPECT_TRUE(right(L::kPanelTop).starts_with(" PASS   part line1-1   14:03:07")) << right(L::kPanelTop);
    EXPECT_EQ(panel_cell().bg, L::kPassBackground);
    expect_big_word(t.screen, "PASS", L::kPassBackground);
    expect_map_of(t.screen, good, station::decide(reference, good));
    EXPECT_EQ(right(L::kReasonsTop), "");
    EXPECT_EQ(t.port.writes, 1) << "one scan for one Enter";
  });
  press_at(Ms(400), kKeyEnter);
  press_at(reply_in(Ms(400)) + Ms(5), 'q');
  EXPECT_EQ(run(), 0);

  const station::Decision decision = station::decide(reference, hollow);
  ASSERT_EQ(decision.verdict, station::Verdict::kFail);
  ASSERT_GT(decision.outside_count, 0);
  ASSERT_EQ(store.stored_inspections.size(), 2U);
  EXPECT_EQ(store.stored_inspections[1].frame, hollow);
  EXPECT_TRUE(right(L::kPanelTop).starts_with(" FAIL   part line1-2   14:03:07")) << right(L::kPanelTop);
  expect_big_word(t.screen, "FAIL", L::kFailBackground);
  expect_map_of(t.screen, hollow, decision);
  // The first reason, as the history keeps it, on the screen's own code page.
  const std::string outside = std::to_string(decision.outside_count) + " elements outside 3 spreads (rows ";
  EXPECT_TRUE(right(L::kReasonsTop).starts_with(outside)) << right(L::kReasonsTop);
  EXPECT_TRUE(store.stored_inspections[1].reasons[0].starts_with(outside));
  EXPECT_EQ(right(L::kFiguresTop + 4).substr(0, 10), "Outside " + std::to_string(decision.outside_count));
  EXPECT_EQ(right(L::kCountersRow), "Parts 2  Passes 1  Fails 1");
  EXPECT_EQ(right(L::kYieldRow), "Yield 50 %");
  EXPECT_EQ(left(L::kRecentTop, 1, L::kRecentWidth), "FAIL line1-2");
  EXPECT_EQ(left(L::kRecentTop + 1, 1, L::kRecentWidth), "PASS line1-1");
  EXPECT_EQ(t.screen.text.at(L::kRecentTop, 1).fg, 12);
  EXPECT_EQ(t.screen.text.at(L::kRecentTop + 1, 1).fg, 10);
  EXPECT_GE(verdict_presents, 2);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(StationScreenTest, TheReasonsOfEachBadKindShowInTheirOwnWords) {
  const struct {
    PartKind kind;
    const char* first_words;
  } kinds[] = {{PartKind::kTooLittleContact, "contact area "}, {PartKind::kTwisted, "edge angle "}};
  for (std::size_t k = 0; k < std::size(kinds); ++k) {
    reply(line.part(kinds[k].kind));
    const Ms asked(10 + 300 * static_cast<int>(k));
    press_at(asked, kKeyEnter);
    timeline.at(reply_in(asked) + Ms(5), [this, first_words = kinds[k].first_words] {
      // The reasons' lines joined again: each reason as the history keeps
      // it, in the code page's own bytes (degree sign, plus-minus).
      std::string shown;
      for (int row = L::kReasonsTop; row < L::kReasonsTop + L::kReasonRows; ++row) {
        const std::string line_text = right(row);
        const std::size_t first = line_text.find_first_not_of(' ');
        if (first != std::string::npos) shown += (shown.empty() ? "" : " ") + line_text.substr(first);
      }
      EXPECT_NE(shown.find(first_words), std::string::npos) << shown;
      for (const std::string& reason : store.stored_inspections.back().reasons) {
        EXPECT_NE(shown.find(screen_text(reason)), std::string::npos) << reason << "\n" << shown;
      }
    });
  }
  press_at(Ms(700), kEscape);
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(store.stored_inspections.size(), 2U);
  for (const station::Inspection& stored : store.stored_inspections) EXPECT_EQ(stored.verdict, station::Verdict::kFail);
  EXPECT_EQ(screen_text("edge angle 12.1\u00b0, limit \u00b13\u00b0"), "edge angle 12.1\xF8, limit \xF1" "3\xF8");
}

// A scan that fails, or an inspection the history cannot keep, is no
// inspection: nothing counted, no verdict on the panel, the words on the
// message line; the next Enter works again.
TEST(StationScreenFailures, AFailedScanOrStoreIsToldAndCountsAsNoInspection) {
  const struct {
    const char* what;
    std::function<void(StationRig&)> fail;
    std::function<void(StationRig&)> heal;
    std::string message;
    std::string panel;
  } cases[] = {
      {"the request cannot be sent", [](StationRig& r) { r.t.port.fail_every_write = kDeviceIoError; },
       [](StationRig& r) { r.t.port.fail_every_write = 0; },
       "the scan failed, no inspection: Device I/O error (error 57); Enter tries again", "No verdict: the scan failed"},
      {"the reply stops", [](StationRig& r) { r.t.port.replies.front().resize(100); }, [](StationRig&) {},
       "the scan failed, no inspection: no answer from COM1: nothing came for 5 s. Check that the sensor is on, its "
       "cable and --port; --timeout sets the wait (error 24); Enter tries again",
       "No verdict: the scan failed"},
      {"the history cannot store it", [](StationRig& r) { r.store.fail_next = true; }, [](StationRig&) {},
       "the inspection could not be stored, so it has no verdict: cannot store in the fake history: disk full (error 61)",
       "No verdict: it could not be stored"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StationRig r;
    // A part passed first: its verdict must not stay up for the part that failed.
    const RawFrame good = r.line.part(PartKind::kGood);
    r.reply(good);
    r.reply(good);
    r.reply(good);
    r.press_at(Ms(10), kKeyEnter);
    r.timeline.at(Ms(300), [&] { c.fail(r); });
    r.press_at(Ms(310), kKeyEnter);
    r.timeline.at(Ms(6000), [&] {
      EXPECT_EQ(r.store.stored_inspections.size(), 1U);
      EXPECT_EQ(r.right(L::kCountersRow), "Parts 1  Passes 1  Fails 0");
      EXPECT_EQ(r.panel_middle(), c.panel);
      EXPECT_EQ(r.panel_cell().bg, L::kNeutralBackground);
      EXPECT_EQ(r.left(3, 2, 20), "") << "the map of the part before is gone";
      EXPECT_EQ(r.right(L::kFiguresTop + 1).substr(0, 9), "Area    -");
      EXPECT_EQ(r.left(L::kRecentTop, 1, L::kRecentWidth), "PASS line1-1");
      c.heal(r);
    });
    r.press_at(Ms(6010), kKeyEnter);
    r.press_at(Ms(6500), 'q');
    EXPECT_EQ(r.run(), 0);
    ASSERT_FALSE(r.messages.empty());
    EXPECT_EQ(r.messages.front(), c.message);
    ASSERT_EQ(r.store.stored_inspections.size(), 2U);
    EXPECT_EQ(r.right(L::kCountersRow), "Parts 2  Passes 2  Fails 0");
    EXPECT_TRUE(r.right(L::kPanelTop).starts_with(" PASS   part line1-2")) << r.right(L::kPanelTop);
  }
}

// The plant hears of each inspection once it is stored, of the pad lost
// with a failed scan and found with the next that works; the message line
// keeps up with the link by itself, with no key pressed; the screen is the
// same as without a plant.
TEST(StationScreenPlant, InspectionsAndThePadGoToThePlantAndTheLineTellsTheLinksState) {
  const std::string offline = "offline: 2 inspections wait (the connection was lost)";
  const auto script = [&](StationRig& r) {
    const RawFrame good = r.line.part(PartKind::kGood);
    for (int i = 0; i < 3; ++i) r.reply(good);
    r.press_at(Ms(10), kKeyEnter);
    r.timeline.at(Ms(300), [&r] { r.t.port.fail_every_write = kDeviceIoError; });
    r.press_at(Ms(310), kKeyEnter);
    r.timeline.at(Ms(1000), [&r] {
      r.t.port.fail_every_write = 0;
      r.store.fail_next = true;
    });
    r.press_at(Ms(1010), kKeyEnter);  // scanned, but not stored
    r.press_at(Ms(1500), kKeyEnter);
    r.press_at(Ms(4000), 'q');
  };
  StationRig without;
  script(without);
  EXPECT_EQ(without.run(), 0);

  StationRig r;
  FakePlantFeed feed;
  r.plant = &feed;
  script(r);
  r.timeline.at(Ms(2000), [&] { feed.message = offline; });
  r.timeline.at(Ms(2000) + PlantLine::kLookEvery + Ms(1), [&] { EXPECT_EQ(r.t.screen.message, offline); });
  r.timeline.at(Ms(3000), [&] { feed.message = ""; });
  r.timeline.at(Ms(3000) + PlantLine::kLookEvery + Ms(1), [&] { EXPECT_EQ(r.t.screen.message, ""); });
  EXPECT_EQ(r.run(), 0);
  EXPECT_EQ(r.store.stored_inspections.size(), 2U);
  EXPECT_EQ(feed.events, (std::vector<std::string>{"inspection", "pad lost", "pad found", "inspection"}));
  EXPECT_TRUE(feed.frames.empty()) << "a station sends inspections, not frames";
  EXPECT_EQ(r.t.screen.text, without.t.screen.text);
  ASSERT_GE(r.messages.size(), 2U);
  EXPECT_EQ(r.messages[r.messages.size() - 2], offline);
  EXPECT_EQ(r.messages.back(), "");
}

TEST_F(StationScreenTest, PartIdsCountOnFromTheOneGivenOrTyped) {
  options.part_id = "S-0099";
  for (int i = 0; i < 5; ++i) reply(line.part(PartKind::kGood));
  press_at(Ms(10), kKeyEnter);
  timeline.at(Ms(300), [&] { EXPECT_EQ(right(L::kPartRow), "Next part: S-0100"); });
  press_at(Ms(310), kKeyEnter);
  // Typed: a control character, a space and a key beyond ASCII are no part of an id.
  press_at(Ms(600), 'p');
  type_at(Ms(601), "X-\x01 8");
  press_at(Ms(602), 0x1000A);
  press_at(Ms(603), kKeyBackspace);
  type_at(Ms(604), "9");
  timeline.at(Ms(605), [&] {
    EXPECT_EQ(right(L::kPartRow), "Part id? X-9");
    EXPECT_TRUE(t.screen.cursor_shown);
    EXPECT_EQ(t.screen.cursor_row, L::kPartRow);
    EXPECT_EQ(t.screen.cursor_col, L::kRightColumn + 12);
  });
  press_at(Ms(606), kKeyEnter);
  timeline.at(Ms(607), [&] { EXPECT_FALSE(t.screen.cursor_shown); });
  press_at(Ms(610), kKeyEnter);
  // At most 32 characters; Esc keeps the id before; q while typing is a letter.
  press_at(Ms(900), 'p');
  type_at(Ms(901), std::string(40, 'q'));
  timeline.at(Ms(902), [&] { EXPECT_EQ(right(L::kPartRow), "Part id? " + std::string(32, 'q')); });
  press_at(Ms(903), kEscape);
  timeline.at(Ms(904), [&] { EXPECT_EQ(right(L::kPartRow), "Next part: X-10"); });
  press_at(Ms(910), kKeyEnter);
  // An empty id goes back to the station's own numbers.
  press_at(Ms(1200), 'P');
  press_at(Ms(1201), kKeyEnter);
  press_at(Ms(1210), kKeyEnter);
  press_at(Ms(1500), 'q');
  EXPECT_EQ(run(), 0);

  std::vector<std::string> ids;
  for (const station::Inspection& stored : store.stored_inspections) ids.push_back(stored.part_id);
  EXPECT_EQ(ids, (std::vector<std::string>{"S-0099", "S-0100", "X-9", "X-10", "line1-1"}));
}

TEST_F(StationScreenTest, TheLastTenVerdictsShowNewestFirst) {
  for (int i = 0; i < 12; ++i) {
    reply(line.part(i % 4 == 3 ? PartKind::kTwisted : PartKind::kGood));
    press_at(Ms(10 + 300 * i), kKeyEnter);
  }
  press_at(Ms(10 + 300 * 12), 'q');
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(store.stored_inspections.size(), 12U);
  for (int i = 0; i < 10; ++i) {
    const station::Inspection& stored = store.stored_inspections[static_cast<std::size_t>(11 - i)];
    const int row = L::kRecentTop + i % L::kRecentRows, col = i < L::kRecentRows ? 1 : L::kRecentSecondColumn;
    EXPECT_EQ(left(row, col, L::kRecentWidth),
              (stored.verdict == station::Verdict::kPass ? "PASS " : "FAIL ") + stored.part_id);
  }
  EXPECT_EQ(right(L::kCountersRow), "Parts 12  Passes 9  Fails 3");
  EXPECT_EQ(right(L::kYieldRow), "Yield 75 %");
}

// --auto: frames back to back; each part placed is inspected once, on its
// third frame lying still, and the next only after it has been lifted off.
TEST_F(StationScreenTest, AutoInspectsEachPartOnceItLiesStillThenWaitsTillItIsLifted) {
  options.watch_pad = true;
  const RawFrame empty{};
  const RawFrame first = line.part(PartKind::kGood), second = line.part(PartKind::kTooLittleContact);
  // The second part is put down twice as it settles: another place, then this one.
  const RawFrame settling = line.part(PartKind::kGood);
  const std::vector<RawFrame> frames = {empty, first, first, first, first, first, empty,
                                        settling, second, second, second, second, empty, first, empty};
  for (const RawFrame& frame : frames) reply(frame);
  const auto at_frame = [](int n) { return reply_in(Ms(0), n) + Ms(2); };
  timeline.at(at_frame(1), [&] { EXPECT_EQ(right(L::kStateRow), "Watching the pad: place a part"); });
  timeline.at(at_frame(2), [&] {
    EXPECT_NE(panel_middle().find("A part is on the pad"), std::string::npos) << panel_middle();
    EXPECT_EQ(right(L::kStateRow), "Part placed: waiting till it lies still");
  });
  timeline.at(at_frame(3), [&] { EXPECT_TRUE(store.stored_inspections.empty()); });
  timeline.at(at_frame(4), [&] {
    EXPECT_EQ(store.stored_inspections.size(), 1U);
    EXPECT_EQ(right(L::kStateRow), "Lift the part off for the next one");
  });
  timeline.at(at_frame(9), [&] {
    EXPECT_NE(panel_middle().find("A part is on the pad"), std::string::npos) << "the first part's verdict is gone";
  });
  timeline.at(at_frame(11), [&] { EXPECT_EQ(store.stored_inspections.size(), 2U); });
  // A part lifted off before it lay still is not inspected.
  timeline.at(at_frame(15), [&] {
    EXPECT_NE(panel_middle().find("The pad is empty"), std::string::npos) << panel_middle();
  });
  press_at(at_frame(15) + Ms(5), 'q');
  EXPECT_EQ(run(), 0);
  ASSERT_EQ(store.stored_inspections.size(), 2U);
  EXPECT_EQ(store.stored_inspections[0].frame, first);
  EXPECT_EQ(store.stored_inspections[1].frame, second);
  EXPECT_EQ(store.stored_inspections[1].verdict, station::Verdict::kFail);
}

// Space stops the frames and the watch; Enter waits for it to go on; after
// the pause a part still lying there is not inspected again, and the frames
// before the pause count for nothing.
TEST_F(StationScreenTest, APauseHoldsTheFramesAndTheWatch) {
  options.watch_pad = true;
  const RawFrame part = line.part(PartKind::kGood);
  for (int i = 0; i < 12; ++i) reply(part);
  const auto at_frame = [](int n) { return reply_in(Ms(0), n) + Ms(2); };
  press_at(at_frame(2), ' ');  // two frames of the part seen
  int writes_at_pause = 0;
  timeline.at(at_frame(2) + Ms(1), [&] { writes_at_pause = t.port.writes; });
  press_at(Ms(2000), kKeyEnter);
  timeline.at(Ms(2500), [&] {
    EXPECT_EQ(t.port.writes, writes_at_pause) << "no request while paused";
    EXPECT_EQ(right(L::kStateRow), "PAUSED: space goes on");
    EXPECT_EQ(left(L::kKeysRow, 1, 80), "ENTER inspect   P part id   SPACE go on   Q quit");
    EXPECT_TRUE(store.stored_inspections.empty());
  });
  press_at(Ms(3000), ' ');
  // Three frames of it after the pause, not one.
  timeline.at(reply_in(Ms(3000), 2) + Ms(2), [&] { EXPECT_TRUE(store.stored_inspections.empty()); });
  timeline.at(reply_in(Ms(3000), 3) + Ms(2), [&] { EXPECT_EQ(store.stored_inspections.size(), 1U); });
  // Enter inspects the part at once, although it was inspected already.
  press_at(Ms(4000), kKeyEnter);
  press_at(Ms(4400), 'q');
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(messages, std::vector<std::string>{"the station is paused: space goes on, then Enter inspects"});
  EXPECT_EQ(store.stored_inspections.size(), 2U);
}

}  // namespace
}  // namespace pelm
