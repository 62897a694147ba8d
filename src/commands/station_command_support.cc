/*
 * Shared steps of the station commands: running a command body under one set of error rules,
 * getting a frame from a file or the sensor, and putting decisions and inspections into words or
 * JSON. A frame file passes through raw_frame_of, which checks each value before it becomes a
 * byte, while a scan already arrives as bytes. Helpers that refuse input throw, and guarded turns
 * the exceptions it knows into a message and an exit status. Nothing here keeps state between
 * calls.
 */
#include "commands/station_command_support.h"

#include <cmath>
#include <cstdio>

#include "calibration/calibration_text.h"
#include "common/error.h"
#include "common/outside_text.h"
#include "commands/frame_commands.h"
#include "json/json_text.h"
#include "station/figure_text.h"
#include "storage/frame_file.h"
#include "storage/recording.h"

namespace pelm {

// The type of the exception picks the status: a UsageProblem or ReferenceError gives kUsageError,
// an Error or RecordingError gives kStatusFailed. When nothing is thrown, the result of `run` is
// handed on unchanged, so an inspection's own status gets through. An exception that matches none
// of these handlers goes on to the caller.
int guarded(std::string_view command, const CommandText& text, const std::function<int()>& run) {
  const auto say = [&](const std::string& what) {
    // The message may quote a file name or text read from a file, so it is escaped before it
    // reaches the terminal.
    text.err("pelm " + std::string(command) + ": " + printable(what) + "\n");
  };
  try {
    return run();
  } catch (const UsageProblem& e) {
    say(e.what());
    return kUsageError;
  } catch (const station::ReferenceError& e) {
    say(e.what());
    return kUsageError;
  } catch (const Error& e) {
    say(e.message());
    return kStatusFailed;
  } catch (const RecordingError& e) {
    say(e.what());
    return kStatusFailed;
  }
}

std::string printable(std::string_view text) { return escape_controls(text); }

RawFrame raw_frame_of(const Frame& frame, const std::string& source) {
  RawFrame raw{};
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) {
      const float value = frame.at(row, col);
      // The range test is negated so that NaN is refused too: comparisons with NaN are false. It
      // also comes before the cast below, because converting a float outside the range of uint8_t
      // is undefined. 12 passes; 1.5, -1 and 256 throw, with the row and column counted from 1 in
      // the message.
      if (!(value >= 0.0F && value <= 255.0F) || value != std::floor(value)) {
        throw Error(kIllegalFunctionCall, ErrorDetail{"cannot inspect", source, ErrorDetail::Subject::kFile,
                                                      "row " + std::to_string(row) + ", column " + std::to_string(col) +
                                                          " holds a value no sensor sends (whole numbers 0 to 255)",
                                                      {}});
      }
      // Frame counts rows and columns from 1, the raw bytes run row by row from 0: with ten
      // columns, row 2, column 3 lands at index 12.
      raw[static_cast<std::size_t>((row - 1) * Frame::kDataCols + col - 1)] = static_cast<std::uint8_t>(value);
    }
  }
  return raw;
}

RawFrame frame_from(const std::string& file, StationServices& services) {
  if (file.empty()) return services.scan();
  // The file name goes along as the source, so a refused value is reported against the file it
  // came from.
  return raw_frame_of(read_frame_file(services.files, file), file);
}

station::Reference stored_reference(const std::string& key_text, StationServices& services) {
  return station::stored_reference(services.history, key_text);
}

