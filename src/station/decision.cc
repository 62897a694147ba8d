/*
 * Judges one frame against a reference by its contact area, its outlying elements, its edge angle
 * and its centre offset. decide measures the frame, then makes all four tests without stopping at
 * the first failure; each one that fails adds a sentence to the reasons, and the verdict is a pass
 * just when that list stays empty. mark_outside has to run before the outside count is tested,
 * because outside_reason reads the flags and the count it sets.
 */
#include "station/decision.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "inspect/compare.h"
#include "station/figure_text.h"

namespace pelm::station {
namespace {

std::string area_reason(const Reference& reference, float area) {
  const double mean = reference.area.mean;
  // A mean of 0 cannot be divided by, so the deviation is then given as 100 %. Otherwise 0.202
  // against 0.353 is about 42.8 %, shown as 43.
  const double percent = mean > 0.0 ? std::fabs(area - mean) / mean * 100.0 : 100.0;
  // Whole percents where that is close enough; one decimal near the band.
  const std::string off = percent >= 10.0 ? fixed_text(percent, 0) : short_text(percent, 1);
  return "contact area " + fixed_text(area, 3) + " sq in, " + off + " % " +
         (area < mean ? "below" : "above") + " the reference's " + fixed_text(mean, 3) + " (tolerance " +
         short_text(reference.limits.area_tolerance_percent, 2) + " %)";
}

// "rows 9–12" or "row 9".
std::string span_text(const char* one, const char* many, int first, int last) {
  if (first == last) return std::string(one) + " " + std::to_string(first);
  return std::string(many) + " " + std::to_string(first) + "\u2013" + std::to_string(last);
}

std::string outside_reason(const Decision& decision, float spreads) {
  // The bounds start inside out, top at the last row and bottom at the first, so the first element
  // found outside sets all four. With none outside they would stay reversed.
  int top = Frame::kDataRows, bottom = 1, left = Frame::kDataCols, right = 1;
  for (std::size_t i = 0; i < decision.outside.size(); ++i) {
    if (!decision.outside[i]) continue;
    // The index runs along the rows: with ten columns, index 23 is row 3, column 4, both counted
    // from 1.
    const int row = static_cast<int>(i) / Frame::kDataCols + 1, col = static_cast<int>(i) % Frame::kDataCols + 1;
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    left = std::min(left, col);
    right = std::max(right, col);
  }
  return std::to_string(decision.outside_count) + (decision.outside_count == 1 ? " element" : " elements") +
         " outside " + short_text(spreads, 2) + " spreads (" + span_text("row", "rows", top, bottom) + ", " +
         span_text("column", "columns", left, right) + ")";
}

// "limit ±3°", or "limit 1.5° ±3°" about a mean that is not 0.
std::string limit_text(double mean, float limit, int decimals, const std::string& unit) {
  // The mean is named only if it does not round to zero at these decimals. With one decimal, 0.04
  // gives 0.4 and is left out, while 0.06 gives 0.6 and shows as 0.1.
  const std::string about = std::fabs(mean) * std::pow(10.0, decimals) >= 0.5 ? fixed_text(mean, decimals) + unit + " " : "";
  return "limit " + about + "\u00b1" + short_text(limit, 3) + unit;
}

// Adds to outside_count without resetting it, so it needs a Decision whose count is still 0. The
// frame, the reference's elements and the flags share one index.
void mark_outside(const Reference& reference, const RawFrame& frame, Decision& decision) {
  const Limits& limits = reference.limits;
  for (std::size_t i = 0; i < frame.size(); ++i) {
    const MeanSpread& element = reference.elements[i];
    // The floor matters where the reference parts all gave the same value: their spread is 0, and
    // without it a difference of one would count as outside. With 3 spreads and a floor of 2, a
    // mean of 20 allows 14 to 26, ends included.
    const double allowed = limits.spreads * std::max(element.spread, static_cast<double>(limits.spread_floor));
    decision.outside[i] = std::fabs(frame[i] - element.mean) > allowed;
    if (decision.outside[i]) ++decision.outside_count;
  }
}

}  // namespace

std::string_view verdict_word(Verdict verdict) { return verdict == Verdict::kPass ? "pass" : "fail"; }

Decision decide(const Reference& reference, const RawFrame& frame) {
  const Limits& limits = reference.limits;
  Decision decision;
  decision.figures = measure(frame);
  const Figures& figures = decision.figures;
  const ContactAreas areas{static_cast<float>(reference.area.mean), figures.contact_area};
  // The limit is kept in percent but the comparison takes a fraction, so 5 becomes 0.05.
  if (!within_tolerance(areas, limits.area_tolerance_percent / 100.0F)) {
    decision.reasons.push_back(area_reason(reference, figures.contact_area));
  }
  mark_outside(reference, frame, decision);
  // A count equal to max_outside still passes; only one more adds the reason. The flags stay set
  // either way, so a passing part can have marked elements.
  if (decision.outside_count > limits.max_outside) decision.reasons.push_back(outside_reason(decision, limits.spreads));
  if (std::fabs(figures.angle_degrees - reference.angle.mean) > limits.angle_limit_degrees) {
    decision.reasons.push_back("edge angle " + fixed_text(figures.angle_degrees, 1) + "\u00b0, " +
                               limit_text(reference.angle.mean, limits.angle_limit_degrees, 1, "\u00b0"));
  }
  if (std::fabs(figures.offset_inches - reference.offset.mean) > limits.offset_limit_inches) {
    decision.reasons.push_back("centre offset " + fixed_text(figures.offset_inches, 3) + " in, " +
                               limit_text(reference.offset.mean, limits.offset_limit_inches, 3, " in"));
  }
  decision.verdict = decision.reasons.empty() ? Verdict::kPass : Verdict::kFail;
  return decision;
}

}  // namespace pelm::station
