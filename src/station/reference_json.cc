/*
 * Writes a reference as a JSON document and reads one back, treating what it reads as possibly
 * wrong in every field. Reading goes from the outside in: length, syntax, format name and format
 * version come first, then the fields one by one through small helpers that look up, check the
 * kind and check the bounds. A failed check throws ReferenceError with the field's path in its
 * text. The writer and the reader share the layout of the element grids, so a change to one needs
 * the same change in the other.
 */
#include "station/reference_json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

#include "storage/recording.h"

namespace pelm::station {
namespace {

using nlohmann::json;

constexpr std::string_view kFormat = "pelm-reference";
constexpr int kFormatVersion = 1;
constexpr int kMostParts = 100000000;
constexpr double kHighestRaw = 255.0;
// Twice the area of all the elements at 0.071 by 0.071 inches each: 160 * 0.005041 = 0.80656,
// doubled to about 1.61 square inches.
constexpr double kLargestArea = Frame::kDataCells * 0.071 * 0.071 * 2.0;
constexpr double kLargestOffset = 2.0;  // inches: the pad's height over two, with room
constexpr double kRightAngle = 90.0;

json figure(const MeanSpread& value) { return {{"mean", value.mean}, {"spread", value.spread}}; }

// `part` picks the member to write, so one function serves both the means and the spreads.
// Elements lie row after row, ten to a row: row 3, column 2 is element 32. read_grid() uses the
// same index.
json element_grid(const Reference& reference, double MeanSpread::*part) {
  json rows = json::array();
  for (int row = 0; row < Frame::kDataRows; ++row) {
    json values = json::array();
    for (int col = 0; col < Frame::kDataCols; ++col) values.push_back(reference.elements[row * Frame::kDataCols + col].*part);
    rows.push_back(values);
  }
  return rows;
}

// Reading: each field looked up, checked for its kind and bounds, and
// named when it fails.
const json& field(const json& object, const std::string& path, const char* key) {
  if (!object.is_object() || !object.contains(key)) throw ReferenceError("the reference has no \"" + path + key + "\"");
  // The result points into `object`, so the document must outlive it.
  return object.at(key);
}

double number(const json& object, const std::string& path, const char* key, double lowest, double highest) {
  const json& value = field(object, path, key);
  if (!value.is_number()) throw ReferenceError("\"" + path + key + "\" is not a number");
  const double x = value.get<double>();
  // Both ends are allowed, so a caller that must refuse 0 has to check for it separately.
  if (!(x >= lowest && x <= highest)) {
    throw ReferenceError("\"" + path + key + "\" lies outside " + std::to_string(lowest) + " .. " + std::to_string(highest));
  }
  return x;
}

// Reads the value as a double, so 4.0 passes as 4 while 1.5 is refused. The bounds are ints and
// are checked in number() before the cast, which therefore cannot overflow.
int whole(const json& object, const std::string& path, const char* key, int lowest, int highest) {
  const double x = number(object, path, key, lowest, highest);
  if (x != std::floor(x)) throw ReferenceError("\"" + path + key + "\" is not a whole number");
  return static_cast<int>(x);
}

std::string text(const json& object, const char* key) {
  const json& value = field(object, "", key);
  if (!value.is_string()) throw ReferenceError("\"" + std::string(key) + "\" is not a string");
  return value.get<std::string>();
}

// The spread may be as large as the whole range of the mean, which no sample of two or more values
// within that range exceeds: angles of -90 and 90 have a spread of about 127.3, below the 180
// allowed.
MeanSpread figure_of(const json& object, const char* key, double lowest, double highest) {
  const json& value = field(object, "", key);
  const std::string path = std::string(key) + ".";
  return {number(value, path, "mean", lowest, highest), number(value, path, "spread", 0.0, highest - lowest)};
}

void read_grid(const json& elements, const char* key, double MeanSpread::*part, Reference& reference) {
  const json& rows = field(elements, "elements.", key);
  const std::string path = std::string("elements.") + key;
  // The row count, and below it the length of each row, is checked before indexing, so neither
  // index can run past its array.
  if (!rows.is_array() || rows.size() != Frame::kDataRows) throw ReferenceError("\"" + path + "\" is not 16 rows");
  for (int row = 0; row < Frame::kDataRows; ++row) {
    const json& values = rows[static_cast<std::size_t>(row)];
    if (!values.is_array() || values.size() != Frame::kDataCols) {
      throw ReferenceError("row " + std::to_string(row + 1) + " of \"" + path + "\" is not 10 numbers");
    }
    for (int col = 0; col < Frame::kDataCols; ++col) {
      const json& value = values[static_cast<std::size_t>(col)];
      // is_number() has to come first: get<double>() on a string would throw the JSON library's
      // own exception instead of ReferenceError.
      if (!value.is_number() || !(value.get<double>() >= 0.0 && value.get<double>() <= kHighestRaw)) {
        throw ReferenceError("\"" + path + "\" holds a value that is no number from 0 to 255");
      }
      reference.elements[static_cast<std::size_t>(row * Frame::kDataCols + col)].*part = value.get<double>();
    }
  }
}

Limits limits_of(const json& object) {
  const json& value = field(object, "", "limits");
  const std::string path = "limits.";
  const double most = std::numeric_limits<float>::max();
  Limits limits;
  limits.area_tolerance_percent = static_cast<float>(number(value, path, "area_tolerance_percent", 0.0, 1e6));
  limits.spreads = static_cast<float>(number(value, path, "spreads", 0.0, 1e6));
  limits.max_outside = whole(value, path, "max_outside", 0, Frame::kDataCells);
  limits.spread_floor = static_cast<float>(number(value, path, "spread_floor", 0.0, kHighestRaw));
  limits.angle_limit_degrees = static_cast<float>(number(value, path, "angle_limit_degrees", 0.0, 180.0));
  // Bounded by the largest float, so that the cast from double stays in range.
  limits.offset_limit_inches = static_cast<float>(number(value, path, "offset_limit_inches", 0.0, most));
  // The bounds above let a tolerance, k or floor of 0 through; this refuses them. It runs on the
  // floats, so it also catches a value such as 1e-60 that becomes 0 in the cast.
  check_limits(limits);
  return limits;
}

}  // namespace

std::string reference_json(const Reference& reference) {
  const Limits& limits = reference.limits;
  // A brace list made up of pairs that start with a string becomes a JSON object, which is how the
  // nested limits and elements get their keys.
  const json document = {
      {"format", kFormat},
      {"format_version", kFormatVersion},
      {"name", reference.name},
      {"version", reference.version},
      {"created", timestamp_text(reference.created)},
      {"software_version", reference.software_version},
      {"part_count", reference.part_count},
      {"limits",
       {{"area_tolerance_percent", limits.area_tolerance_percent},
        {"spreads", limits.spreads},
        {"max_outside", limits.max_outside},
        {"spread_floor", limits.spread_floor},
        {"angle_limit_degrees", limits.angle_limit_degrees},
        {"offset_limit_inches", limits.offset_limit_inches}}},
      {"area", figure(reference.area)},
      {"angle", figure(reference.angle)},
      {"offset", figure(reference.offset)},
      {"elements",
       {{"mean", element_grid(reference, &MeanSpread::mean)}, {"spread", element_grid(reference, &MeanSpread::spread)}}},
  };
  return document.dump(2);
}

Reference reference_from_json(std::string_view text_in) {
  // Checked before parsing, so the length limit also bounds the parser's work and memory.
  if (text_in.size() > kLongestReferenceJson) throw ReferenceError("the file is too long for a reference");
  // With exceptions turned off by the last argument, bad syntax gives a discarded value, which the
  // next line turns into ReferenceError.
  const json document = json::parse(text_in.begin(), text_in.end(), nullptr, false);
  if (document.is_discarded()) throw ReferenceError("the file is not JSON");
  // contains() guards the lookup, because operator[] on a const object requires the key to exist.
  // A "format" that is not a string compares unequal and is refused here too.
  if (!document.is_object() || !document.contains("format") || document["format"] != kFormat) {
    throw ReferenceError("the file is no pelm reference (\"format\" is not \"pelm-reference\")");
  }
  if (whole(document, "", "format_version", 0, 1000) != kFormatVersion) {
    throw ReferenceError("the reference is of a format version this pelm does not know");
  }
  Reference reference;
  reference.name = text(document, "name");
  if (!is_reference_name(reference.name)) throw ReferenceError("\"name\" is no reference name");
  // A document needs a real version: 0 means the newest in a key and not yet stored in a new
  // reference, so a reference written before it has a version is not read back.
  reference.version = whole(document, "", "version", 1, 100000000);
  const std::optional<LocalTime> created = parse_timestamp(text(document, "created"));
  if (!created) throw ReferenceError("\"created\" is no time with its offset from UTC");
  reference.created = *created;
  reference.software_version = text(document, "software_version");
  // Keeps control characters and line ends out of the text; an empty string passes.
  if (reference.software_version.size() > 64 ||
      !std::all_of(reference.software_version.begin(), reference.software_version.end(),
                   [](char c) { return c >= ' ' && c <= '~'; })) {
    throw ReferenceError("\"software_version\" is no version: at most 64 printable characters");
  }
  reference.part_count = whole(document, "", "part_count", 2, kMostParts);
  reference.limits = limits_of(document);
  reference.area = figure_of(document, "area", 0.0, kLargestArea);
  // figure_of() accepts a mean of 0, but build_reference() refuses parts without contact, so such
  // an area cannot come from good parts.
  if (!(reference.area.mean > 0.0)) throw ReferenceError("\"area.mean\" is 0: the good parts showed no contact");
  reference.angle = figure_of(document, "angle", -kRightAngle, kRightAngle);
  reference.offset = figure_of(document, "offset", -kLargestOffset, kLargestOffset);
  const json& elements = field(document, "", "elements");
  read_grid(elements, "mean", &MeanSpread::mean, reference);
  read_grid(elements, "spread", &MeanSpread::spread, reference);
  return reference;
}

}  // namespace pelm::station
