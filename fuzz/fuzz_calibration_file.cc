// The calibration reader on any file: it either gives a calibration that
// keeps every bound a calibration has, or refuses with pelm::Error; never
// anything else. What it gives is written back and read again as the same,
// under the same id, and applies to any frame.
//
// Input: see file_input (a block size byte, then the file).

#include <cmath>
#include <cstdint>
#include <string>

#include "calibration/calibration_build.h"
#include "calibration/calibration_file.h"
#include "common/error.h"
#include "fakes/fake_file_system.h"
#include "fuzz_input.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "calibration file";

void check_bounds(const Calibration& c) {
  fuzz::require(c.levels.size() >= 2 && c.levels.size() <= kMostLevels, kTarget, "levels out of count");
  for (std::size_t i = 0; i < c.levels.size(); ++i) {
    fuzz::require(c.levels[i].kpa > 0.0F && c.levels[i].kpa <= 10000.0F, kTarget, "a level out of bounds");
    fuzz::require(i == 0 || c.levels[i].kpa > c.levels[i - 1].kpa, kTarget, "levels not rising");
    fuzz::require(c.levels[i].frames >= 1, kTarget, "a level without frames");
  }
  fuzz::require(pad_name_problem(c.pad_name).empty(), kTarget, "a pad name out of bounds");
  fuzz::require(c.scale > 0.0F && std::isfinite(c.scale), kTarget, "a scale out of bounds");
  for (const ElementCounts& element : c.elements) {
    fuzz::require(element.dead() || element.counts.size() == c.levels.size(), kTarget, "counts not one a level");
    for (const float counts : element.counts) fuzz::require(counts >= 0.0F && counts <= 255.0F, kTarget, "counts out of bounds");
  }
}

void check_applies(const Calibration& c, const std::string& content) {
  const PressureMap map(c);
  RawFrame raw{};
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] = static_cast<std::uint8_t>(content[k % content.size()]);
  const PressureFrame pressure = map.apply(raw);
  for (std::size_t k = 0; k < pressure.size(); ++k) {
    fuzz::require(map.dead(k) ? std::isnan(pressure[k]) : std::isfinite(pressure[k]), kTarget, "a pressure not finite");
  }
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const fuzz::FileInput input = fuzz::file_input(data, size);
  FakeFileSystem files;
  files.block_size = input.block_size;
  files.files["c.json"] = input.content;
  Calibration read;
  try {
    read = read_calibration(files, "c.json");
  } catch (const Error&) {
    return 0;  // refused, as a file that is no calibration must be
  }
  check_bounds(read);
  check_applies(read, input.content);
  const std::string written = calibration_json(read);
  fuzz::require(parse_calibration(written) == read, kTarget, "what was read does not read back the same");
  fuzz::require(written.find(calibration_id(read)) != std::string::npos, kTarget, "the id is not the content's");
  return 0;
}
