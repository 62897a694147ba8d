/*
 * Writes a calibration as JSON and reads it back, with an id that ties the file to its content.
 * Writing lays out the body as fixed lines, hashes them and puts the id in front. Reading checks
 * every field it takes, builds the calibration, lays out the same lines from it and compares the
 * hash with the stored id. Both directions therefore share body_lines, and a change to its output
 * changes every id.
 */
#include "calibration/calibration_file.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "calibration/calibration_build.h"
#include "common/error.h"
#include "json/json_reader.h"
#include "json/json_text.h"
#include "services/file_system.h"
#include "storage/recording.h"

namespace pelm {
namespace {

constexpr std::size_t kLongestVersion = 32;
constexpr double kMostFrames = 1e6;
// The bounds on pressure and weight equal those in calibration_build.cc. Were they lower here, a
// calibration could be built and written but not read back.
constexpr double kMostKpa = 10000.0;
constexpr double kMostNewtons = 10000.0;
constexpr double kLeastScale = 0.01;
constexpr double kMostScale = 100.0;

// Gives no path, as the text may not come from a file; read_calibration adds it. Being noreturn,
// it lets callers use a value straight after the check that refuses it.
[[noreturn]] void refuse(const std::string& why) { throw Error(kIllegalFunctionCall, "not a calibration: " + why); }

// 64-bit FNV-1a: small, stable across machines, and enough to tell
// calibrations apart; it guards against mix-ups, not against forgery.
std::string hash_hex(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char c : text) {
    // Without the cast a signed char from 0x80 up would be sign-extended and flip the upper bits
    // too, so the id of a non-ASCII pad name would depend on the platform.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  char hex[17];
  // Padded with zeros to 16 digits, which with the terminator fill the 17 bytes.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return hex;
}

std::string counts_json(const ElementCounts& element) {
  if (element.dead()) return "null";
  std::vector<std::string> values;
  // The id is recomputed from values that were read back, so a float has to give the same text
  // after a round trip through the file.
  for (const float c : element.counts) values.push_back(json_number(c));
  return json_array(values);
}

// Every field but the id, a line each and an element a line, in one fixed
// order and with its commas: the id's hash runs over exactly these bytes.
std::vector<std::string> body_lines(const Calibration& c) {
  std::vector<std::string> levels;
  for (const CalibrationLevel& level : c.levels) {
    levels.push_back(JsonObject().field("kpa", json_number(level.kpa)).field("frames", std::to_string(level.frames)).text());
  }
  // Order, spacing and commas are all part of the hash: altering any of them makes files written
  // before fail the id check.
  std::vector<std::string> lines = {
      "\"format\": " + json_string(kCalibrationFormat) + ",",
      "\"pad\": " + json_string(c.pad_name) + ",",
      "\"date\": " + json_string(c.date) + ",",
      "\"software_version\": " + json_string(c.software_version) + ",",
      "\"levels\": " + json_array(levels) + ",",
      "\"threshold_counts\": " + json_number(c.threshold_counts) + ",",
      "\"scale\": " + json_number(c.scale) + ",",
  };
  // Left out altogether when there is no weight, which is how weight_of recognises that case.
  if (c.weight) {
    lines.push_back("\"weight\": " + JsonObject()
                                         .field("newtons", json_number(c.weight->newtons))
                                         .field("measured_n", json_number(c.weight->measured_n))
                                         .field("frames", std::to_string(c.weight->frames))
                                         .text() + ",");
  }
  lines.push_back("\"counts\": [");
  for (std::size_t k = 0; k < c.elements.size(); ++k) {
    lines.push_back("  " + counts_json(c.elements[k]) + (k + 1 < c.elements.size() ? "," : ""));
  }
  lines.push_back("]");
  return lines;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::vector<std::string> file_lines(const Calibration& c) {
  std::vector<std::string> lines = body_lines(c);
  // Hashed before the brace and the id line go in, since the id cannot cover itself.
  const std::string id = hash_hex(joined(lines));
  lines.insert(lines.begin(), {"{", "\"id\": " + json_string(id) + ","});
  lines.push_back("}");
  return lines;
}

// What the reader takes from outside, each value checked as it is taken.
class Fields {
 public:
  // Keeps a reference only, so the JSON value has to outlive this object.
  explicit Fields(const JsonValue& doc) : doc_(doc) {
    if (!doc.is(JsonValue::Type::kObject)) refuse("the file holds no JSON object");
  }

  const JsonValue& get(std::string_view key, JsonValue::Type type) const {
    const JsonValue* value = doc_.find(key);
    if (value == nullptr) refuse("no \"" + std::string(key) + "\"");
    if (!value->is(type)) refuse("\"" + std::string(key) + "\" is of the wrong kind");
    return *value;
  }

  // The length is counted in bytes. Control characters are refused here as pad_name_problem
  // refuses them for a new calibration, but for every text field.
  std::string text(std::string_view key, std::size_t longest) const {
    const std::string& value = get(key, JsonValue::Type::kString).as_string();
    if (value.size() > longest) refuse("\"" + std::string(key) + "\" is too long");
    for (const char c : value) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) refuse("\"" + std::string(key) + "\" holds a control character");
    }
    return value;
  }

