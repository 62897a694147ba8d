/*
 * Makes raw frames of a part pressed on the pad from a seeded random engine. A placement is drawn
 * first, edge_row() turns it into the part's last row in each column, and render() fills the rows
 * above that edge with contact values and some of the other cells with noise. Placements and
 * rendering draw from the same engine, so a frame depends on the seed and on every call made
 * before it.
 */
#include "sim/frame_generator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace pelm::sim {
namespace {

constexpr double kCentreRow = 8.0;
constexpr double kCentreCol = 5.5;
constexpr double kMaxRandomAngle = 25.0;
constexpr double kMaxRandomOffset = 3.0;
constexpr int kMinHeight = 5;
constexpr int kMaxHeight = 10;
constexpr int kLowestContact = 5;
constexpr int kHighestContact = 30;
// Kept below kLowestContact, so that a noisy cell never reads as high as a contact cell.
constexpr int kHighestNoise = 4;

// The pressure only ranks the cells; it is not written to the frame.
struct ContactCell {
  int row, col;
  double pressure;
};

}  // namespace

// At 25 degrees without offset, column 10 gives 8 + 4.5 * 0.466 = 10.1, so row 10, and column 1
// gives 5.9, so row 6.
int edge_row(const Placement& placement, int col) {
  const double slope = std::tan(placement.angle_deg * std::numbers::pi / 180.0);
  const double row = kCentreRow + placement.offset_rows + (col - kCentreCol) * slope;
  // Far off the pad every row is as good as another; keep lround in range.
  return static_cast<int>(std::lround(std::clamp(row, -100.0, 100.0)));
}

GeneratedFrames::GeneratedFrames(std::uint32_t seed, std::optional<double> angle_deg, std::optional<double> offset_rows)
    : random_(seed), angle_deg_(angle_deg), offset_rows_(offset_rows) {}

Placement GeneratedFrames::next_placement() {
  std::uniform_real_distribution<double> angle(-kMaxRandomAngle, kMaxRandomAngle);
  std::uniform_real_distribution<double> offset(-kMaxRandomOffset, kMaxRandomOffset);
  std::uniform_int_distribution<int> height(kMinHeight, kMaxHeight);
  Placement placement;
  placement.angle_deg = angle(random_);
  placement.offset_rows = offset(random_);
  placement.height_rows = height(random_);
  // Fixed values replace the drawn ones only after all the draws, so fixing one does not change
  // the others for the same seed.
  if (angle_deg_) placement.angle_deg = *angle_deg_;
  if (offset_rows_) placement.offset_rows = *offset_rows_;
  return placement;
}

RawFrame GeneratedFrames::render(const Placement& placement, double noise_share) {
  std::uniform_real_distribution<double> jitter(0.0, 1.0);
  std::uniform_int_distribution<int> noise(1, kHighestNoise);
  RawFrame frame{};
  std::vector<ContactCell> contact;
  for (int col = 1; col <= Frame::kDataCols; ++col) {
    const int bottom = edge_row(placement, col);
    const int top = bottom - placement.height_rows + 1;
    for (int row = 1; row <= Frame::kDataRows; ++row) {
      // A column with rows 6 to 10 gets 0, 1, 2, 1, 0 before the jitter, which breaks ties but
      // stays below 1, the step between rows.
      if (row >= top && row <= bottom) {
        // Pressed hardest along the middle of the part, least at its sides.
        contact.push_back({row, col, std::min(bottom - row, row - top) + jitter(random_)});
      } else if (jitter(random_) < noise_share) {
        raw_at(frame, row, col) = static_cast<std::uint8_t>(noise(random_));
      }
    }
  }
  // Values by rank of pressure, spread evenly over the contact range, so
  // that a part of 14 cells or more shows every level of that range.
  std::sort(contact.begin(), contact.end(), [](const ContactCell& a, const ContactCell& b) { return a.pressure < b.pressure; });
  const double span = kHighestContact - kLowestContact;
  // A single cell would otherwise divide by zero; it gets the lowest contact value.
  const double steps = contact.size() > 1 ? static_cast<double>(contact.size() - 1) : 1.0;
  for (std::size_t k = 0; k < contact.size(); ++k) {
    // With 50 cells, rank 0 gives 5, rank 25 gives 5 + lround(25 * 25 / 49) = 18, and rank 49
    // gives 30.
    const long value = kLowestContact + std::lround(span * static_cast<double>(k) / steps);
    raw_at(frame, contact[k].row, contact[k].col) = static_cast<std::uint8_t>(value);
  }
  return frame;
}

RawFrame GeneratedFrames::next() { return render(next_placement()); }

}  // namespace pelm::sim
