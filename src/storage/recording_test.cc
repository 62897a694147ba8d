/*
 * Checks that recordings are written, read back and refused as their format demands. Fixed moments
 * and simple frames go through a writer into an in-memory file system, and the text left there is
 * read both whole and a frame at a time, since the two ways have to agree on the frames and on the
 * line they refuse. Single lines are also held against a second, plain reading of the rules in
 * by_the_rules, so that parse_recording_line is compared with something that shares no parsing
 * with it but the time and the escaping of quoted text.
 */
#include "storage/recording.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "common/error.h"
#include "common/outside_text.h"
#include "fakes/fake_file_system.h"
#include "support/test_support.h"

namespace pelm {
namespace {

using namespace std::chrono;

// Takes the time as a clock on the wall shows it and subtracts the offset to store UTC:
// 14:03:07.123 at +01:00 is kept as 13:03:07.123, and five milliseconds past midnight at -05:30 as
// 05:30:00.005.
LocalTime at(sys_days day, milliseconds time_of_day, minutes offset) { return {day + time_of_day - offset, offset}; }

const LocalTime kWinter = at(December / 22 / 2026, hours(14) + minutes(3) + seconds(7) + milliseconds(123), hours(1));

// The values count up from `start` and wrap past 255. The 160 cells are fewer than 256, so no two
// of them hold the same value, and a cell that is lost or out of place shows in a comparison.
RawFrame ramp(int start) {
  RawFrame raw{};
  for (std::size_t k = 0; k < raw.size(); ++k) raw[k] = static_cast<std::uint8_t>((start + k) % 256);
  return raw;
}

// A line of 160 values, each `value`, with a field changed where asked.
std::string line_with(const std::string& stamp, const std::string& value, int count = 160) {
  // No line end is added: callers append LF themselves, or leave it off to make a last line that
  // was cut short.
  std::string line = stamp;
  for (int k = 0; k < count; ++k) line += "," + value;
  return line;
}

// The text of kWinter, so lines built by hand and frames built from kWinter carry the same time.
const std::string kStamp = "2026-12-22T14:03:07.123+01:00";

TEST(Recording, TimestampsInLocalTimeWithTheirOffsetReadBack) {
  const struct {
    LocalTime time;
    const char* text;
  } cases[] = {
      {kWinter, "2026-12-22T14:03:07.123+01:00"},
      {at(June / 1 / 2026, hours(23) + minutes(59) + seconds(59) + milliseconds(999), hours(2)),
       "2026-06-01T23:59:59.999+02:00"},
      {at(February / 29 / 2028, milliseconds(5), -(hours(5) + minutes(30))), "2028-02-29T00:00:00.005-05:30"},
      {at(January / 1 / 1970, milliseconds(0), minutes(0)), "1970-01-01T00:00:00.000+00:00"},
  };
  // Each pair is checked in both directions, so an error made alike in writing and reading still
  // shows against the literal text.
  for (const auto& c : cases) {
    EXPECT_EQ(timestamp_text(c.time), c.text);
    EXPECT_EQ(parse_timestamp(c.text), c.time) << c.text;
  }
  // The same instant in two zones is the same moment to a replay.
  EXPECT_EQ(parse_timestamp("2026-12-22T13:03:07.123+00:00")->utc, kWinter.utc);
}

TEST(Recording, TimestampsOfAnyOtherFormAreRefused) {
  const char* const bad[] = {
      "2026-12-22T14:03:07.123",        // no offset
      "2026-12-22T14:03:07.123Z",       // no offset of this form
      "2026-12-22 14:03:07.123+01:00",  // no T
      "2026-12-22T14:03:07+01:00",      // no milliseconds
      "2026-13-22T14:03:07.123+01:00",  // month 13
      "2026-02-30T14:03:07.123+01:00",  // no such day
      "2026-12-22T24:00:00.000+01:00",  // hour 24
      "2026-12-22T14:60:07.123+01:00",  // minute 60
      "2026-12-22T14:03:07.12x+01:00",
      "",
  };
  for (const char* text : bad) EXPECT_FALSE(parse_timestamp(text).has_value()) << text;
}

TEST(Recording, NamesFollowTheLocalTime) {
  // The hour in the name is the local 14, not the 13 of UTC.
  EXPECT_EQ(recording_file_name(kWinter), "pelm-20261222-140307.csv");
}

TEST(Recording, WrittenFramesReadBackWithTheHeaderFirst) {
  FakeFileSystem files;
  const std::vector<RecordedFrame> frames = {{kWinter, ramp(0)}, {{kWinter.utc + milliseconds(183), hours(1)}, ramp(7)}};
  {
    RecordingWriter writer(files, "a.csv", Existing::kReplace);
    for (const RecordedFrame& frame : frames) writer.write(frame);
    EXPECT_EQ(writer.frames(), 2);
  }
  const std::string& text = files.files["a.csv"];
  EXPECT_EQ(text.substr(0, text.find('\n')), recording_header());
  EXPECT_TRUE(recording_header().starts_with("time,r1c1,r1c2,"));
  EXPECT_TRUE(recording_header().ends_with(",r16c9,r16c10"));
  // The LF at the front ties the frame to the start of a line; ramp(0) begins 0,1,2.
  EXPECT_NE(text.find("\n2026-12-22T14:03:07.123+01:00,0,1,2,"), std::string::npos);
  EXPECT_EQ(parse_recording(text), frames);

  RecordingReader reader(files, "a.csv");
  EXPECT_EQ(reader.next(), frames[0]);
  EXPECT_EQ(reader.next(), frames[1]);
  EXPECT_EQ(reader.next(), std::nullopt);
}

// Each text is a whole file; `frames` is how many it holds when it is a
// recording, `bad_line` the line it is refused at when it is not.
TEST(Recording, GoodAndBadFiles) {
  const std::string header = recording_header() + "\n";
  const std::string good = line_with(kStamp, "9") + "\n";
  const std::string whole = line_with(kStamp, "255");
  const struct {
    const char* what;
    std::string text;
    int frames;
    int bad_line;
  } cases[] = {
      {"header only", header, 0, 0},
      {"two frames", header + good + good, 2, 0},
      {"CR LF line ends", recording_header() + "\r\n" + line_with(kStamp, "9") + "\r\n", 1, 0},
      {"a last line cut short", header + good + line_with(kStamp, "9", 80), 1, 0},
      // Cut inside the last value: it would read as 25 but lacks its LF.
      {"a last line cut in its last value", header + good + whole.substr(0, whole.size() - 1), 1, 0},
      {"a last line cut to nothing but a time", header + good + kStamp.substr(0, 12), 1, 0},
      {"empty file", "", 0, 1},
      {"bad header", "time,a,b\n" + good, 0, 1},
      {"frames without a header", good + good, 0, 1},
      {"a short line", header + line_with(kStamp, "9", 159) + "\n" + good, 0, 2},
      {"a long line", header + good + line_with(kStamp, "9", 161) + "\n", 0, 3},
      {"a value past 255", header + line_with(kStamp, "256") + "\n", 0, 2},
      {"a negative value", header + line_with(kStamp, "-1") + "\n", 0, 2},
      {"a fraction", header + line_with(kStamp, "1.5") + "\n", 0, 2},
      {"an empty value", header + line_with(kStamp, "") + "\n", 0, 2},
      {"a value with a space", header + line_with(kStamp, " 7") + "\n", 0, 2},
      {"a bad time", header + line_with("2026-12-22T14:03:07", "9") + "\n", 0, 2},
      {"a blank line", header + good + "\n" + good, 0, 3},
      {"a line longer than any frame's", header + good + line_with(kStamp, "9", 1000) + "\n", 0, 3},
      {"a long last line cut short", header + good + line_with(kStamp, "9", 1000), 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem files;
    files.files["r.csv"] = c.text;
    if (c.bad_line == 0) {
      EXPECT_EQ(parse_recording(c.text).size(), static_cast<std::size_t>(c.frames));
      int read = 0;
      RecordingReader reader(files, "r.csv");
      while (reader.next()) ++read;
      EXPECT_EQ(read, c.frames);
      continue;
    }
    // ADD_FAILURE does not throw, so reaching it records the failure and the next block still
    // runs. An exception of another type is not caught here and fails the test as well.
    try {
      parse_recording(c.text);
      ADD_FAILURE() << "read as a recording";
    } catch (const RecordingError& error) {
      EXPECT_EQ(error.line, c.bad_line) << error.what();
    }
    try {
      RecordingReader reader(files, "r.csv");
      while (reader.next()) {
      }
      ADD_FAILURE() << "read as a recording";
    } catch (const RecordingError& error) {
      EXPECT_EQ(error.line, c.bad_line) << error.what();
    }
  }
}

// A recording under a calibration: one more column, read back with the id;
// the recording of before is read as it was, and the two kinds are kept apart.
TEST(Recording, ACalibratedRecordingCarriesItsIdOnEveryLine) {
  FakeFileSystem files;
  {
    RecordingWriter writer(files, "cal.csv", Existing::kReplace, "5f0c1d2e3a4b6978");
    writer.write({kWinter, ramp(3)});
    writer.write({kWinter, ramp(4), "ffffffffffffffff"});  // the writer's id is the one in force
  }
  const std::string& text = files.files.at("cal.csv");
  EXPECT_EQ(text.substr(0, text.find('\n')), recording_header() + ",calibration");
  // The frames given to recording_line name no calibration, so it writes no id column and the
  // expected id is appended by hand. The second line shows that the writer's id replaced the one
  // the frame carried.
  EXPECT_EQ(text.substr(text.find('\n') + 1), recording_line({kWinter, ramp(3)}) + ",5f0c1d2e3a4b6978\n" +
                                                   recording_line({kWinter, ramp(4)}) + ",5f0c1d2e3a4b6978\n");
  const std::vector<RecordedFrame> frames = parse_recording(text);
  ASSERT_EQ(frames.size(), 2U);
  // The parentheses around the frame are needed: the preprocessor would take the commas within
  // bare braces as separators of macro arguments.
  EXPECT_EQ(frames[1], (RecordedFrame{kWinter, ramp(4), "5f0c1d2e3a4b6978"}));
  RecordingReader reader(files, "cal.csv");
  EXPECT_TRUE(reader.calibrated());
  EXPECT_EQ(reader.next()->calibration, "5f0c1d2e3a4b6978");

  {
    RecordingWriter plain(files, "plain.csv", Existing::kReplace);
    // The frame names a calibration but the writer has none, so the id must be dropped. Otherwise
    // the line would have 162 fields under a header of 161.
    plain.write({kWinter, ramp(3), "5f0c1d2e3a4b6978"});
  }
  EXPECT_EQ(files.files.at("plain.csv"), recording_header() + "\n" + recording_line({kWinter, ramp(3)}) + "\n");
  EXPECT_FALSE(RecordingReader(files, "plain.csv").calibrated());

  const std::string header = recording_header(true) + "\n";
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"no id column", header + line_with(kStamp, "9") + "\n"},
      {"an id in an old recording", recording_header() + "\n" + line_with(kStamp, "9") + ",abc\n"},
      {"an id of other characters", header + line_with(kStamp, "9") + ",ABC\n"},
      {"an id too long", header + line_with(kStamp, "9") + "," + std::string(17, 'a') + "\n"},
  };
  for (const auto& c : bad) EXPECT_THROW(parse_recording(c.text), RecordingError) << c.what;
  // The trailing comma makes the 162nd field, which is empty. That is a valid line, unlike the
  // first bad case, where the field itself is absent.
  EXPECT_EQ(parse_recording(header + line_with(kStamp, "9") + ",\n").at(0).calibration, "");  // none in force
}

TEST(Recording, ProblemsAreToldInWords) {
  // std::get throws when the line was read as a frame after all, so a line wrongly accepted cannot
  // pass unnoticed.
  const auto problem = [](const std::string& line) { return std::get<std::string>(parse_recording_line(line)); };
  EXPECT_EQ(problem(line_with(kStamp, "9", 3)), "a frame has a time and 160 values, this line has 4 fields");
  std::string line = line_with(kStamp, "9");
  // Swaps the last value, a single 9, for three bytes; the next replacement relies on that length
  // when it takes the last three bytes away. The text put in then holds no comma, so the line
  // keeps its 161 fields and the fault stays in the value.
  line.replace(line.size() - 1, 1, "300");
  EXPECT_EQ(problem(line), "the value of r16c10, '300', is no whole number 0..255");
  // What the file holds is quoted with its controls spelt out.
  line.replace(line.size() - 3, 3, "\x1b]52;c;eA==\x07");
  EXPECT_EQ(problem(line), "the value of r16c10, '\\x1b]52;c;eA==\\x07', is no whole number 0..255");
  line = line_with("\xc2\x9b" "2J", "9");
  EXPECT_EQ(problem(line), "'\\u009b2J' is no time of the form 2026-12-22T14:03:07.123+01:00");
}

// How a line reads by the rules, split at every comma: the frame, or the
// words of what is wrong (what the line holds quoted with its controls
// spelt out).
std::variant<RecordedFrame, std::string> by_the_rules(std::string line, bool calibrated) {
  // Only one CR is dropped, as part of a CR LF line end; a CR anywhere else stays in its field and
  // makes it wrong.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // Starting with one empty field makes the count one more than the commas, so an empty line has
  // one field and a trailing comma adds an empty one.
  std::vector<std::string> fields{""};
  for (const char c : line) {
    if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // The order of the checks is part of the rules: count, time, values from the first on, then the
  // id. A line with several faults is described by the first of these, and the words are compared
  // exactly.
  if (fields.size() != (calibrated ? 162U : 161U)) {
    return std::string(calibrated ? "a frame has a time, 160 values and a calibration" : "a frame has a time and 160 values") +
           ", this line has " + std::to_string(fields.size()) + " fields";
  }
  RecordedFrame frame;
  const std::optional<LocalTime> time = parse_timestamp(fields[0]);
  if (!time) return "'" + escape_controls(fields[0]) + "' is no time of the form 2026-12-22T14:03:07.123+01:00";
  frame.time = *time;
  for (std::size_t k = 0; k < 160; ++k) {
    const std::string& field = fields[k + 1];
    // The limit of three digits refuses 0009 but lets 009 through as 9. It also guards std::stoi
    // below, which would throw on an empty field and could overflow on a long one.
    bool digits = !field.empty() && field.size() <= 3;
    for (const char c : field) digits = digits && c >= '0' && c <= '9';
    if (!digits || std::stoi(field) > 255) {
      // Ten values make a row, both numbers counting from 1: k = 37 is r4c8, and k = 159 is
      // r16c10.
      return "the value of r" + std::to_string(k / 10 + 1) + "c" + std::to_string(k % 10 + 1) + ", '" +
             escape_controls(field) + "', is no whole number 0..255";
    }
    frame.values[k] = static_cast<std::uint8_t>(std::stoi(field));
  }
  if (calibrated) {
    const std::string& id = fields[161];
    // An empty id passes and means that no calibration was in force; capitals are refused.
    bool hex = id.size() <= 16;
    for (const char c : id) hex = hex && ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    if (!hex) return "'" + escape_controls(id) + "' is no calibration id";
    frame.calibration = id;
  }
  return frame;
}

// Lines of values of one, two and three digits in runs and at random, runs
// of zeros starting on either byte, with and without a calibration id, each
// changed at every byte (another digit, a comma, a byte that is neither,
// one taken out, one put in), read as the rules say: the same frame, or the
// same words.
TEST(Recording, EveryLineReadsAsTheRulesSay) {
  // The seed is fixed and the standard defines this generator's output, so a failing line turns up
  // again on the next run.
  std::mt19937 random(3);
  std::vector<std::string> lines;
  const auto frame_line = [&](const std::function<int(std::size_t)>& value) {
    RecordedFrame frame{kWinter, {}};
    for (std::size_t k = 0; k < frame.values.size(); ++k) frame.values[k] = static_cast<std::uint8_t>(value(k));
    lines.push_back(recording_line(frame));
  };
  frame_line([](std::size_t) { return 0; });
  frame_line([](std::size_t) { return 255; });
  frame_line([](std::size_t k) { return k == 0 ? 10 : 0; });  // zeros a byte later
  // Cells 60 to 99 hold 160 to 199, a run of three-digit values with zeros on both sides.
  frame_line([](std::size_t k) { return k >= 60 && k < 100 ? 100 + k : 0; });
  // Even rounds draw from 0..255, where three digits are commonest; odd ones from 0..40, which
  // gives only one and two.
  for (int n = 0; n < 20; ++n) frame_line([&](std::size_t) { return static_cast<int>(random() % (n % 2 == 0 ? 256 : 41)); });
  const std::string changes[] = {"0", "9", ",", "a", " ", "\x80", "\r", "-"};
  for (const bool calibrated : {false, true}) {
    SCOPED_TRACE(calibrated ? "calibrated" : "without a calibration");
    std::vector<std::string> cases;
    // The line is a copy, so the id added below does not stay in `lines`.
    for (std::string line : lines) {
      if (calibrated) line += random() % 2 == 0 ? ",5f0c1d2e3a4b6978" : ",0";
      cases.push_back(line);
      // The step is one to three bytes at random, so a given line is changed at about half its
      // places, and different lines at different ones.
      for (std::size_t at = 0; at < line.size(); at += 1 + random() % 3) {
        for (const std::string& change : changes) cases.push_back(line.substr(0, at) + change + line.substr(at + 1));
        // Taking out a comma joins two fields, so the count falls by one; taking out the digit of
        // a one-digit value leaves an empty field.
        cases.push_back(line.substr(0, at) + line.substr(at + 1));
        cases.push_back(line.substr(0, at) + changes[random() % std::size(changes)] + line.substr(at));
      }
      // One field too many. Without a calibration this has the 162 fields of a calibrated line and
      // must still be refused.
      cases.push_back(line + ",0");
      cases.push_back(line + "\r");
    }
    for (const std::string& line : cases) {
      // Comparing the variants checks at once that both accept or both refuse, and that the frame
      // or the words are the same.
      EXPECT_EQ(parse_recording_line(line, calibrated), by_the_rules(line, calibrated)) << line;
    }
  }
}

TEST(Recording, FileErrorsCarryTheirCodes) {
  FakeFileSystem files;
  EXPECT_EQ(error_code([&] { RecordingReader reader(files, "missing.csv"); }), kFileNotFound);
  files.fail_create = kPermissionDenied;
  EXPECT_EQ(error_code([&] { RecordingWriter writer(files, "a.csv", Existing::kReplace); }), kPermissionDenied);
  // The forced failure has to be cleared first, or the next error would not come from the file
  // that already exists.
  files.fail_create.reset();
  files.files["taken.csv"] = "x";
  EXPECT_EQ(error_code([&] { RecordingWriter writer(files, "taken.csv", Existing::kRefuse); }), kPathFileAccessError);
  // A refused writer must leave the existing file as it was, with no header added.
  EXPECT_EQ(files.files["taken.csv"], "x");
}

}  // namespace
}  // namespace pelm