  double number(std::string_view key, double least, double most) const {
    return bounded(get(key, JsonValue::Type::kNumber), key, least, most);
  }

  // Both bounds are allowed values. The type is checked here as well because items of an array
  // come in directly, without passing through get().
  static double bounded(const JsonValue& value, std::string_view what, double least, double most) {
    if (!value.is(JsonValue::Type::kNumber)) refuse(std::string(what) + " is no number");
    const double number = value.as_number();
    if (number < least || number > most) refuse(std::string(what) + " lies outside its bounds");
    return number;
  }

  static int whole(const JsonValue& value, std::string_view what, double least, double most) {
    // The range comes first, so the cast to int below cannot overflow. 3.0 passes as 3, while 2.5
    // is refused.
    const double number = bounded(value, what, least, most);
    if (number != std::floor(number)) refuse(std::string(what) + " is no whole number");
    return static_cast<int>(number);
  }

 private:
  const JsonValue& doc_;
};

std::vector<CalibrationLevel> levels_of(const Fields& fields) {
  const std::vector<JsonValue>& items = fields.get("levels", JsonValue::Type::kArray).items();
  if (items.size() < 2 || items.size() > kMostLevels) refuse("a calibration has 2 to 16 levels");
  std::vector<CalibrationLevel> levels;
  for (const JsonValue& item : items) {
    const Fields level(item);
    CalibrationLevel read;
    read.kpa = static_cast<float>(level.number("kpa", 0.0, kMostKpa));
    read.frames = Fields::whole(level.get("frames", JsonValue::Type::kNumber), "a level's frames", 1, kMostFrames);
    // Compared as floats, after narrowing: 20 and 20.0000001 differ in the file but both become
    // 20.0F, and two equal levels would leave the map no slope between them. The bound above lets
    // 0 through, so it is refused here.
    if (!(read.kpa > 0.0F) || (!levels.empty() && !(read.kpa > levels.back().kpa))) {
      refuse("the levels' pressures must rise from above 0");
    }
    levels.push_back(read);
  }
  return levels;
}

std::optional<WeightCheck> weight_of(const JsonValue& doc) {
  const JsonValue* value = doc.find("weight");
  if (value == nullptr) return std::nullopt;
  // Only a missing key means no weight; a null is refused here as no object.
  const Fields weight(*value);
  WeightCheck check;
  check.newtons = static_cast<float>(weight.number("newtons", 0.0, kMostNewtons));
  check.measured_n = static_cast<float>(weight.number("measured_n", 0.0, 10 * kMostNewtons));
  check.frames = Fields::whole(weight.get("frames", JsonValue::Type::kNumber), "the weight's frames", 1, kMostFrames);
  return check;
}

// Runs after the levels are read, since each element's list has to be as long as c.levels. An
// element given as null keeps its empty counts, which is what marks it dead.
void read_counts(const Fields& fields, Calibration& c) {
  const std::vector<JsonValue>& items = fields.get("counts", JsonValue::Type::kArray).items();
  if (items.size() != c.elements.size()) refuse("\"counts\" needs one entry for each of the 160 elements");
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (items[k].is(JsonValue::Type::kNull)) continue;
    if (!items[k].is(JsonValue::Type::kArray) || items[k].items().size() != c.levels.size()) {
      // Elements are numbered from 1 in messages, so index 0 is reported as element 1.
      refuse("element " + std::to_string(k + 1) + " needs counts at each level, or null");
    }
    for (const JsonValue& counts : items[k].items()) {
      c.elements[k].counts.push_back(static_cast<float>(Fields::bounded(counts, "a count", 0.0, 255.0)));
    }
  }
}

}  // namespace

