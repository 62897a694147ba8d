#include "commands/frame_commands.h"

#include <iterator>
#include <memory>
#include <optional>
#include <utility>

#include "calibration/calibration_file.h"
#include "calibration/figures_json.h"
#include "common/error.h"
#include "common/frame.h"
#include "common/number_parse.h"
#include "control/error_trap.h"
#include "commands/session.h"
#include "commands/source_options.h"
#include "config/config_file.h"
#include "json/json_text.h"
#include "control/output_target.h"
#include "inspect/compare.h"
#include "inspect/edge.h"
#include "screen/console.h"
#include "services/file_system.h"
#include "screen/graphics.h"
#include "screen/offscreen_device.h"
#include "screen/screen.h"
#include "sensor/acquisition.h"
#include "sensor/sensor_link.h"
#include "storage/frame_file.h"
#include "view/relief.h"

namespace pelm {
namespace {

// A text line of a screen as a script reads it: without the blanks after it.
std::string without_trailing_blanks(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}


// The frame of a start-up scan, with its failure raised as the trap
// reported it and the device named.
Frame scanned_frame(Session& session) {
  Frame frame;
  if (startup_scan(session.sensor, session.trap, &frame)) return frame;
  const std::optional<Error>& failure = session.trap.last_report();
  if (!failure) throw Error(kDeviceIoError, naming(session.sensor.device(), "the scan did not complete"));
  if (!failure->detail().subject.empty()) throw *failure;  // it names its device, and says what to do
  Error named(failure->code(), naming(session.sensor.device(), failure->what()), failure->step());
  named.add_advice(failure->detail().advice);
  throw named;
}

// The frame of the file named at `index`, or a scan where it was left out.
Frame frame_at(const CommandRequest& request, std::size_t index, Session& session) {
  if (index < request.files.size()) return read_frame_file(session.files, request.files[index]);
  return scanned_frame(session);
}

// A document of lines, written with the file system's CR LF line ends; to
// standard output the same bytes. A file is replaced only once it is
// complete.
void deliver(const std::vector<std::string>& lines, const std::string& output, Session& session) {
  const OutputTarget target = output_target(output);
  if (target == OutputTarget::kStandardOutput) {
    for (const std::string& line : lines) session.out += line + std::string(kFrameLineEnd);
  }
  if (target != OutputTarget::kFile) return;
  try {
    const std::unique_ptr<OutputFile> file = session.files.create_replacing(output);
    for (const std::string& line : lines) file->write_line(line);
    file->commit();
  } catch (const Error& e) {
    throw Error(e.code(), naming(output, e.what()));
  }
}

std::vector<std::string> frame_file_lines(const Frame& frame) {
  std::vector<std::string> lines;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    for (int col = 1; col <= Frame::kDataCols; ++col) lines.push_back(frame_file_line(frame.at(row, col)));
  }
  return lines;
}

std::vector<std::string> row_values(const Frame& frame, int row) {
  std::vector<std::string> values;
  for (int col = 1; col <= Frame::kDataCols; ++col) values.push_back(json_number(frame.at(row, col)));
  return values;
}

std::vector<std::string> csv_lines(const Frame& frame) {
  std::vector<std::string> lines;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    std::string line;
    for (const std::string& value : row_values(frame, row)) line += (line.empty() ? "" : ",") + value;
    lines.push_back(line);
  }
  return lines;
}

std::string json_frame(const Frame& frame, const std::optional<Calibration>& calibration) {
  std::vector<std::string> rows;
  for (int row = 1; row <= Frame::kDataRows; ++row) rows.push_back(json_array(row_values(frame, row)));
  JsonObject object;
  object.field("frame", json_array(rows));
  if (!calibration) return object.text();
  RawFrame raw{};
  for (std::size_t k = 0; k < raw.size(); ++k) {
    raw[k] = static_cast<std::uint8_t>(frame.at(static_cast<int>(k) / Frame::kDataCols + 1, static_cast<int>(k) % Frame::kDataCols + 1));
  }
  const PressureFrame pressure = PressureMap(*calibration).apply(raw);
  object.field("calibration", json_string(calibration_id(*calibration)));
  add_force_fields(object, pressure, force_figures(pressure));
  return object.text();
}

int scan(const CommandRequest& request, Session& session) {
  // A calibration that cannot be read stops the scan before it starts.
  const std::optional<Calibration> calibration = read_chosen_calibration(session.files, request.calibration);
  const Frame frame = scanned_frame(session);
  if (request.csv) {
    deliver(csv_lines(frame), request.output, session);
  } else if (request.json) {
    deliver({json_frame(frame, calibration)}, request.output, session);
  } else {
    deliver(frame_file_lines(frame), request.output, session);
  }
  return kStatusDone;
}

