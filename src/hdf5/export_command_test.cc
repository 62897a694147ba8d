/*
 * Exports made-up recordings through run_export and reads the resulting HDF5 files back with the
 * HDF5 library itself. Recordings and calibrations are texts in a fake file system, while the
 * output goes to a real temporary folder, since the library needs a file on disk. Each test fills
 * the fake files, sets the options, calls run() and then compares the status, the lines said and
 * the datasets. The fixture's `options_` and `said_` last for a whole test, so tests that loop
 * over cases set or clear them again before each run.
 */
#include "hdf5/export_command.h"

#include <gtest/gtest.h>
#include <hdf5.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "calibration/calibration.h"
#include "calibration/calibration_build.h"
#include "calibration/calibration_file.h"
#include "fakes/fake_file_system.h"
#include "files/posix_file_system.h"
#include "hdf5/recording_export.h"
#include "storage/recording.h"

namespace pelm {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::minutes;

// Frame k holds k + cell in each cell (mod 256) and is stamped k * 183 ms
// after a fixed moment, at `offset(k)` from UTC.
RecordedFrame numbered_frame(int k, minutes offset = minutes(60)) {
  // The cast wraps the sum at 256: frame 200 holds 300 - 256 = 44 in cell 100. Neighbouring frames
  // and cells thus differ, and a value stored one place off is noticed.
  RecordedFrame frame;
  frame.time.utc = std::chrono::sys_time<milliseconds>(milliseconds(1'797'944'587'123LL + 183LL * k));
  frame.time.offset = offset;
  for (std::size_t cell = 0; cell < frame.values.size(); ++cell) frame.values[cell] = static_cast<std::uint8_t>(k + cell);
  return frame;
}

std::string recording_text(const std::vector<RecordedFrame>& frames, bool calibrated = false) {
  std::string text = recording_header(calibrated) + "\n";
  for (const RecordedFrame& frame : frames) text += recording_line(frame) + "\n";
  return text;
}

// Two levels, element 8 (row 1, column 8) dead; as its file reads back, so
// that the pressure expected is that of the calibration the export reads.
Calibration two_level_calibration(const std::string& pad) {
  // The high level is above the low one in every element that is not dead: the gap is 30 where k %
  // 100 is below 50 and 80 elsewhere. Element index 0 has 10 and 40, index 60 has 20 and 100.
  RawFrame low{}, high{};
  for (std::size_t k = 0; k < low.size(); ++k) {
    low[k] = static_cast<std::uint8_t>(10 + k % 50);
    high[k] = static_cast<std::uint8_t>(40 + k % 100);
  }
  // Index 7 is element 8 counted from one. It reads zero at both loads, so it shows no response to
  // calibrate, and its pressure is expected to be NaN.
  low[7] = high[7] = 0;
  const Calibration made =
      build_calibration({{20.0F, {low}}, {50.0F, {high}}}, {.pad_name = pad, .date = "2026-12-22T14:03:07.123+01:00"});
  return parse_calibration(calibration_json(made));
}

// The same float to the bit, NaN for NaN.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// An HDF5 file read back with the library's own calls.
class ReadBack {
 public:
  // A failed open leaves a negative id, which opened() reports and the destructor does not close.
  // Tests that check opened() do so before reading, as the other methods use the id unchecked.
  explicit ReadBack(const std::string& path) : file_(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)) {}
  ~ReadBack() {
    if (file_ >= 0) H5Fclose(file_);
  }
  bool opened() const { return file_ >= 0; }
  // The library answers with a positive number for a link that exists, zero for none and a
  // negative one for an error, so an error counts as absent here.
  bool has(const char* name) const { return H5Lexists(file_, name, H5P_DEFAULT) > 0; }

