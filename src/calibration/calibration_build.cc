/*
 * Builds a calibration from frames taken under known pressures and compares it with a known
 * weight. build_calibration averages the frames into counts per element and level. check_weight
 * then measures a weight through that result, and scaled_to_weight takes the check to correct the
 * scale. Input that cannot make a calibration raises CalibrationError.
 */
#include "calibration/calibration_build.h"

#include <algorithm>
#include <cmath>

#include "calibration/force_figures.h"

namespace pelm {
namespace {

// A rig that presses harder than this is no rig for this pad.
constexpr float kMostKpa = 10000.0F;
constexpr float kMostWeightN = 10000.0F;

// Needs the levels sorted by pressure: a level given twice is only found when the two are
// neighbours.
void check_levels(const std::vector<LevelFrames>& levels) {
  if (levels.size() < 2) throw CalibrationError("a calibration needs at least two levels");
  if (levels.size() > kMostLevels) throw CalibrationError("a calibration takes at most 16 levels");
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const LevelFrames& level = levels[i];
    if (!(level.kpa > 0.0F && level.kpa <= kMostKpa)) throw CalibrationError("a level's pressure lies above 0 and up to 10000 kPa");
    if (level.frames.empty()) throw CalibrationError("the level of " + std::to_string(level.kpa) + " kPa has no frames");
    if (i > 0 && level.kpa == levels[i - 1].kpa) throw CalibrationError("a level is given twice");
  }
}

// Divides by the number of frames, so check_levels has to have refused empty levels first.
float mean_counts(const std::vector<RawFrame>& frames, std::size_t k) {
  double sum = 0.0;
  for (const RawFrame& frame : frames) sum += frame[k];
  return static_cast<float>(sum / static_cast<double>(frames.size()));
}

}  // namespace

// An empty result means the name is fine. The cast matters where char is signed: bytes from 0x80
// up would compare as negative and be refused, and with them any UTF-8 name beyond ASCII.
std::string pad_name_problem(const std::string& name) {
  if (name.size() > kLongestPadName) return "a pad name is at most " + std::to_string(kLongestPadName) + " bytes";
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return "a pad name holds no control characters";
  }
  return {};
}

Calibration build_calibration(std::vector<LevelFrames> levels, const CalibrationInfo& info) {
  std::sort(levels.begin(), levels.end(), [](const LevelFrames& a, const LevelFrames& b) { return a.kpa < b.kpa; });
  check_levels(levels);
  if (const std::string problem = pad_name_problem(info.pad_name); !problem.empty()) throw CalibrationError(problem);
  Calibration calibration;
  calibration.pad_name = info.pad_name;
  calibration.date = info.date;
  calibration.software_version = PELM_VERSION;
  calibration.threshold_counts = info.threshold_counts;
  for (const LevelFrames& level : levels) {
    calibration.levels.push_back({level.kpa, static_cast<int>(level.frames.size())});
  }
  for (std::size_t k = 0; k < calibration.elements.size(); ++k) {
    std::vector<float> counts;
    // One level above the threshold is enough, and then the counts of all levels are kept, so that
    // they stay in step with the levels. With a threshold of 2, means of 1.5, 6 and 14 are stored
    // whole, while 0.5, 1 and 2 leave the element empty and so dead.
    bool responds = false;
    for (const LevelFrames& level : levels) {
      counts.push_back(mean_counts(level.frames, k));
      responds = responds || counts.back() > info.threshold_counts;
    }
    if (responds) calibration.elements[k].counts = std::move(counts);
  }
  return calibration;
}

WeightCheck check_weight(const Calibration& calibration, float newtons, const std::vector<RawFrame>& frames) {
  if (!(newtons > 0.0F && newtons <= kMostWeightN)) throw CalibrationError("a weight lies above 0 and up to 10000 N");
  if (frames.empty()) throw CalibrationError("the weight has no frames");
  const PressureMap map(calibration);
  double sum = 0.0;
  // The force is taken frame by frame and then averaged, because the threshold makes the map
  // non-linear: averaging the counts first could give another force.
  for (const RawFrame& frame : frames) sum += force_figures(map.apply(frame)).total_force_n;
  return {newtons, static_cast<float>(sum / static_cast<double>(frames.size())), static_cast<int>(frames.size())};
}

Calibration scaled_to_weight(Calibration calibration, const WeightCheck& check) {
  // Negated so that NaN is refused along with zero.
  if (!(check.measured_n > 0.0F)) throw CalibrationError("the weight reads no force: nothing to scale by");
  // Multiplied, not set, because the force was measured with the present scale in it: 10 N that
  // read as 8 N raise the scale by a factor of 1.25. The check keeps the reading from before the
  // scaling.
  calibration.scale *= check.newtons / check.measured_n;
  calibration.weight = check;
  return calibration;
}

}  // namespace pelm