// The reasons are indented by two spaces under the headline. The four figure lines follow whatever
// the decision was, so a pass shows how near it came to its limits.
std::vector<std::string> outcome_lines(const std::string& headline, const station::Decision& decision,
                                       const station::Reference& reference) {
  using station::fixed_text;
  using station::short_text;
  std::vector<std::string> lines{headline};
  for (const std::string& reason : decision.reasons) lines.push_back("  " + reason);
  const station::Limits& limits = reference.limits;
  const station::Figures& f = decision.figures;
  lines.push_back("contact area " + fixed_text(f.contact_area, 3) + " sq in (reference " +
                  fixed_text(reference.area.mean, 3) + ", tolerance " + short_text(limits.area_tolerance_percent, 2) +
                  " %)");
  lines.push_back("elements outside " + short_text(limits.spreads, 2) + " spreads " +
                  std::to_string(decision.outside_count) + " (at most " + std::to_string(limits.max_outside) + ")");
  lines.push_back("edge angle " + fixed_text(f.angle_degrees, 1) + "\u00b0 (reference " +
                  fixed_text(reference.angle.mean, 1) + "\u00b0, limit \u00b1" + short_text(limits.angle_limit_degrees, 3) +
                  "\u00b0)");
  lines.push_back("centre offset " + fixed_text(f.offset_inches, 3) + " in (reference " +
                  fixed_text(reference.offset.mean, 3) + " in, limit \u00b1" +
                  short_text(limits.offset_limit_inches, 3) + " in)");
  return lines;
}

std::string inspection_json(const station::Inspection& i) {
  std::vector<std::string> reasons, rows;
  for (const std::string& reason : i.reasons) reasons.push_back(json_string(reason));
  // Indices start at 0 here, unlike in raw_frame_of, because i.frame is the flat run of bytes.
  // Each row becomes an array of its own, and to_string writes a byte as a number, not as a
  // character.
  for (int row = 0; row < Frame::kDataRows; ++row) {
    std::vector<std::string> values;
    for (int col = 0; col < Frame::kDataCols; ++col) {
      values.push_back(std::to_string(i.frame[static_cast<std::size_t>(row * Frame::kDataCols + col)]));
    }
    rows.push_back(json_array(values));
  }
  JsonObject object;
  object.field("id", std::to_string(i.id))
      .field("uid", json_string(i.uid))
      .field("time", json_string(timestamp_text(i.time)))
      .field("station", json_string(i.station))
      .field("part_id", json_string(i.part_id))
      .field("reference", json_string(i.reference.name))
      .field("reference_version", std::to_string(i.reference.version))
      .field("software_version", json_string(i.software_version))
      .field("verdict", json_string(station::verdict_word(i.verdict)))
      .field("reasons", json_array(reasons))
      .field("contact_area", json_number(i.figures.contact_area))
      .field("angle_degrees", json_number(i.figures.angle_degrees))
      .field("offset_inches", json_number(i.figures.offset_inches))
      .field("outside_elements", i.outside_elements ? std::to_string(*i.outside_elements) : "null")
      .field("frame", json_array(rows));
  // Without force figures these keys are left out altogether. With them, centre_of_force_element
  // is still null unless both the row and the column are known.
  if (i.force) {
    const station::PartForce& f = *i.force;
    object.field("calibration", json_string(f.calibration))
        .field("total_force_n", json_number(f.total_force_n))
        .field("peak_kpa", json_number(f.peak_kpa))
        .field("centre_of_force_element",
               f.centre_row && f.centre_col ? json_array({json_number(*f.centre_row), json_number(*f.centre_col)}) : "null");
  }
  return object.text();
}

std::string force_line(const station::PartForce& force) {
  std::string line = "force " + plain_number(force.total_force_n) + " N, peak pressure " + plain_number(force.peak_kpa) +
                     " kPa, ";
  // Both coordinates are needed before a centre is told. The other branch is made a std::string so
  // that the two sides of the conditional have one type.
  line += force.centre_row && force.centre_col
              ? "centre of force at row " + plain_number(*force.centre_row) + ", column " + plain_number(*force.centre_col)
              : std::string("no force to centre");
  return line + " (calibration " + force.calibration + ")";
}

void check_label(const std::string& label, const char* what) {
  constexpr std::size_t kLongest = 64;
  // The length is counted in bytes. A byte above 127 fails the range test whether char is signed
  // (negative, so below the blank) or unsigned (beyond '~'), so accented letters are refused along
  // with blanks and control characters.
  bool fine = !label.empty() && label.size() <= kLongest;
  for (const char c : label) fine = fine && c > ' ' && c <= '~';
  if (!fine) throw UsageProblem(std::string(what) + " must be 1 to 64 printable characters without spaces");
}

std::string station_name(const std::string& given, const std::string& host) {
  if (!given.empty()) return given;
  return host.empty() ? std::string("station") : host;
}

}  // namespace pelm