  // The rank is asked for first to size the vector, then the extents are filled in. The maximum
  // extents are not wanted, hence the null.
  std::vector<hsize_t> dims(const char* name) const {
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    std::vector<hsize_t> d(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space)));
    H5Sget_simple_extent_dims(space, d.data(), nullptr);
    H5Sclose(space);
    H5Dclose(set);
    return d;
  }
  // Reads the whole dataset into one flat vector, last dimension fastest, so cell c of frame k
  // lies at k * 160 + c. `memory_type` must describe T, because the library converts to it and
  // writes straight into the vector's memory.
  template <class T>
  std::vector<T> values(const char* name, hid_t memory_type) const {
    std::size_t count = 1;
    for (const hsize_t d : dims(name)) count *= d;
    std::vector<T> out(count);
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    // An empty dataset has a count of 0, and there is nothing to read into the vector.
    if (count > 0) H5Dread(set, memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
    H5Dclose(set);
    return out;
  }
  // The deflate filter and the chunk's first dimension.
  std::pair<bool, hsize_t> storage(const char* name) const {
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    const hid_t plist = H5Dget_create_plist(set);
    bool deflate = false;
    // Looks through the whole filter pipeline, since deflate need not be the first filter. With
    // `n` at 0 and null buffers, neither the filter's parameters nor its name is asked for.
    for (int i = 0; i < H5Pget_nfilters(plist); ++i) {
      unsigned flags = 0;
      std::size_t n = 0;
      unsigned config = 0;
      deflate = deflate || H5Pget_filter2(plist, static_cast<unsigned>(i), &flags, &n, nullptr, 0, nullptr, &config) ==
                               H5Z_FILTER_DEFLATE;
    }
    // Room for the three dimensions of the frame datasets; for the one-dimensional "time" only the
    // first entry is filled.
    hsize_t chunk[3] = {};
    H5Pget_chunk(plist, 3, chunk);
    H5Pclose(plist);
    H5Dclose(set);
    return {deflate, chunk[0]};
  }
  // Expects a variable-length string: the library allocates the text and stores its address in
  // `text`. It has to go back through H5free_memory, the library's own allocator, after the copy
  // into `value` is made.
  std::string text_attribute(const char* object, const char* name) const {
    const hid_t attr = H5Aopen_by_name(file_, object, name, H5P_DEFAULT, H5P_DEFAULT);
    const hid_t type = H5Aget_type(attr);
    char* text = nullptr;
    H5Aread(attr, type, &text);
    std::string value = text != nullptr ? text : "";
    H5free_memory(text);
    H5Tclose(type);
    H5Aclose(attr);
    return value;
  }
  // As in values(), `memory_type` must match T. The value starts at zero, so a failed read gives
  // zero and not an indeterminate number.
  template <class T>
  T number_attribute(const char* object, const char* name, hid_t memory_type) const {
    T value{};
    const hid_t attr = H5Aopen_by_name(file_, object, name, H5P_DEFAULT, H5P_DEFAULT);
    H5Aread(attr, memory_type, &value);
    H5Aclose(attr);
    return value;
  }
  bool has_attribute(const char* object, const char* name) const {
    return H5Aexists_by_name(file_, object, name, H5P_DEFAULT) > 0;
  }
  // Whether the dataset is stored as `type` (H5T_IEEE_F32LE, ...).
  bool stored_as(const char* name, hid_t type) const {
    // This compares the type in the file. Reading through values() could not tell it, since the
    // library converts whatever is stored to the type asked for.
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    const hid_t stored = H5Dget_type(set);
    const bool same = H5Tequal(stored, type) > 0;
    H5Tclose(stored);
    H5Dclose(set);
    return same;
  }

 private:
  hid_t file_;
};

// Recordings from memory; the export goes to disk as the program writes
// every file, so the library reads back what was written.
class RecordingsInMemory : public FileSystem {
 public:
  // Both the recording and the calibration file are opened here, so a name missing from the fake's
  // map acts as a missing file.
  std::unique_ptr<InputFile> open_for_reading(const std::string& name) override {
    return recordings.open_for_reading(name);
  }
  std::unique_ptr<OutputFile> create_replacing(const std::string& name) override {
    return disk.create_replacing(name);
  }
  std::unique_ptr<OutputFile> create_new(const NewFileNames& names) override { return disk.create_new(names); }
  std::unique_ptr<AppendingFile> create_appending(const std::string& name, Existing existing) override {
    return disk.create_appending(name, existing);
  }

  FakeFileSystem recordings;
  PosixFileSystem disk;
};

// Gives each test a folder of its own on disk and removes it afterwards. A test may therefore
// count the folder's entries to see whether a temporary was left behind.
class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the folder's final name over the X's in place, so the pattern has to be a
    // modifiable string and is the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "pelm-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    options_ = {.recording = "rec.csv", .output = (folder_ / "out.h5").string(), .calibration = {}};
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Passes no `put`, so the export takes the branch that writes the file at options_.output. Lines
  // said are appended to `said_` in order.
  int run() {
    return run_export(options_, files_, [this](const std::string& line) { said_.push_back(line); });
  }
  std::string bytes_of(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  fs::path folder_;
  RecordingsInMemory files_;
  ExportOptions options_;
  std::vector<std::string> said_;
};

