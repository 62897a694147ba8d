/*
 * Paints the live map, legend, panel and strip on a text console, printing just what differs from
 * cached copies of what the screen holds. draw() has to come first: it switches the mode, paints
 * the box and resets the caches to match a blank page. show() then works out the figures of a
 * frame, keeps them in figures_ so that a later call without a frame can still fill the panel, and
 * presents once after all the painting. show_strip() works the same way on its own lines and
 * presents by itself.
 */
#include "live/live_view.h"

#include <cmath>

#include "calibration/calibration_text.h"
#include "common/number_format.h"
#include "inspect/compare.h"
#include "screen/console.h"
#include "screen/graphics.h"

namespace pelm {
namespace {

constexpr int kDarkGrey = 8;

// Cuts the line to the panel's width. paint_panel relies on this: it subtracts the line's size
// from kPanelWidth as an unsigned number, which would wrap to a huge padding for a longer line.
std::string fitted(std::string text) {
  if (text.size() > static_cast<std::size_t>(kPanelWidth)) text.resize(kPanelWidth);
  return text;
}

// Without a rate the label stands alone. A rate of 5.27 becomes 52.7, rounds to 53 and shows as
// 5.3.
std::string frames_per_second_line(const std::optional<float>& rate) {
  std::string line = "Frames per second";
  // To a tenth: more digits would only flicker.
  if (rate) line += format_number(std::round(*rate * 10.0F) / 10.0F);
  return line;
}

std::string peak_line(const LiveFigures& figures) {
  std::string line = "Peak" + format_number(figures.peak);
  // Row 0 means that no cell was above 0, so there is no position to give.
  if (figures.peak_row == 0) return line;
  return line + "at row" + format_number(static_cast<float>(figures.peak_row)) + "col" +
         format_number(static_cast<float>(figures.peak_col));
}

// The force figures beside the raw ones, on lines the panel leaves blank.
void add_force_lines(PanelLines& lines, const LiveStatus& status) {
  lines[2] = "Calibration " + status.calibration;
  if (!status.force) {
    lines[7] = "Force -";
    return;
  }
  const ForceFigures& f = *status.force;
  lines[7] = "Force " + plain_number(f.total_force_n) + " N, peak " + plain_number(f.peak_kpa, 1) + " kPa";
  if (f.peak_row != 0) lines[7] += " r" + std::to_string(f.peak_row) + "c" + std::to_string(f.peak_col);
  if (f.centre) {
    lines[10] = "Centre " + plain_number(f.centre->down_in, 3) + ", " + plain_number(f.centre->across_in, 3) + " in (" +
                plain_number(f.centre->down_mm, 1) + ", " + plain_number(f.centre->across_mm, 1) + " mm)";
  }
  lines[13] = "Pressed " + plain_number(f.contact_area_mm2, 1) + " mm2, " + plain_number(f.contact_area_sq_in, 4) + " sq in";
}

}  // namespace

LiveFigures live_figures(const Frame& frame) {
  LiveFigures figures;
  figures.area = contact_area(frame);
  figures.edge = edge_rows(frame);
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      // Strictly greater, so of equal peaks the first in row order wins: 3, 7, 7 gives the second
      // cell. An all-zero frame never passes and leaves row and column at 0. Written as a
      // negation, the test also skips a NaN.
      if (!(frame.at(row, col) > figures.peak)) continue;
      figures.peak = frame.at(row, col);
      figures.peak_row = row;
      figures.peak_col = col;
    }
  }
  return figures;
}

PanelLines panel_lines(const LiveFigures& figures, const LiveStatus& status) {
  const std::array<std::string, 2> edge = edge_lines(figures.edge);
  PanelLines lines;
  lines[0] = "PELM LIVE VIEW";
  lines[1] = status.source;
  lines[3] = frames_per_second_line(status.frames_per_second);
  lines[5] = "Contact area" + format_number(figures.area) + "sq in";
  lines[6] = peak_line(figures);
  lines[8] = edge[0];
  lines[9] = edge[1];
  lines[11] = status.recording.empty() ? "Not recording" : "Recording " + status.recording;
  if (!status.recording.empty()) lines[12] = "Frames recorded" + format_number(static_cast<float>(status.recorded));
  lines[14] = "Scale " + scale_text(status.scale);
  lines[15] = "Tare " + status.tare;
  if (status.paused) lines[17] = "PAUSED";
  lines[19] = "SPACE pause   S save   R record";
  // The key names the view it switches to, not the one shown. The blank after "values" makes both
  // labels nine characters, so the rest of the line stays in place.
  lines[20] = std::string(status.values ? "V colours" : "V values ") + "     Q quit";
  if (!status.calibration.empty()) add_force_lines(lines, status);
  // Comes last, so that the force lines are cut to the width too.
  for (std::string& line : lines) line = fitted(std::move(line));
  return lines;
}

