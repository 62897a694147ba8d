#include "hdf5/recording_export.h"

#include <algorithm>
#include <cstddef>

#include "common/frame.h"
#include "hdf5/hdf5_file.h"

namespace pelm {
namespace {

using namespace hdf5_layout;

constexpr hsize_t kFrameCells = Frame::kDataCells;

// Frames gathered into whole chunks before they are written.
class ChunkedWriter {
 public:
  explicit ChunkedWriter(Hdf5MemoryFile& file)
      : frames_(file.create_growing(kFrames, Hdf5Type::kUInt8,
                                    {static_cast<hsize_t>(Frame::kDataRows), static_cast<hsize_t>(Frame::kDataCols)},
                                    kChunkFrames)),
        times_(file.create_growing(kTime, Hdf5Type::kInt64, {}, kChunkFrames)) {
    values_.reserve(static_cast<std::size_t>(kChunkFrames * kFrameCells));
    milliseconds_.reserve(static_cast<std::size_t>(kChunkFrames));
  }

  void add(const RecordedFrame& frame) {
    values_.insert(values_.end(), frame.values.begin(), frame.values.end());
    milliseconds_.push_back(frame.time.utc.time_since_epoch().count());
    offsets_.push_back(static_cast<std::int16_t>(frame.time.offset.count()));
    if (static_cast<std::int64_t>(milliseconds_.size()) == kChunkFrames) flush();
  }

  void flush() {
    frames_.append(values_.data(), milliseconds_.size());
    times_.append(milliseconds_.data(), milliseconds_.size());
    values_.clear();
    milliseconds_.clear();
  }

  const std::vector<std::int16_t>& offsets() const { return offsets_; }
  hid_t time_dataset() const { return times_.id(); }
  hsize_t frames() const { return frames_.rows(); }

 private:
  GrowingDataset frames_;
  GrowingDataset times_;
  std::vector<std::uint8_t> values_;
  std::vector<std::int64_t> milliseconds_;
  std::vector<std::int16_t> offsets_;  // two bytes a frame: kept whole
};

void describe(Hdf5MemoryFile& file, const ChunkedWriter& writer) {
  file.set_attribute(file.root(), "pad_name", std::string(kPadName));
  file.set_attribute(file.root(), "element_pitch_inches", kElementPitch);
  file.set_attribute(file.root(), "software_version", std::string("pelm ") + PELM_VERSION);
  file.set_attribute(writer.time_dataset(), "units", std::string("milliseconds since 1970-01-01T00:00:00Z"));
  const std::vector<std::int16_t>& offsets = writer.offsets();
  if (offsets.empty()) return;
  file.set_attribute(writer.time_dataset(), kOffsets, static_cast<std::int64_t>(offsets.front()));
  if (std::all_of(offsets.begin(), offsets.end(), [&](std::int16_t o) { return o == offsets.front(); })) return;
  GrowingDataset each = file.create_growing(kOffsets, Hdf5Type::kInt16, {}, kChunkFrames);
  each.append(offsets.data(), offsets.size());
}

}  // namespace

std::vector<std::uint8_t> hdf5_image(const FrameSupply& next, std::int64_t& frames) {
  Hdf5MemoryFile file;
  ChunkedWriter writer(file);
  while (const std::optional<RecordedFrame> frame = next()) writer.add(*frame);
  writer.flush();
  describe(file, writer);
  frames = static_cast<std::int64_t>(writer.frames());
  return file.image();
}

std::int64_t export_hdf5(const FrameSupply& next, FileSystem& files, const std::string& path) {
  std::int64_t frames = 0;
  const std::vector<std::uint8_t> image = hdf5_image(next, frames);
  const std::unique_ptr<OutputFile> output = files.create_replacing(path);
  output->write(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  output->commit();
  return frames;
}

}  // namespace pelm
