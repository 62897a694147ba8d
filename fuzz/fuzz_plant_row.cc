// What the plant keeps of a station's inspection and how `pelm history`
// reads it back: the reference a station sent (any text) split into name
// and version against a model, the reasons and the time read back from the
// row as the model of the lines and of a time that cannot be read says.
// The input is three texts apart by 0x1F: the reference, the reasons (one
// from the next apart by 0x1E), the station's time.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "plant/plant_rows.h"
#include "storage/recording.h"

namespace {

std::vector<std::string> split(const std::string& text, char at) {
  std::vector<std::string> pieces{""};
  for (const char c : text) {
    if (c == at) {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

// "name@version" when what follows the last @ is 1 to any digits whose
// value is at most a billion; otherwise the whole text, version 0.
pelm::station::ReferenceKey reference_model(const std::string& text) {
  const std::size_t at = text.rfind('@');
  if (at == std::string::npos || at + 1 == text.size()) return {text, 0};
  std::string digits = text.substr(at + 1);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return {text, 0};
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.size() > 10 || std::stoll(digits) > 1'000'000'000) return {text, 0};
  return {text.substr(0, at), static_cast<int>(std::stoll(digits))};
}

// The reasons as read back: the lines of their text, a line end at the end
// of the last one ending it rather than starting an empty one.
std::vector<std::string> reasons_model(const std::vector<std::string>& reasons) {
  std::string text;
  for (std::size_t i = 0; i < reasons.size(); ++i) text += (i == 0 ? "" : "\n") + reasons[i];
  if (text.empty()) return {};
  std::vector<std::string> lines = split(text, '\n');
  if (lines.back().empty()) lines.pop_back();
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using pelm::fuzz::require;
  if (size > 4096) return 0;
  const std::vector<std::string> fields = split(std::string(reinterpret_cast<const char*>(data), size), '\x1f');
  pelm::plant::CollectedInspection sent{"pelm", "line-1", false, {}};
  sent.report.uid = "u";
  sent.report.reference = fields[0];
  if (fields.size() > 1 && !fields[1].empty()) sent.report.reasons = split(fields[1], '\x1e');
  if (fields.size() > 2) sent.report.time_text = fields[2];
  sent.report.time_ms = 1767225600123;
  sent.report.raw[159] = 7;

  const pelm::plant::PlantRow row = pelm::plant::row_of(sent);
  const pelm::station::Inspection read = pelm::plant::inspection_of(row);
  require(read.reference == reference_model(fields[0]), "fuzz_plant_row", "the reference's name and version");
  require(read.reasons == reasons_model(sent.report.reasons), "fuzz_plant_row", "the reasons read back");
  if (!pelm::parse_timestamp(sent.report.time_text)) {
    require(read.time.utc.time_since_epoch().count() == sent.report.time_ms && read.time.offset.count() == 0,
            "fuzz_plant_row", "a time that cannot be read falls back on its UTC milliseconds");
  }
  require(read.frame == sent.report.raw && std::isnan(read.figures.angle_degrees), "fuzz_plant_row",
          "the frame as sent, no figure made up");
  return 0;
}