// Gives exactly two characters in every case, which look_of relies on when it reads text[0] and
// text[1]. Rounding comes before the limits: 0.5 shows as " 1", and 99.5 becomes 100 and shows as
// "++".
std::string value_text(float value) {
  const float whole = std::round(value);
  // The negated test also sends a NaN to blank, before the cast to int that could not hold it.
  if (!(whole >= 1.0F)) return "  ";
  if (whole >= 100.0F) return "++";
  const int n = static_cast<int>(whole);
  return n < 10 ? " " + std::to_string(n) : std::to_string(n);
}

// Under a calibration the values view shows kPa; the colours stay those of
// the frame.
LiveView::Look LiveView::look_of(float value, float shown_value, const LiveStatus& status) {
  const int color = scale_color(status.scale, value);
  if (!status.values) return {color, {kTwoBlocks[0], kTwoBlocks[1]}};
  // Level 0 is black, which would hide a small value.
  const std::string text = value_text(shown_value);
  return {color == 0 ? kDarkGrey : color, {text[0], text[1]}};
}

void LiveView::draw(const LiveStatus& status) {
  // Records the labels that the box is drawn with, so paint_legend has nothing to repaint until
  // the scale changes.
  labels_ = scale_labels(status.scale);
  console_.set_color(kMapGrey, 0, 0);
  // Cleared after the switch, so the page shown is blank whichever mode
  // the caller left.
  graphics_.enter_text_mode();
  draw_map_box(console_, labels_);
  shown_.fill(Look{});
  panel_.fill(std::string(kPanelWidth, ' '));  // what is there: all blank
  strip_.fill(std::string(kStripWidth, ' '));
  // figures_ is not reset here, so the panel shows the figures of the last frame, if there was
  // one, while the map stays empty until the next.
  show(nullptr, status);
}

void LiveView::show(const Frame* frame, const LiveStatus& status) {
  if (frame != nullptr) {
    figures_ = live_figures(*frame);
    paint_map(*frame, status);
  }
  paint_legend(status.scale);
  paint_panel(status);
  console_.set_color(kMapGrey, 0, 0);
  console_.present();
}

void LiveView::paint_map(const Frame& frame, const LiveStatus& status) {
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      // Frame counts rows and columns from 1, while shown_ and kpa are flat and count from 0: row
      // 2, column 1 is index kDataCols.
      const std::size_t k = static_cast<std::size_t>((row - 1) * Frame::kDataCols + (col - 1));
      Look& shown = shown_[k];
      const float value = frame.at(row, col);
      const Look look = look_of(value, status.kpa ? (*status.kpa)[k] : value, status);
      if (look == shown) continue;
      paint_map_cell(console_, row, col, look.color, std::string_view(look.text.data(), look.text.size()));
      shown = look;
    }
  }
}

void LiveView::show_strip(const StripLines& lines) {
  console_.set_color(kMapGrey, 0, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Lines go out as given, without padding, so each has to come at full width to cover the one
    // before it.
    if (lines[i] == strip_[i]) continue;
    console_.set_cursor(kStripTop + static_cast<int>(i), kStripColumn);
    console_.print(lines[i]);
    strip_[i] = lines[i];
  }
  console_.present();
}

void LiveView::paint_legend(const ColorScale& scale) {
  const LegendLabels labels = scale_labels(scale);
  for (std::size_t level = 0; level < labels.size(); ++level) {
    if (labels[level] == labels_[level]) continue;
    relabel_legend(console_, static_cast<int>(level), labels[level]);
    labels_[level] = labels[level];
  }
}

void LiveView::paint_panel(const LiveStatus& status) {
  const PanelLines lines = panel_lines(figures_, status);
  console_.set_color(kMapGrey, 0, 0);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Padded, so that a shorter line covers what a longer one left.
    const std::string line = lines[i] + std::string(static_cast<std::size_t>(kPanelWidth) - lines[i].size(), ' ');
    // Both sides are padded to the full width, so an empty line equals the blanks that draw()
    // stored and is not printed.
    if (line == panel_[i]) continue;
    console_.set_cursor(kPanelTop + static_cast<int>(i), kPanelColumn);
    console_.print(line);
    panel_[i] = line;
  }
}

}  // namespace pelm
