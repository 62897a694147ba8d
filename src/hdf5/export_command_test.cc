#include "hdf5/export_command.h"

#include <gtest/gtest.h>
#include <hdf5.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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
  RecordedFrame frame;
  frame.time.utc = std::chrono::sys_time<milliseconds>(milliseconds(1'797'944'587'123LL + 183LL * k));
  frame.time.offset = offset;
  for (std::size_t cell = 0; cell < frame.values.size(); ++cell) frame.values[cell] = static_cast<std::uint8_t>(k + cell);
  return frame;
}

std::string recording_text(const std::vector<RecordedFrame>& frames) {
  std::string text = recording_header() + "\n";
  for (const RecordedFrame& frame : frames) text += recording_line(frame) + "\n";
  return text;
}

// An HDF5 file read back with the library's own calls.
class ReadBack {
 public:
  explicit ReadBack(const std::string& path) : file_(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT)) {}
  ~ReadBack() {
    if (file_ >= 0) H5Fclose(file_);
  }
  bool opened() const { return file_ >= 0; }
  bool has(const char* name) const { return H5Lexists(file_, name, H5P_DEFAULT) > 0; }

  std::vector<hsize_t> dims(const char* name) const {
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    const hid_t space = H5Dget_space(set);
    std::vector<hsize_t> d(static_cast<std::size_t>(H5Sget_simple_extent_ndims(space)));
    H5Sget_simple_extent_dims(space, d.data(), nullptr);
    H5Sclose(space);
    H5Dclose(set);
    return d;
  }
  template <class T>
  std::vector<T> values(const char* name, hid_t memory_type) const {
    std::size_t count = 1;
    for (const hsize_t d : dims(name)) count *= d;
    std::vector<T> out(count);
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    if (count > 0) H5Dread(set, memory_type, H5S_ALL, H5S_ALL, H5P_DEFAULT, out.data());
    H5Dclose(set);
    return out;
  }
  // The deflate filter and the chunk's first dimension.
  std::pair<bool, hsize_t> storage(const char* name) const {
    const hid_t set = H5Dopen2(file_, name, H5P_DEFAULT);
    const hid_t plist = H5Dget_create_plist(set);
    bool deflate = false;
    for (int i = 0; i < H5Pget_nfilters(plist); ++i) {
      unsigned flags = 0;
      std::size_t n = 0;
      unsigned config = 0;
      deflate = deflate || H5Pget_filter2(plist, static_cast<unsigned>(i), &flags, &n, nullptr, 0, nullptr, &config) ==
                               H5Z_FILTER_DEFLATE;
    }
    hsize_t chunk[3] = {};
    H5Pget_chunk(plist, 3, chunk);
    H5Pclose(plist);
    H5Dclose(set);
    return {deflate, chunk[0]};
  }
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

 private:
  hid_t file_;
};

// Recordings from memory; the export goes to disk as the program writes
// every file, so the library reads back what was written.
class RecordingsInMemory : public FileSystem {
 public:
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

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "pelm-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    options_ = {"rec.csv", (folder_ / "out.h5").string()};
  }
  void TearDown() override { fs::remove_all(folder_); }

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
  EXPECT_EQ(h5.storage("frames"), std::make_pair(true, hsize_t{1024}));
  EXPECT_TRUE(h5.storage("time").first);
  EXPECT_EQ(h5.text_attribute("/", "pad_name"), "PELM 16 x 10");
  EXPECT_EQ(h5.text_attribute("/", "software_version"), std::string("pelm ") + PELM_VERSION);
  EXPECT_FLOAT_EQ(h5.number_attribute<float>("/", "element_pitch_inches", H5T_NATIVE_FLOAT), 0.071F);
  EXPECT_EQ(h5.number_attribute<std::int64_t>("time", "utc_offset_minutes", H5T_NATIVE_INT64), 60);
  EXPECT_FALSE(h5.has("utc_offset_minutes"));  // one offset throughout
  // Compressed: the values of a real recording repeat a lot, these do too.
  EXPECT_LT(fs::file_size(options_.output), static_cast<std::uintmax_t>(kFrames) * 160 / 4);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // no temporary left
}

// A recording across a change of the clocks keeps each frame's offset.
TEST_F(ExportTest, OffsetsThatChangeAreKeptForEachFrame) {
  files_.recordings.files["rec.csv"] =
      recording_text({numbered_frame(0, minutes(120)), numbered_frame(1, minutes(120)), numbered_frame(2, minutes(60))});
  ASSERT_EQ(run(), 0);
  const ReadBack h5(options_.output);
  EXPECT_EQ(h5.number_attribute<std::int64_t>("time", "utc_offset_minutes", H5T_NATIVE_INT64), 120);
  EXPECT_EQ(h5.values<std::int16_t>("utc_offset_minutes", H5T_NATIVE_INT16), (std::vector<std::int16_t>{120, 120, 60}));
}

TEST_F(ExportTest, AnEmptyRecordingGivesEmptyDatasets) {
  files_.recordings.files["rec.csv"] = recording_text({});
  ASSERT_EQ(run(), 0);
  EXPECT_EQ(said_, std::vector<std::string>{"0 frames of rec.csv exported to " + options_.output});
  const ReadBack h5(options_.output);
  EXPECT_EQ(h5.dims("frames"), (std::vector<hsize_t>{0, 16, 10}));
  EXPECT_EQ(h5.dims("time"), (std::vector<hsize_t>{0}));
  EXPECT_FALSE(h5.has_attribute("time", "utc_offset_minutes"));
}

// Whatever fails, status 3 and one line that names the file; an output
// that was there stays as it was and nothing is left beside it.
TEST_F(ExportTest, AFailureLeavesTheOutputAsItWas) {
  const std::string good = recording_text({numbered_frame(0), numbered_frame(1)});
  std::string bad_line = good + "2026-12-22T14:03:07.123+01:00,1,2\n";
  const struct {
    const char* what;
    std::optional<std::string> recording;  // none: no such file
    std::string output;                    // relative to the folder
    std::string said;                      // a part of the line
  } cases[] = {
      {"a line that is no frame", bad_line, "out.h5", "rec.csv: line 4: a frame has a time and 160 values"},
      {"no header", std::string("a,b\n"), "out.h5", "rec.csv: line 1: not a recording"},
      {"no recording", std::nullopt, "out.h5", "(error 53)"},
      {"no folder for the output", good, "missing/out.h5", "missing/out.h5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files_.recordings.files.erase("rec.csv");
    if (c.recording) files_.recordings.files["rec.csv"] = *c.recording;
    options_.output = (folder_ / c.output).string();
    {
      std::ofstream(folder_ / "out.h5", std::ios::binary) << "old contents";
    }
    said_.clear();
    EXPECT_EQ(run(), kExportFailed);
    ASSERT_EQ(said_.size(), 1U);
    EXPECT_NE(said_[0].find(c.said), std::string::npos) << said_[0];
    EXPECT_EQ(bytes_of(folder_ / "out.h5"), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
  }
}

}  // namespace
}  // namespace pelm