std::string calibration_id(const Calibration& calibration) { return hash_hex(joined(body_lines(calibration))); }

std::string calibration_json(const Calibration& calibration) { return joined(file_lines(calibration)); }

Calibration parse_calibration(std::string_view text) {
  JsonValue doc;
  try {
    // The size limit applies here too, for text that did not come through read_calibration.
    doc = parse_json(text, {.max_bytes = kLargestCalibrationFile});
  } catch (const JsonError& e) {
    refuse(std::string("no JSON at ") + e.what());
  }
  const Fields fields(doc);
  // Checked before the other fields, so a file of another format is refused for that and not for
  // some field it lacks.
  if (fields.text("format", kCalibrationFormat.size()) != kCalibrationFormat) refuse("its format is not " + std::string(kCalibrationFormat));
  Calibration c;
  c.pad_name = fields.text("pad", kLongestPadName);
  c.date = fields.text("date", 64);
  if (!parse_timestamp(c.date)) refuse("\"date\" is no time of the form 2026-12-22T14:03:07.123+01:00");
  c.software_version = fields.text("software_version", kLongestVersion);
  c.levels = levels_of(fields);
  c.threshold_counts = static_cast<float>(fields.number("threshold_counts", 0.0, 255.0));
  c.scale = static_cast<float>(fields.number("scale", kLeastScale, kMostScale));
  c.weight = weight_of(doc);
  read_counts(fields, c);
  // Hashes the values as read, not the text itself: other spacing or another order of keys still
  // passes, while a changed count, level or pad name does not. It has to stay last, when every
  // hashed field is filled in.
  if (fields.text("id", 16) != calibration_id(c)) refuse("its id does not match its content (was it changed by hand?)");
  return c;
}

void write_calibration(FileSystem& files, const std::string& path, const Calibration& calibration) {
  try {
    const std::unique_ptr<OutputFile> file = files.create_replacing(path);
    for (const std::string& line : file_lines(calibration)) file->write_line(line);
    // Reached only when every line was written; an error before it leaves the new content
    // uncommitted.
    file->commit();
  } catch (const Error& e) {
    throw Error(e.code(), naming(path, e.what()));
  }
}

Calibration read_calibration(FileSystem& files, const std::string& path) {
  try {
    const std::unique_ptr<InputFile> file = files.open_for_reading(path);
    std::string text, piece;
    while (!file->at_end()) {
      // Asks for at most one byte more than still fits, enough to notice a file that is too large
      // without holding much of it. The check at the end of each round keeps the subtraction from
      // wrapping below zero.
      const bool line_ended = file->read_piece(piece, kLargestCalibrationFile - text.size() + 1);
      text += piece;
      if (line_ended) text += '\n';
      if (text.size() > kLargestCalibrationFile) refuse("larger than " + std::to_string(kLargestCalibrationFile) + " bytes");
    }
    // Parsed inside the try, so that a refusal of the content names the file as well.
    return parse_calibration(text);
  } catch (const Error& e) {
    throw Error(e.code(), naming(path, e.what()));
  }
}

// An empty path means that no calibration was chosen and is no error. With a path given, whatever
// goes wrong in reading it still raises, so a chosen calibration is not silently dropped.
std::optional<Calibration> read_chosen_calibration(FileSystem& files, const std::string& path) {
  if (path.empty()) return std::nullopt;
  return read_calibration(files, path);
}

}  // namespace pelm
