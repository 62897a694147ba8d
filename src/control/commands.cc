/*
 * Carries out the commands that run without the interactive screen. One table ties each name to
 * its help texts, the options it takes and the function that does the work; the command line
 * parser builds its options from the same table. run_command finds the entry and calls its
 * function, which gets a frame from a file or a scan, works on it, and puts text into
 * CommandOutput or writes a file or picture through CommandMachine. Errors rise as exceptions to
 * run_command, which drops the text gathered so far and returns one line with the reason.
 */
#include "control/commands.h"

#include <memory>
#include <optional>

#include "common/error.h"
#include "common/frame.h"
#include "common/outside_text.h"
#include "control/command_steps.h"
#include "control/json.h"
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
  // In a line of blanks nothing is found, and npos + 1 wraps round to 0, so the whole line is
  // erased as it should be.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

bool to_standard_output(const std::string& output) { return output.empty() || output == "-"; }

// The frame of a start-up scan, with its failure raised as the trap
// reported it and the device named.
Frame scanned_frame(CommandMachine& machine) {
  Frame frame;
  if (startup_scan(machine.sensor, machine.steps, &frame)) return frame;
  const std::optional<Error>& failure = machine.steps.failure();
  // A scan can end without success and without a reported step; then there is no error to pass on,
  // and a general one is raised.
  if (!failure) throw Error(kDeviceIoError, naming(machine.sensor.device(), "the scan did not complete"));
  // Code and step stay as they were reported; only the device's name is added to the text.
  throw Error(failure->code(), naming(machine.sensor.device(), failure->what()), failure->step());
}

// The frame of the file named at `index`, or a scan where it was left out.
Frame frame_at(const CommandRequest& request, std::size_t index, CommandMachine& machine) {
  // For compare, index 0 is there because the parser asks for at least one file, so only index 1,
  // the part to check, can lead to a scan.
  if (index < request.files.size()) return read_frame_file(machine.files, request.files[index]);
  return scanned_frame(machine);
}

