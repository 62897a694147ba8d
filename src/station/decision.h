#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "common/raw_frame.h"
#include "station/figures.h"
#include "station/reference.h"

namespace pelm::station {

enum class Verdict { kPass, kFail };

std::string_view verdict_word(Verdict verdict);  // "pass", "fail"

// A part judged against a reference: its figures, the elements that lie
// outside their spread (for a map to mark), and every reason it failed, in
// plain words, none when it passed.
struct Decision {
  Verdict verdict = Verdict::kPass;
  std::vector<std::string> reasons;
  Figures figures;
  int outside_count = 0;
  std::array<bool, Frame::kDataCells> outside{};  // in the order the sensor sends them
};

// The area passes by the comparison's own rule (its band, strict on both
// sides) about the reference's mean area; an element lies outside when it
// is more than k spreads (at least the floor) from its mean; the angle and
// the offset pass within their limits either side of the reference's means.
Decision decide(const Reference& reference, const RawFrame& frame);

}  // namespace pelm::station
