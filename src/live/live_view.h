#pragma once

#include <array>
#include <optional>
#include <string>

#include "calibration/force_figures.h"
#include "common/frame.h"
#include "inspect/edge.h"
#include "live/force_strip.h"
#include "sensor/color_scale.h"
#include "sensor/map_box.h"

namespace pelm {

class Console;
class Graphics;

// What the live view works out of each frame it shows.
struct LiveFigures {
  float area = 0.0F;  // inspect/compare.h contact_area, square inches
  float peak = 0.0F;
  int peak_row = 0;  // the first cell, in row order, that holds the peak; 0 for an empty frame
  int peak_col = 0;
  EdgeRows edge;
};
LiveFigures live_figures(const Frame& frame);

// The state of the view beside the frame.
struct LiveStatus {
  std::string source;  // "Sensor /dev/ttyS0", "Replay of a.csv"
  std::optional<float> frames_per_second;
  bool paused = false;
  std::string recording;  // the file being recorded to; empty when none
  int recorded = 0;
  ColorScale scale;
  std::string tare;  // "none", "taking 3 of 10", "mean of 10 frames"
  bool values = false;
  // Under a calibration: its name and id, the figures of the frame shown
  // (none before the first), and the pressures that the values view shows.
  std::string calibration;
  std::optional<ForceFigures> force;
  std::optional<PressureFrame> kpa;
};

// The panel right of the legend: one line a row from kPanelTop, starting at
// column kPanelColumn, each at most kPanelWidth characters.
inline constexpr int kPanelColumn = 40;
inline constexpr int kPanelTop = 2;
inline constexpr int kPanelRows = 22;
inline constexpr int kPanelWidth = 41;
using PanelLines = std::array<std::string, kPanelRows>;
PanelLines panel_lines(const LiveFigures& figures, const LiveStatus& status);

// The two characters of a cell in the values view: blank for 0 (after
// rounding), the whole value for 1 to 99, "++" from 100 up (the colour still
// tells the level).
std::string value_text(float value);

// The live view: the acquisition screen's box, cells, colours and legend,
// with the panel beside them. Each frame paints only the cells whose look
// changed since the frame shown before it, and only the legend labels and
// panel lines that changed.
class LiveView {
 public:
  LiveView(Console& console, Graphics& graphics) : console_(console), graphics_(graphics) {}

  // The box, the legend of the scale, an empty map and the panel.
  void draw(const LiveStatus& status);
  // Shows the frame, or only the status when `frame` is null, and presents.
  void show(const Frame* frame, const LiveStatus& status);
  // The strip of the last minute below the map and the legend, where the
  // view is calibrated; only the lines that changed are painted.
  void show_strip(const StripLines& lines);

 private:
  struct Look {
    int color = -1;  // -1: nothing painted yet
    std::array<char, 2> text{};
    bool operator==(const Look&) const = default;
  };
  static Look look_of(float value, float shown_value, const LiveStatus& status);
  void paint_map(const Frame& frame, const LiveStatus& status);
  void paint_legend(const ColorScale& scale);
  void paint_panel(const LiveStatus& status);

  Console& console_;
  Graphics& graphics_;
  std::array<Look, Frame::kDataCells> shown_{};
  LegendLabels labels_{};
  PanelLines panel_{};
  StripLines strip_{};
  LiveFigures figures_;
};

}  // namespace pelm