// A document of lines, written with the file system's CR LF line ends; to
// standard output the same bytes. A file is replaced only once it is
// complete.
void deliver(const std::vector<std::string>& lines, const std::string& output, CommandMachine& machine,
             CommandOutput& result) {
  if (to_standard_output(output)) {
    // Gathered and not printed at once, so that nothing goes out if the command still fails.
    for (const std::string& line : lines) result.out += line + std::string(kFrameLineEnd);
    return;
  }
  try {
    const std::unique_ptr<OutputFile> file = machine.files.create_replacing(output);
    for (const std::string& line : lines) file->write_line(line);
    // Must come last: if a write throws before it, the new content is never put in place of the
    // old file.
    file->commit();
  } catch (const Error& e) {
    // The file's name is put in front, so that the one line the user sees says which file it was.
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

// CSV and JSON both take their numbers from here, so a value is written alike in the two.
std::vector<std::string> row_values(const Frame& frame, int row) {
  std::vector<std::string> values;
  for (int col = 1; col <= Frame::kDataCols; ++col) values.push_back(json_number(frame.at(row, col)));
  return values;
}

std::vector<std::string> csv_lines(const Frame& frame) {
  std::vector<std::string> lines;
  for (int row = 1; row <= Frame::kDataRows; ++row) {
    std::string line;
    // The first value is known by the line still being empty, and gets no comma before it.
    for (const std::string& value : row_values(frame, row)) line += (line.empty() ? "" : ",") + value;
    lines.push_back(line);
  }
  return lines;
}

std::string json_frame(const Frame& frame) {
  std::vector<std::string> rows;
  for (int row = 1; row <= Frame::kDataRows; ++row) rows.push_back(json_array(row_values(frame, row)));
  return JsonObject().field("frame", json_array(rows)).text();
}

// The frame is complete before deliver opens the output, so a failed scan leaves an existing file
// alone. The parser refuses --csv together with --json, so their order here does not matter.
void scan(const CommandRequest& request, CommandMachine& machine, CommandOutput& result) {
  const Frame frame = scanned_frame(machine);
  if (request.csv) {
    deliver(csv_lines(frame), request.output, machine, result);
  } else if (request.json) {
    deliver({json_frame(frame)}, request.output, machine, result);
  } else {
    deliver(frame_file_lines(frame), request.output, machine, result);
  }
}

void compare_parts(const CommandRequest& request, CommandMachine& machine, CommandOutput& result) {
  // The good part is read first, so a mistake in its file name is told before the sensor is used.
  const Frame good = frame_at(request, 0, machine);
  const Frame checked = frame_at(request, 1, machine);
  // From here on the tolerance is a fraction: 5 percent becomes 0.05, which is also the number the
  // JSON shows.
  const float tolerance = request.tolerance_percent / 100.0F;  // as the menu's 2400 divides it
  const ContactAreas areas = contact_areas(good, checked);
  const bool within = within_tolerance(areas, tolerance);
  if (request.json) {
    result.out = JsonObject()
                     .field("good_area", json_number(areas.good))
                     .field("new_area", json_number(areas.checked))
                     .field("tolerance", json_number(tolerance))
                     .field("within", json_bool(within))
                     .text() +
                 "\n";
  } else {
    for (const std::string& line : comparison_lines(areas, tolerance)) result.out += without_trailing_blanks(line) + "\n";
  }
  // Not within tolerance is a result and no failure: the text is printed as usual, and only the
  // exit status, 1 instead of 0, tells a script.
  result.status = within ? kStatusDone : kStatusNotWithin;
}

void measure(const CommandRequest& request, CommandMachine& machine, CommandOutput& result) {
  const EdgeRows edge = edge_rows(frame_at(request, 0, machine));
  if (request.json) {
    // The order is that of the help text, columns 1, 10, 5 and 6, and not from left to right.
    // Scripts read the array by position, so it must stay.
    const std::vector<std::string> rows = {json_number(edge.left), json_number(edge.right),
                                           json_number(edge.mid_left), json_number(edge.mid_right)};
    result.out = JsonObject()
                     .field("edge_rows", json_array(rows))
                     .field("angle_degrees", json_number(rotation_degrees(edge)))
                     .field("offset_inches", json_number(centre_offset_inches(edge)))
                     .text() +
                 "\n";
    return;
  }
  for (const std::string& line : edge_lines(edge)) result.out += without_trailing_blanks(line) + "\n";
}

void relief(const CommandRequest& request, CommandMachine& machine, CommandOutput&) {
  // The parser makes sure of one file. A request built elsewhere has to do so too, since at()
  // throws a standard exception that run_command does not catch.
  const Frame frame = read_frame_file(machine.files, request.files.at(0));
  // The screen exists only in memory: it is drawn on and then handed over whole to be written as a
  // picture.
  Screen screen;
  Graphics graphics(screen);
  draw_relief(graphics, frame);
  machine.pictures(screen, request.output);  // its errors name the file or the fonts
}

void map(const CommandRequest& request, CommandMachine& machine, CommandOutput&) {
  const Frame frame = read_frame_file(machine.files, request.files.at(0));
  Screen screen;
  OffscreenDevice nobody;
  // The console is made with a device as well, but the picture is taken from the screen alone.
  Console console(screen, nobody);
  draw_map(console, frame);
  machine.pictures(screen, request.output);  // its errors name the file or the fonts
}

void ports(const CommandRequest&, CommandMachine& machine, CommandOutput& result) {
  const std::vector<SerialPortInfo> found = machine.ports();
  for (const SerialPortInfo& port : found) result.out += format_port_line(port) + "\n";
  // Finding no port is not a failure: the note goes to standard error, so that a script reading
  // standard output gets an empty list, and the status is left as it was.
  if (found.empty()) result.err = "pelm: no serial ports found\n";
}

// The fields must follow the order in which CommandEntry declares them, as C++ demands of named
// initialisers. A field left out keeps its default, and the parser offers no option whose mark is
// not set. The argument texts are written by hand, so a changed mark needs a changed text.
// Pointers to the entries are handed out, so the table must not change while the program runs.
const std::vector<CommandEntry> kCommands = {
    {.name = "scan",
     .arguments = "[SOURCE] [-o FILE] [--csv | --json]",
     .summary = "take one frame from the sensor and write it",
     .details = "Takes one frame as the program does when it starts: opens the port, sends\n"
                "the scan request and reads the 160 bytes of the reply. Writes it in the\n"
                "format of PELM.DAT (160 lines, one value a line), with --csv as 16 lines of\n"
                "10 comma-separated raw values, or with --json as {\"frame\": [16 arrays of\n"
                "10]}. Lines end in CR LF, as in PELM.DAT. FILE is replaced only once the\n"
                "frame is complete; without -o, or with -o -, the frame goes to standard\n"
                "output.",
     .source = true,
     .output = true,
     .csv = true,
     .json = true,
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
                "graphics page, into the PNG picture OUT.png (640 x 400).",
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
                "legend), on the text page, into the PNG picture OUT.png (640 x 400).",
     .min_files = 1,
     .max_files = 1,
     .file_names = "FILE, a frame file",
     .output = true,
     .output_needed = true,
     .run = map},
    {.name = "ports",
     .summary = "list the serial ports of this computer",
     .details = "Lists the serial ports, one a line: the device, its /dev/serial/by-id link,\n"
                "the driver, vendor:product, manufacturer, product and serial number, two\n"
                "spaces between fields and - for one not known. With none, a note on\n"
                "standard error.",
     .run = ports},
};

}  // namespace

const std::vector<CommandEntry>& command_table() { return kCommands; }

// The name must match exactly. The result points into the table, or is null for an unknown name;
// live and record have entries of their own elsewhere and are not found here.
const CommandEntry* find_command(std::string_view name) {
  for (const CommandEntry& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// Depends on the files given as well as on the command: compare with GOOD alone needs a scan, with
// GOOD and NEW it does not. An entry without a scans function, such as relief, and an unknown name
// give false.
bool needs_sensor(const CommandRequest& request) {
  const CommandEntry* entry = find_command(request.name);
  return entry != nullptr && entry->scans != nullptr && entry->scans(request);
}

// The parser has already checked the number of files and which options go together; this function
// checks just the name. Errors of the program's own type become a failed status with one line,
// while other exceptions pass through to the caller.
CommandOutput run_command(const CommandRequest& request, CommandMachine& machine) {
  CommandOutput result;
  const CommandEntry* entry = find_command(request.name);
  // The name is escaped, since it may hold control characters that would act on the terminal.
  if (entry == nullptr) return {kStatusUsage, "", "pelm: unknown command '" + escape_controls(request.name) + "'\n"};
  try {
    entry->run(request, machine, result);
  } catch (const Error& e) {
    // Nothing half-done goes out: a failed command prints only its reason,
    // which may quote a name or a file's content.
    return {kStatusFailed, "", "pelm: " + escape_controls(e.what()) + "\n"};
  }
  return result;
}

}  // namespace pelm
