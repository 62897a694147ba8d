#pragma once

#include <string>
#include <string_view>

#include "station/station.h"

namespace pelm {

class Console;
class Graphics;

// Where the station screen puts things on the 80 x 25 page. The map and its
// legend stand where the acquisition screen draws them (rows 1 to 18,
// columns 1 to 38); the last verdicts under them; the verdict panel, the
// figures, the reasons, the counters and the station's state on the right;
// the keys on the last row.
struct StationLayout {
  static constexpr int kRightColumn = 40;
  static constexpr int kRightWidth = 41;
  static constexpr int kTitleRow = 1;
  static constexpr int kPanelTop = 2;  // the verdict in plain words
  static constexpr int kBigTop = 3;    // then in big letters, five rows
  static constexpr int kPanelBottom = 8;
  static constexpr int kFiguresTop = 9;  // a heading, then area, angle, offset, outside
  static constexpr int kReasonsTop = 15;
  static constexpr int kReasonRows = 6;
  static constexpr int kCountersRow = 21;
  static constexpr int kYieldRow = 22;
  static constexpr int kStateRow = 23;
  static constexpr int kPartRow = 24;
  static constexpr int kKeysRow = 25;
  static constexpr int kRecentTitleRow = 19;
  static constexpr int kRecentTop = 20;  // two columns of five, newest first down the first
  static constexpr int kRecentRows = 5;
  static constexpr int kRecentWidth = 19;
  static constexpr int kRecentSecondColumn = 20;

  static constexpr int kPassBackground = 2;     // green
  static constexpr int kFailBackground = 4;     // red
  static constexpr int kNeutralBackground = 7;  // grey: no verdict to read
  static constexpr int kLetters = 15;
  // An element outside its spread: in place of its two blocks.
  static constexpr std::string_view kOutsideMark = "\xAF\xAE";
  static constexpr int kOutsideMarkColor = 15;
  static constexpr int kOutsideMarkBackground = 4;
};

// What the panel shows while there is no verdict of the part on the pad.
enum class NoVerdict {
  kNothingYet,  // no part inspected in this run
  kInspecting,  // asked for, the frame not yet in
  kPartPlaced,  // --auto: a part lies on the pad, not yet still
  kPadEmpty,    // --auto: the part placed was lifted off before it lay still
  kScanFailed,  // the scan failed
  kNotStored,   // the history could not store the inspection
};

// The lines of the station's state, below the counters.
struct StationLines {
  std::string state;  // what the station does now
  std::string part;   // the next part's id, or the entry of one
  bool typing = false;  // the part line is an entry: the cursor stands at its end
  std::string keys;
};

// The station screen on the screen model. A verdict is drawn only from an
// inspection the station has stored.
class StationView {
 public:
  StationView(Console& console, Graphics& graphics, const station::Station& station)
      : console_(console), graphics_(graphics), station_(station) {}

  // The whole page: the empty map, the panel with nothing inspected yet,
  // the reference's figures, the counters; then presents.
  void draw(const StationLines& lines);
  // The part as inspected: its map with the elements outside their spread
  // marked, the verdict, its figures and reasons, the counters and the
  // last verdicts; then presents.
  void show_result(const station::StationResult& result, const StationLines& lines);
  // The panel without a verdict (the map and figures of the part before
  // stay, under a panel that no longer speaks of them); then presents.
  void show_no_verdict(NoVerdict why, const StationLines& lines);
  // The state lines alone; then presents.
  void show_lines(const StationLines& lines);

 private:
  void paint_map(const station::StationResult& result);
  void paint_verdict(const station::Inspection& inspection);
  void paint_neutral(NoVerdict why);
  void paint_figures(const station::Figures* figures, int outside);
  void paint_reasons(const station::Inspection* inspection);
  void paint_counters();
  void paint_recent();
  void paint_lines(const StationLines& lines);
  void right_line(int row, const std::string& text, int fg = 7, int bg = 0);
  void finish(const StationLines& lines);

  Console& console_;
  Graphics& graphics_;
  const station::Station& station_;
};

// "PASS", "FAIL".
std::string verdict_text(station::Verdict verdict);

}  // namespace pelm