// More frames than one chunk holds, the last chunk part-full: every value
// and time comes back in place, compressed and chunked, with the pad's facts.
TEST_F(ExportTest, FramesAndTimesReadBackAsRecorded) {
  // 2500 frames are two full chunks of 1024 and a third holding 452.
  constexpr int kFrames = 2500;
  std::vector<RecordedFrame> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(numbered_frame(k));
  files_.recordings.files["rec.csv"] = recording_text(frames);

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(said_, std::vector<std::string>{"2500 frames of rec.csv exported to " + options_.output});
  const ReadBack h5(options_.output);
  ASSERT_TRUE(h5.opened());
  EXPECT_EQ(h5.dims("frames"), (std::vector<hsize_t>{kFrames, 16, 10}));
  const auto values = h5.values<std::uint8_t>("frames", H5T_NATIVE_UINT8);
  const auto times = h5.values<std::int64_t>("time", H5T_NATIVE_INT64);
  ASSERT_EQ(times.size(), static_cast<std::size_t>(kFrames));
  for (int k = 0; k < kFrames; ++k) {
    const RecordedFrame& frame = frames[static_cast<std::size_t>(k)];
    ASSERT_EQ(times[static_cast<std::size_t>(k)], frame.time.utc.time_since_epoch().count()) << k;
    for (std::size_t cell = 0; cell < frame.values.size(); ++cell) {
      ASSERT_EQ(values[static_cast<std::size_t>(k) * 160 + cell], frame.values[cell]) << k << " " << cell;
    }
  }
  // The second value is the chunk's first dimension, 1024 frames.
  EXPECT_EQ(h5.storage("frames"), std::make_pair(true, hsize_t{1024}));
  EXPECT_TRUE(h5.storage("time").first);
  EXPECT_EQ(h5.text_attribute("/", "pad_name"), "PELM 16 x 10");
  EXPECT_EQ(h5.text_attribute("/", "software_version"), std::string("pelm ") + PELM_VERSION);
  EXPECT_FLOAT_EQ(h5.number_attribute<float>("/", "element_pitch_inches", H5T_NATIVE_FLOAT), 0.071F);
  // All frames carry the default offset of 60 minutes, so the attribute alone is enough and no
  // dataset of offsets is expected.
  EXPECT_EQ(h5.number_attribute<std::int64_t>("time", "utc_offset_minutes", H5T_NATIVE_INT64), 60);
  EXPECT_FALSE(h5.has("utc_offset_minutes"));  // one offset throughout
  EXPECT_FALSE(h5.has("pressure_kpa"));        // no calibration given
  EXPECT_FALSE(h5.has_attribute("/", "calibration_id"));
  EXPECT_FALSE(h5.has_attribute("/", "recorded_calibration_id"));
  // Compressed: the values of a real recording repeat a lot, these do too.
  EXPECT_LT(fs::file_size(options_.output), static_cast<std::uintmax_t>(kFrames) * 160 / 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // no temporary left
}

// A recording across a change of the clocks keeps each frame's offset.
TEST_F(ExportTest, OffsetsThatChangeAreKeptForEachFrame) {
  // The offset changes at the third frame. The attribute is expected to hold the first frame's
  // 120, while a dataset of its own lists the offset of each frame.
  files_.recordings.files["rec.csv"] =
      recording_text({numbered_frame(0, minutes(120)), numbered_frame(1, minutes(120)), numbered_frame(2, minutes(60))});
  ASSERT_EQ(run(), 0);
  const ReadBack h5(options_.output);
  EXPECT_EQ(h5.number_attribute<std::int64_t>("time", "utc_offset_minutes", H5T_NATIVE_INT64), 120);
  EXPECT_EQ(h5.values<std::int16_t>("utc_offset_minutes", H5T_NATIVE_INT16), (std::vector<std::int16_t>{120, 120, 60}));
}

// A header without frames is a valid recording: the datasets exist with a first dimension of 0.
// With no frame there is no offset to tell, so that attribute is expected to be absent.
TEST_F(ExportTest, AnEmptyRecordingGivesEmptyDatasets) {
  files_.recordings.files["rec.csv"] = recording_text({});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(said_, std::vector<std::string>{"0 frames of rec.csv exported to " + options_.output});
  const ReadBack h5(options_.output);
  EXPECT_EQ(h5.dims("frames"), (std::vector<hsize_t>{0, 16, 10}));
  EXPECT_EQ(h5.dims("time"), (std::vector<hsize_t>{0}));
  EXPECT_FALSE(h5.has_attribute("time", "utc_offset_minutes"));
}

// Under a calibration each frame's pressure is the program's own, element
// for element beside the raw values, across a chunk's end; a dead element
// is NaN.
TEST_F(ExportTest, PressureUnderTheCalibrationLinesUpWithTheFrames) {
  // 1100 frames fill one chunk of 1024 and leave 76 for the next, so the comparison crosses a
  // chunk's end.
  constexpr int kFrames = 1100;
  std::vector<RecordedFrame> frames;
  for (int k = 0; k < kFrames; ++k) frames.push_back(numbered_frame(k));
  files_.recordings.files["rec.csv"] = recording_text(frames);
  const Calibration calibration = two_level_calibration("left");
  files_.recordings.files["pad.json"] = calibration_json(calibration);
  options_.calibration = "pad.json";

  ASSERT_EQ(run(), 0);
  EXPECT_EQ(said_, std::vector<std::string>{"1100 frames of rec.csv exported to " + options_.output +
                                            " with pressure under " + calibration_id(calibration)});
  const ReadBack h5(options_.output);
  ASSERT_EQ(h5.dims("pressure_kpa"), (std::vector<hsize_t>{kFrames, 16, 10}));
  EXPECT_TRUE(h5.stored_as("pressure_kpa", H5T_IEEE_F32LE));
  const auto kpa = h5.values<float>("pressure_kpa", H5T_NATIVE_FLOAT);
  // The expected pressure comes from applying the same calibration directly to the frames as made,
  // without the recording text or the HDF5 file in between.
  const PressureMap map(calibration);
  for (int k = 0; k < kFrames; ++k) {
    const PressureFrame expected = map.apply(frames[static_cast<std::size_t>(k)].values);
    for (std::size_t cell = 0; cell < expected.size(); ++cell) {
      // Compared by bits, because the dead element is NaN and NaN never equals itself.
      ASSERT_TRUE(same_bits(kpa[static_cast<std::size_t>(k) * 160 + cell], expected[cell])) << k << " " << cell;
    }
  }
  // Index 7 of the first frame is the element that two_level_calibration made dead.
  EXPECT_TRUE(std::isnan(kpa[7]));
  // Frame 8 holds the raw value 8 in cell 0. That is below the 10 of the low level there, and
  // still has to give a pressure above zero.
  EXPECT_GT(kpa[8 * 160 + 0], 0.0F);  // a live element under load reads a pressure
  EXPECT_EQ(h5.storage("pressure_kpa"), std::make_pair(true, hsize_t{1024}));
  EXPECT_EQ(h5.text_attribute("pressure_kpa", "units"), "kPa");
  EXPECT_EQ(h5.text_attribute("/", "calibration_id"), calibration_id(calibration));
  EXPECT_EQ(h5.text_attribute("/", "pad_name"), "left");
  EXPECT_EQ(h5.values<std::uint8_t>("frames", H5T_NATIVE_UINT8).size(), kpa.size());
}

// A recording made under a calibration keeps the id it names whatever is
// applied; a note tells where that is another one, or none.
TEST_F(ExportTest, ARecordingMadeUnderACalibrationKeepsItsIdBesideTheOneApplied) {
  // The two calibrations differ only in the pad's name, and the cases below expect that to be
  // enough for different ids.
  const Calibration named = two_level_calibration("left");
  const Calibration other = two_level_calibration("");
  const std::string recorded = calibration_id(named);
  files_.recordings.files["named.json"] = calibration_json(named);
  files_.recordings.files["other.json"] = calibration_json(other);
  std::vector<RecordedFrame> frames{numbered_frame(0), numbered_frame(1)};
  // The id is set on each frame, and `true` below asks for the header of a calibrated recording to
  // go with it.
  for (RecordedFrame& frame : frames) frame.calibration = recorded;
  files_.recordings.files["rec.csv"] = recording_text(frames, true);
  const std::string done = "2 frames of rec.csv exported to ";
  const struct {
    const char* calibration;
    std::vector<std::string> said;  // the output's name follows `done`
    const char* pad_name;
  } cases[] = {
      {"named.json", {done + "%s with pressure under " + recorded}, "left"},
      {"other.json",
       {"note: rec.csv was recorded under calibration " + recorded + "; its pressure is under " + calibration_id(other),
        done + "%s with pressure under " + calibration_id(other)},
       "PELM 16 x 10"},  // the calibration names no pad
      {"",
       {"note: rec.csv was recorded under calibration " + recorded + "; no pressure without --calibration",
        done + "%s"},
       "PELM 16 x 10"},
  };
  // The runs share one output file, so each case after the first also replaces the export of the
  // case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calibration);
    options_.calibration = c.calibration;
    said_.clear();
    ASSERT_EQ(run(), 0);
    std::vector<std::string> said = c.said;
    // Only the last line names the output, whose folder is not known until the test runs. The
    // replacement is made in a copy, as the cases are const.
    said.back().replace(said.back().find("%s"), 2, options_.output);
    EXPECT_EQ(said_, said);
    const ReadBack h5(options_.output);
    EXPECT_EQ(h5.text_attribute("/", "recorded_calibration_id"), recorded);
    EXPECT_EQ(h5.text_attribute("/", "pad_name"), c.pad_name);
    // An empty name in the case means that no calibration is given, and then neither the pressure
    // nor the applied id may be in the file.
    EXPECT_EQ(h5.has("pressure_kpa"), *c.calibration != '\0');
    EXPECT_EQ(h5.has_attribute("/", "calibration_id"), *c.calibration != '\0');
    EXPECT_EQ(h5.values<std::uint8_t>("frames", H5T_NATIVE_UINT8)[1], frames[0].values[1]);  // raw as recorded
  }
}

