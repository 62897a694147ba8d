/*
 * Paints the station's text page: the map with its marks on the left, the verdict panel, figures,
 * reasons and counters on the right, the last verdicts and the key line. draw has to run first,
 * since it switches to text mode and draws the box that later calls only fill. Each public method
 * repaints the areas it changes and ends in finish, which presents the page once, so no
 * half-painted state is presented. Counters, last verdicts and the reference are read from the
 * station at each paint, so the station must have taken in an inspection before show_result is
 * called.
 */
#include "station_screen/station_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/frame.h"
#include "screen/console.h"
#include "screen/graphics.h"
#include "sensor/acquisition.h"
#include "sensor/map_box.h"
#include "station/figure_text.h"
#include "station_screen/big_word.h"
#include "station_screen/screen_text.h"

namespace pelm {
namespace {

using L = StationLayout;
using station::fixed_text;
using station::short_text;

constexpr int kGrey = kMapGrey;
constexpr int kReasonColor = 12;  // light red, as the fails in the last verdicts
constexpr int kPassWordColor = 10;
constexpr int kFailWordColor = 12;
// Together 41 columns; right_line cuts what goes past kRightWidth.
constexpr std::size_t kLabelWidth = 8, kPartWidth = 13, kReferenceWidth = 20;
// These bytes are already in the screen's code page, so text built with them must not go through
// screen_text, which reads UTF-8.
const std::string kDegree = "\xF8", kPlusMinus = "\xF1";

std::string figure_line(const std::string& label, const std::string& part, const std::string& reference) {
  return fitted(label, kLabelWidth) + fitted(part, kPartWidth) + fitted(reference, kReferenceWidth);
}

// The local time of day of a moment: "14:03:07".
std::string time_of_day(const LocalTime& time) {
  // Taking the floor to whole days gives local midnight, and the rest is the time of day.
  // Fractions are dropped, not rounded: 14:03:07.9 shows as 14:03:07.
  const auto local = time.utc + time.offset;
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::hh_mm_ss<std::chrono::seconds> clock(std::chrono::floor<std::chrono::seconds>(local - day));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
  return text;
}

// An odd blank goes to the right: two letters in a width of five get one blank before and two
// after. Text too wide is cut at the end.
std::string centred(const std::string& text, std::size_t width) {
  if (text.size() >= width) return text.substr(0, width);
  const std::size_t left = (width - text.size()) / 2;
  return std::string(left, ' ') + text + std::string(width - text.size() - left, ' ');
}

std::string no_verdict_text(NoVerdict why) {
  switch (why) {
    case NoVerdict::kNothingYet: return "No part inspected yet";
    case NoVerdict::kInspecting: return "Inspecting the part on the pad";
    case NoVerdict::kPartPlaced: return "A part is on the pad";
    case NoVerdict::kPadEmpty: return "The pad is empty";
    case NoVerdict::kScanFailed: return "No verdict: the scan failed";
    case NoVerdict::kNotStored: return "No verdict: it could not be stored";
  }
  // Reached only by a value without a case above; the panel is then neutral and wordless.
  return "";
}

}  // namespace

std::string verdict_text(station::Verdict verdict) { return verdict == station::Verdict::kPass ? "PASS" : "FAIL"; }

void StationView::draw(const StationLines& lines) {
  console_.set_color(kGrey, 0, 0);
  // Cleared after the switch, so the page shown is blank whichever mode
  // the caller left.
  graphics_.enter_text_mode();
  draw_box_and_legend(console_);
  right_line(L::kTitleRow, "PELM STATION " + screen_text(station_.name()));
  paint_neutral(NoVerdict::kNothingYet);
  paint_figures(nullptr, 0);
  paint_reasons(nullptr);
  paint_counters();
  paint_recent();
  finish(lines);
}

// The frame and the marks come from different members, inspection and decision, so both must be of
// the same part. An inspection without a count of outside elements shows 0.
void StationView::show_result(const station::StationResult& result, const StationLines& lines) {
  paint_map(result);
  paint_verdict(result.inspection);
  paint_figures(&result.inspection.figures, result.inspection.outside_elements.value_or(0));
  paint_reasons(&result.inspection);
  paint_counters();
  paint_recent();
  finish(lines);
}

// Leaves the counters and the last verdicts alone, because nothing was inspected.
void StationView::show_no_verdict(NoVerdict why, const StationLines& lines) {
  paint_neutral(why);
  // While the part is only being scanned the screen still shows the one
  // before; otherwise nothing of it stays to be taken for this part's.
  if (why != NoVerdict::kInspecting) {
    console_.set_color(kGrey, 0, 0);
    for (int row = 1; row <= Frame::kDataRows; ++row) {
      // An element is two columns wide and the first starts at row 2, column 2, so this blanks the
      // inside of the box and keeps its border.
      console_.set_cursor(row + 1, 2);
      console_.print(std::string(2 * Frame::kDataCols, ' '));
    }
    paint_figures(nullptr, 0);
    paint_reasons(nullptr);
  }
  finish(lines);
}

// A verdict on the panel stays up, as only the state, part and key lines are painted again.
void StationView::show_lines(const StationLines& lines) { finish(lines); }

// The cells as the acquisition screen paints them, cell by cell with its
// marker, then the marks.
void StationView::paint_map(const station::StationResult& result) {
  const RawFrame& frame = result.inspection.frame;
  // All cells are painted before any mark: this wipes the marks of the part before, and a mark set
  // earlier would be painted over.
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) paint_cell(console_, row, col, raw_at(frame, row, col));
  }
  for (std::size_t i = 0; i < result.decision.outside.size(); ++i) {
    if (!result.decision.outside[i]) continue;
    // The flags run row by row: index 0 is row 1, column 1, and index kDataCols is row 2, column
    // 1, which lands on screen row 3, column 2.
    const int row = static_cast<int>(i) / Frame::kDataCols + 1, col = static_cast<int>(i) % Frame::kDataCols + 1;
    console_.set_cursor(row + 1, 2 * col);
    console_.set_color(L::kOutsideMarkColor, L::kOutsideMarkBackground, 0);
    console_.print(L::kOutsideMark);
  }
  console_.set_color(kGrey, 0, 0);
}