int compare_parts(const CommandRequest& request, Session& session) {
  const Frame good = frame_at(request, 0, session);
  const Frame checked = frame_at(request, 1, session);
  const float tolerance = request.tolerance_percent / 100.0F;  // as the menu's 2400 divides it
  const ContactAreas areas = contact_areas(good, checked);
  const bool within = within_tolerance(areas, tolerance);
  if (request.json) {
    session.out = JsonObject()
                     .field("good_area", json_number(areas.good))
                     .field("new_area", json_number(areas.checked))
                     .field("tolerance", json_number(tolerance))
                     .field("within", json_bool(within))
                     .text() +
                 "\n";
  } else {
    for (const std::string& line : comparison_lines(areas, tolerance)) session.out += without_trailing_blanks(line) + "\n";
  }
  return within ? kStatusDone : kStatusNotWithin;
}

int measure(const CommandRequest& request, Session& session) {
  const EdgeRows edge = edge_rows(frame_at(request, 0, session));
  if (request.json) {
    const std::vector<std::string> rows = {json_number(edge.left), json_number(edge.right),
                                           json_number(edge.mid_left), json_number(edge.mid_right)};
    session.out = JsonObject()
                     .field("edge_rows", json_array(rows))
                     .field("angle_degrees", json_number(rotation_degrees(edge)))
                     .field("offset_inches", json_number(centre_offset_inches(edge)))
                     .text() +
                 "\n";
    return kStatusDone;
  }
  for (const std::string& line : edge_lines(edge)) session.out += without_trailing_blanks(line) + "\n";
  return kStatusDone;
}

// A picture to its output. Even one that goes nowhere is drawn, so that
// what would fail the picture (the fonts) fails it there too.
void deliver_picture(const Screen& screen, const std::string& output, Session& session) {
  switch (output_target(output)) {
    case OutputTarget::kStandardOutput:
      session.out = session.picture_bytes(screen);
      break;
    case OutputTarget::kDiscard:
      session.picture_bytes(screen);
      break;
    case OutputTarget::kFile:
      session.pictures(screen, output);  // its errors name the file or the fonts
      break;
  }
}

int relief(const CommandRequest& request, Session& session) {
  const Frame frame = read_frame_file(session.files, request.files.at(0));
  Screen screen;
  Graphics graphics(screen);
  draw_relief(graphics, frame);
  deliver_picture(screen, request.output, session);
  return kStatusDone;
}

int map(const CommandRequest& request, Session& session) {
  const Frame frame = read_frame_file(session.files, request.files.at(0));
  Screen screen;
  OffscreenDevice nobody;
  Console console(screen, nobody);
  draw_map(console, frame);
  deliver_picture(screen, request.output, session);
  return kStatusDone;
}

// Under a header, one port a line and a last field that marks the port a
// run opens without --port: the configured one.
int ports(const CommandRequest& request, Session& session) {
  const std::vector<SerialPortInfo> found = session.ports();
  const std::string& configured = request.options.port;
  session.out = std::string(kPortFieldNames) + "  CONFIGURED\n";
  bool marked = false;
  for (const SerialPortInfo& port : found) {
    const bool is_configured = port.device == configured || (!port.by_id.empty() && port.by_id == configured);
    marked = marked || is_configured;
    session.out += format_port_line(port) + (is_configured ? "  yes" : "  -") + "\n";
  }
  if (found.empty()) {
    session.err = "pelm: no serial ports found\n";
  } else if (!marked) {
    session.err = "pelm: the configured port " + shown_plainly(configured) + " is not one of them\n";
  }
  return kStatusDone;
}

// What a frame command's line may hold, its help and the function that
// runs it; one row of the command table is made of each.
struct FrameEntry {
  std::string_view name = {};
  std::string_view arguments = {};
  std::string_view summary = {};
  std::string_view details = {};
  std::string_view exit_statuses = kCommonExitStatuses;
  std::size_t min_files = 0, max_files = 0;
  std::string_view file_names = {};  // what the files are, for the help
  bool source = false;          // --port DEVICE or --simulate, --timeout, --log
  bool output = false;          // -o FILE
  bool output_needed = false;
  bool csv = false;
  bool json = false;
  bool tolerance = false;  // --tolerance PERCENT, then needed
  bool calibration = false;  // --calibration FILE, with --json
  // Whether the command takes a frame from the sensor, for the files left out.
  bool (*scans)(const CommandRequest&) = nullptr;
  int (*run)(const CommandRequest&, Session&) = nullptr;
};