// Whatever fails, status 3 and one line that names the file; an output
// that was there stays as it was and nothing is left beside it.
TEST_F(ExportTest, AFailureLeavesTheOutputAsItWas) {
  const std::string good = recording_text({numbered_frame(0), numbered_frame(1)});
  std::string bad_line = good + "2026-12-22T14:03:07.123+01:00,1,2\n";
  std::string changed = calibration_json(two_level_calibration("left"));
  // The 6 is the length of "left" with its quotes. The text stays valid JSON, but its contents no
  // longer fit the id stored in it.
  changed.replace(changed.find("\"left\""), 6, "\"right\"");
  const struct {
    const char* what;
    std::optional<std::string> recording;  // none: no such file
    std::string output;                    // relative to the folder
    std::string said;                      // a part of the line
    std::optional<std::string> calibration = std::nullopt;  // the file c.json, given with --calibration
  } cases[] = {
      {"a line that is no frame", bad_line, "out.h5", "rec.csv: line 4: a frame has a time and 160 values"},
      {"no header", std::string("a,b\n"), "out.h5", "rec.csv: line 1: not a recording"},
      {"no recording", std::nullopt, "out.h5", "(error 53)"},
      {"no folder for the output", good, "missing/out.h5", "missing/out.h5"},
      {"no calibration file", good, "out.h5", "(error 53)", ""},
      {"a calibration that is no JSON", good, "out.h5", "c.json: not a calibration: no JSON", "{\"format\": "},
      {"a calibration changed by hand", good, "new.h5", "c.json: not a calibration: its id does not match", changed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Files of the case before are erased first, so that a case without a recording or calibration
    // does not find an old one.
    files_.recordings.files.erase("rec.csv");
    if (c.recording) files_.recordings.files["rec.csv"] = *c.recording;
    files_.recordings.files.erase("c.json");
    // An empty text means that c.json is not created although the option below still names it,
    // which is the missing calibration file case.
    if (c.calibration && !c.calibration->empty()) files_.recordings.files["c.json"] = *c.calibration;
    options_.calibration = c.calibration ? "c.json" : "";
    options_.output = (folder_ / c.output).string();
    {
      // The stream is a temporary that is closed at the end of the statement, so the old contents
      // are on disk before the export runs.
      std::ofstream(folder_ / "out.h5", std::ios::binary) << "old contents";
    }
    said_.clear();
    EXPECT_EQ(run(), kExportFailed);
    // Exactly one line: a failed export says neither a note nor a count of frames.
    ASSERT_EQ(said_.size(), 1U);
    EXPECT_NE(said_[0].find(c.said), std::string::npos) << said_[0];
    EXPECT_EQ(bytes_of(folder_ / "out.h5"), "old contents");
    // The single entry is out.h5 itself. In the case that exports to new.h5 this also shows that
    // the output never appeared.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace pelm