// The top line, the letter rows and the bottom line have to cover the panel between them, since a
// row not painted here keeps its old text and colour.
void StationView::paint_verdict(const station::Inspection& inspection) {
  const std::string word = verdict_text(inspection.verdict);
  const int bg = inspection.verdict == station::Verdict::kPass ? L::kPassBackground : L::kFailBackground;
  const auto width = static_cast<std::size_t>(L::kRightWidth);
  right_line(L::kPanelTop,
             fitted(" " + word + "   part " + screen_text(inspection.part_id) + "   " + time_of_day(inspection.time), width),
             L::kLetters, bg);
  const BigRows big = big_word(word);
  // The rows of a big word are equally long, so centring each by itself keeps the letters aligned.
  for (int row = 0; row < kBigRows; ++row) right_line(L::kBigTop + row, centred(big[static_cast<std::size_t>(row)], width), L::kLetters, bg);
  right_line(L::kPanelBottom, "", L::kLetters, bg);
}

// Paints every panel row, blank ones too, so that no big letters of an earlier verdict remain.
void StationView::paint_neutral(NoVerdict why) {
  for (int row = L::kPanelTop; row <= L::kPanelBottom; ++row) {
    const bool middle = row == (L::kPanelTop + L::kPanelBottom) / 2;
    right_line(row, middle ? centred(no_verdict_text(why), L::kRightWidth) : "", 0, L::kNeutralBackground);
  }
}

void StationView::paint_figures(const station::Figures* figures, int outside) {
  const station::Reference& ref = station_.reference();
  const station::Limits& limits = ref.limits;
  const auto part = [&](const std::string& text) { return figures != nullptr ? text : std::string("-"); };
  // The texts below are built before part() can put "-" in their place, so without figures they
  // still need a value to read.
  const station::Figures f = figures != nullptr ? *figures : station::Figures{};
  const std::string lines[] = {
      figure_line("", "Part", "Reference " + screen_text(ref.name) + "@" + std::to_string(ref.version)),
      figure_line("Area", part(fixed_text(f.contact_area, 3) + " sq in"),
                  fixed_text(ref.area.mean, 3) + " " + kPlusMinus + short_text(limits.area_tolerance_percent, 2) + " %"),
      figure_line("Angle", part(fixed_text(f.angle_degrees, 1) + kDegree),
                  fixed_text(ref.angle.mean, 1) + kDegree + " " + kPlusMinus + short_text(limits.angle_limit_degrees, 3) + kDegree),
      figure_line("Offset", part(fixed_text(f.offset_inches, 3) + " in"),
                  fixed_text(ref.offset.mean, 3) + " " + kPlusMinus + short_text(limits.offset_limit_inches, 3) + " in"),
      figure_line("Outside", part(std::to_string(outside)),
                  "at most " + std::to_string(limits.max_outside) + ", " + short_text(limits.spreads, 2) + " spreads"),
  };
  int row = L::kFiguresTop;
  for (const std::string& line : lines) right_line(row++, line);
}