const FrameEntry kFrameEntries[] = {
    {.name = "scan",
     .arguments = "[SOURCE] [-o FILE] [--csv | --json [--calibration FILE]]",
     .summary = "take one frame from the sensor and write it",
     .details = "Takes one frame as the program does when it starts: opens the port, sends\n"
                "the scan request and reads the 160 bytes of the reply. Writes it in the\n"
                "format of PELM.DAT (160 lines, one value a line), with --csv as 16 lines of\n"
                "10 comma-separated raw values, or with --json as {\"frame\": [16 arrays of\n"
                "10]}. Lines end in CR LF, as in PELM.DAT. FILE is replaced only once the\n"
                "frame is complete; without -o, or with -o -, the frame goes to standard\n"
                "output. With --calibration F and --json the object also holds the force\n"
                "figures under F: \"calibration\" (its id), \"pressure_kpa\" (160 values in\n"
                "the sensor's order, null for a dead element), \"total_force_n\", \"peak_kpa\",\n"
                "\"peak_element\", \"centre_of_force_in\" and \"centre_of_force_mm\" (down and\n"
                "across from the first element), \"centre_of_force_element\",\n"
                "\"contact_area_mm2\" and \"contact_area_sq_in\".",
     .source = true,
     .output = true,
     .csv = true,
     .json = true,
     .calibration = true,
     .scans = [](const CommandRequest&) { return true; },
     .run = scan},
    {.name = "compare",
     .arguments = "GOOD [NEW] --tolerance PERCENT [SOURCE] [--json]",
     .summary = "check a part against a good one by contact area",
     .details = "Compares the contact area of the part in the frame file NEW (without it, of\n"
                "a part scanned now) with that of the good part in GOOD, as menu entry 3\n"
                "does, and prints the four lines the screen shows. With --json:\n"
                "{\"good_area\", \"new_area\", \"tolerance\" (a fraction), \"within\"}.",
     .exit_statuses = "Exit status: 0 within tolerance, 1 not within, 2 bad usage, 3 a device or\n"
                      "file error (one line on standard error names it).",
     .min_files = 1,
     .max_files = 2,
     .file_names = "GOOD, the frame file of the good part; NEW, that of the part to check",
     .source = true,
     .json = true,
     .tolerance = true,
     .scans = [](const CommandRequest& r) { return r.files.size() < 2; },
     .run = compare_parts},
    {.name = "edge",
     .arguments = "[FILE] [SOURCE] [--json]",
     .summary = "measure the angle and offset of a part's edge",
     .details = "Measures the edge of the part in the frame file FILE (without it, of a part\n"
                "scanned now) as menu entry 4 does: the angle of rotation in degrees and the\n"
                "offset from the centre row in inches. With --json: {\"edge_rows\": [the last\n"
                "row above 4 in columns 1, 10, 5 and 6], \"angle_degrees\", \"offset_inches\"}.",
     .max_files = 1,
     .file_names = "FILE, a frame file",
     .source = true,
     .json = true,
     .scans = [](const CommandRequest& r) { return r.files.empty(); },
     .run = measure},
    {.name = "relief",
     .arguments = "FILE -o OUT.png",
     .summary = "draw the relief of a frame file as a picture",
     .details = "Draws the frame of FILE as the wireframe relief of menu entry 2, on the\n"
                "graphics page, into the PNG picture OUT.png (640 x 400); with -o -, to\n"
                "standard output.",
     .min_files = 1,
     .max_files = 1,
     .file_names = "FILE, a frame file",
     .output = true,
     .output_needed = true,
     .run = relief},
    {.name = "map",
     .arguments = "FILE -o OUT.png",
     .summary = "draw the colour map of a frame file as a picture",
     .details = "Draws the frame of FILE as the acquisition screen shows it (box, map and\n"
                "legend), on the text page, into the PNG picture OUT.png (640 x 400); with\n"
                "-o -, to standard output.",
     .min_files = 1,
     .max_files = 1,
     .file_names = "FILE, a frame file",
     .output = true,
     .output_needed = true,
     .run = map},
    {.name = "ports",
     .summary = "list the serial ports of this computer",
     .details = "Lists the serial ports under a header line, one a line: the device, its\n"
                "/dev/serial/by-id link, the driver, vendor:product, manufacturer, product\n"
                "and serial number, and yes for the configured port (the one opened without\n"
                "--port), two spaces between fields and - for one not known. With none, or\n"
                "without the configured port among them, a note on standard error.",
     .run = ports},
};