void StationView::paint_reasons(const station::Inspection* inspection) {
  std::vector<std::string> lines;
  if (inspection != nullptr) {
    for (const std::string& reason : inspection->reasons) {
      // Converted before wrapping, so that a character is one byte and the width counts columns.
      // Continuation lines are indented by two.
      for (std::string& line : wrapped(screen_text(reason), L::kRightWidth, 2)) lines.push_back(std::move(line));
    }
  }
  const auto rows = static_cast<std::size_t>(L::kReasonRows);
  if (lines.size() > rows) {
    lines.resize(rows);
    // fitted also pads, so the dots stand in the last three columns even after a short line.
    lines.back() = fitted(lines.back(), L::kRightWidth - 3) + "...";
  }
  // Fills up with empty lines, which blank the rows an earlier part's reasons took; with no
  // inspection all of them are blanked.
  lines.resize(rows);
  for (std::size_t i = 0; i < rows; ++i) right_line(L::kReasonsTop + static_cast<int>(i), lines[i], kReasonColor);
}

void StationView::paint_counters() {
  const station::Counters& c = station_.counters();
  right_line(L::kCountersRow, "Parts " + std::to_string(c.parts) + "  Passes " + std::to_string(c.passes) + "  Fails " +
                                  std::to_string(c.fails()));
  // yield() is a fraction: 9 passes of 12 parts give 0.75, shown as "Yield 75 %". Before the first
  // part there is no yield, only a dash.
  right_line(L::kYieldRow, "Yield " + (c.parts > 0 ? short_text(100.0 * c.yield(), 1) + " %" : std::string("-")));
}

void StationView::paint_recent() {
  console_.set_color(kGrey, 0, 0);
  console_.set_cursor(L::kRecentTitleRow, 1);
  console_.print(fitted("Last verdicts, newest first", L::kRightColumn - 2));
  const auto& recent = station_.recent();
  // Newest first down the left column, then on at the top of the second: entry kRecentRows is
  // again on row kRecentTop. Places without an entry are blanked.
  for (int i = 0; i < 2 * L::kRecentRows; ++i) {
    const int row = L::kRecentTop + i % L::kRecentRows;
    console_.set_cursor(row, i < L::kRecentRows ? 1 : L::kRecentSecondColumn);
    if (static_cast<std::size_t>(i) >= recent.size()) {
      console_.set_color(kGrey, 0, 0);
      console_.print(std::string(L::kRecentWidth, ' '));
      continue;
    }
    const station::Inspection& inspection = recent[static_cast<std::size_t>(i)];
    const bool pass = inspection.verdict == station::Verdict::kPass;
    console_.set_color(pass ? kPassWordColor : kFailWordColor, 0, 0);
    console_.print(verdict_text(inspection.verdict));
    console_.set_color(kGrey, 0, 0);
    // PASS and FAIL both take four columns; padding the id to the rest erases a longer one that
    // stood here before.
    console_.print(fitted(" " + screen_text(inspection.part_id), L::kRecentWidth - 4));
  }
}

// The lines are printed as they come, without screen_text, so they must already be in the code
// page.
void StationView::paint_lines(const StationLines& lines) {
  right_line(L::kStateRow, lines.state);
  right_line(L::kPartRow, lines.part);
  console_.set_color(kGrey, 0, 0);
  console_.set_cursor(L::kKeysRow, 1);
  // Up to column 80 and no further: a line end there would scroll the page.
  console_.print(fitted(lines.keys, kTextCols));
}

// Pads to the full column width, which erases the text before; an empty text leaves a bar in the
// background colour.
void StationView::right_line(int row, const std::string& text, int fg, int bg) {
  console_.set_color(fg, bg, 0);
  console_.set_cursor(row, L::kRightColumn);
  console_.print(fitted(text, L::kRightWidth));
}

// The cursor is placed after the lines are painted, because painting moves it. It is hidden again
// as soon as typing ends.
void StationView::finish(const StationLines& lines) {
  paint_lines(lines);
  console_.set_color(kGrey, 0, 0);
  Screen& screen = console_.screen();
  screen.cursor_shown = lines.typing;
  if (lines.typing) {
    // Just behind the typed text: "Part id? X-9" has 12 characters, so the cursor stands at
    // kRightColumn + 12. A longer line holds it on the column's last place.
    const int col = L::kRightColumn + static_cast<int>(std::min(lines.part.size(), static_cast<std::size_t>(L::kRightWidth - 1)));
    console_.set_cursor(L::kPartRow, col);
  }
  console_.present();
}

}  // namespace pelm