float tolerance_of(const OptionBinder& options, const std::string& text) {
  if (!options.given("--tolerance")) throw UsageError("compare needs --tolerance PERCENT, as in --tolerance 5");
  const std::optional<float> percent = parse_number_entry(text);
  // A negative band holds no part, not even the good one itself.
  if (!percent || *percent < 0.0F) {
    throw UsageError("--tolerance needs a number in percent, 0 or more, not '" + text + "'");
  }
  return *percent;
}

std::string unexpected(const std::string& word) {
  return word.starts_with("-") ? "unknown option '" + word + "'" : "unexpected argument '" + word + "'";
}

class FrameCommand final : public Command {
 public:
  explicit FrameCommand(const FrameEntry& entry) : entry_(entry) { request_.name = std::string(entry.name); }

  void bind(OptionBinder& options) override {
    if (entry_.max_files > 0) options.arguments("FILE", request_.files, std::string(entry_.file_names));
    if (entry_.source) bind_source(options, source_);
    if (entry_.output) {
      options.value("-o,--output", request_.output, "FILE",
                    entry_.output_needed ? "the picture file to write (-: standard output)"
                                         : "the file to write (default, or -: standard output)",
                    "a file name");
    }
    if (entry_.tolerance) {
      options.value("--tolerance", tolerance_, "PERCENT", "how far the new area may lie from the good one",
                    "a number in percent, as in --tolerance 5");
    }
    if (entry_.csv) options.flag("--csv", request_.csv, "16 lines of 10 comma-separated values");
    if (entry_.json) options.flag("--json", request_.json, "one JSON object");
    if (entry_.calibration) {
      options.value("--calibration", request_.calibration, "FILE", "with --json, the force figures under this calibration",
                    "a calibration file");
    }
  }

  void check(const OptionBinder& options) override {
    const std::vector<std::string>& files = request_.files;
    if (files.size() > entry_.max_files) throw UsageError(unexpected(files[entry_.max_files]));
    if (files.size() < entry_.min_files) {
      throw UsageError(std::string(entry_.name) + " needs " + std::string(entry_.file_names));
    }
    if (entry_.output_needed && !options.given("-o")) {
      throw UsageError(std::string(entry_.name) + " needs -o and the file to write");
    }
    if (request_.csv && request_.json) throw UsageError("--csv and --json do not go together");
    if (entry_.calibration && options.given("--calibration") && !request_.json) {
      throw UsageError("--calibration gives its figures with --json");
    }
    // pelm.conf's calibration where none is given: its figures come with --json.
    if (entry_.calibration && request_.json) request_.calibration = chosen_calibration(options, request_.calibration);
    if (entry_.tolerance) request_.tolerance_percent = tolerance_of(options, tolerance_);
    // The port is the configured one for `ports`, which marks it.
    request_.options = entry_.source ? source_options(options, source_) : options.defaults();
  }

  CommandNeeds needs() const override {
    return {.sensor = entry_.scans != nullptr && entry_.scans(request_), .terminal = false, .source = request_.options};
  }

  int run(Session& session) override { return entry_.run(request_, session); }

  const CommandRequest& request() const { return request_; }

 private:
  const FrameEntry& entry_;
  CommandRequest request_;
  SourceWords source_;
  std::string tolerance_;
};

template <std::size_t I>
std::unique_ptr<Command> make_frame_command() {
  return std::make_unique<FrameCommand>(kFrameEntries[I]);
}

template <std::size_t... I>
std::vector<CommandRow> rows_of(std::index_sequence<I...>) {
  return {CommandRow{.name = kFrameEntries[I].name,
                     .arguments = kFrameEntries[I].arguments,
                     .summary = kFrameEntries[I].summary,
                     .details = kFrameEntries[I].details,
                     .exit_statuses = kFrameEntries[I].exit_statuses,
                     .takes_source = kFrameEntries[I].source,
                     .make = make_frame_command<I>}...};
}

}  // namespace

std::vector<CommandRow> frame_command_rows() {
  return rows_of(std::make_index_sequence<std::size(kFrameEntries)>());
}

const CommandRequest* frame_request(const Command& command) {
  const auto* frame = dynamic_cast<const FrameCommand*>(&command);
  return frame != nullptr ? &frame->request() : nullptr;
}

}  // namespace pelm
