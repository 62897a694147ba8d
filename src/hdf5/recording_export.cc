/*
 * Turns a supply of recorded frames into an HDF5 file image and, in export_hdf5, writes that image
 * to a path. ChunkedWriter gathers 1024 frames at a time and appends them to the datasets, with
 * PressureColumn converting each frame beside them under a calibration. The datasets share the
 * frame number as their first index, so they are flushed together and with the same count. The
 * attributes come last, because the clock offsets and the recorded calibration id are known only
 * once the supply has run dry.
 */
#include "hdf5/recording_export.h"

#include <algorithm>
#include <cstddef>
#include <memory>

#include "calibration/calibration.h"
#include "calibration/calibration_file.h"
#include "common/frame.h"
#include "hdf5/hdf5_file.h"

namespace pelm {
namespace {

using namespace hdf5_layout;

// Has to equal the product of the sides in kFrameShape: the buffers are sized by this one, while
// append reads them by the shape.
constexpr hsize_t kFrameCells = Frame::kDataCells;
// A frame as its datasets hold it: the sensor's order is row after row,
// so element k of a frame is row k / 10, column k % 10 in both.
const std::vector<hsize_t> kFrameShape{static_cast<hsize_t>(Frame::kDataRows), static_cast<hsize_t>(Frame::kDataCols)};

// The frames' pressure under a calibration, a chunk at a time beside them.
class PressureColumn {
 public:
  PressureColumn(Hdf5MemoryFile& file, const Calibration& calibration)
      : map_(std::make_unique<PressureMap>(calibration)),
        dataset_(file.create_growing(kPressure, Hdf5Type::kFloat32, kFrameShape, kChunkFrames)) {
    // Room for one whole chunk; clear() keeps the capacity, so later chunks fill the same memory.
    kpa_.reserve(static_cast<std::size_t>(kChunkFrames * kFrameCells));
  }

  void add(const RawFrame& raw) {
    const PressureFrame kpa = map_->apply(raw);
    kpa_.insert(kpa_.end(), kpa.begin(), kpa.end());
  }
  // `frames` has to be the number of add() calls since the last flush, as append reads that many
  // whole frames from kpa_. ChunkedWriter passes its own count, which grows in step.
  void flush(hsize_t frames) {
    dataset_.append(kpa_.data(), frames);
    kpa_.clear();
  }
  hid_t id() const { return dataset_.id(); }

 private:
  std::unique_ptr<PressureMap> map_;  // a table of 160 x 256: kept off the stack
  GrowingDataset dataset_;
  std::vector<float> kpa_;
};

// Frames gathered into whole chunks before they are written.
class ChunkedWriter {
 public:
  // Without a calibration pressure_ stays empty and no pressure dataset is made at all.
  ChunkedWriter(Hdf5MemoryFile& file, const Calibration* calibration)
      : frames_(file.create_growing(kFrames, Hdf5Type::kUInt8, kFrameShape, kChunkFrames)),
        times_(file.create_growing(kTime, Hdf5Type::kInt64, {}, kChunkFrames)),
        pressure_(calibration != nullptr ? std::optional<PressureColumn>(std::in_place, file, *calibration)
                                         : std::nullopt) {
    values_.reserve(static_cast<std::size_t>(kChunkFrames * kFrameCells));
    milliseconds_.reserve(static_cast<std::size_t>(kChunkFrames));
  }

  void add(const RecordedFrame& frame) {
    values_.insert(values_.end(), frame.values.begin(), frame.values.end());
    // The count is stored as it comes, so the clock's unit has to be the millisecond that
    // describe() names in "units".
    milliseconds_.push_back(frame.time.utc.time_since_epoch().count());
    // Offsets in minutes fit easily in 16 bits: UTC+14:00 is 840.
    offsets_.push_back(static_cast<std::int16_t>(frame.time.offset.count()));
    if (pressure_) pressure_->add(frame.values);
    // Keeps the first id that is not empty; a later frame that names another does not change it.
    if (recorded_calibration_.empty()) recorded_calibration_ = frame.calibration;
    // For 2500 frames this writes two chunks of 1024 and leaves 452 for the caller's last flush.
    if (static_cast<std::int64_t>(milliseconds_.size()) == kChunkFrames) flush();
  }

  // Harmless with nothing gathered, since append returns at once for 0 rows: after exactly 2048
  // frames the closing call adds nothing. offsets_ is not cleared, as describe() needs it whole.
  void flush() {
    frames_.append(values_.data(), milliseconds_.size());
    times_.append(milliseconds_.data(), milliseconds_.size());
    if (pressure_) pressure_->flush(milliseconds_.size());
    values_.clear();
    milliseconds_.clear();
  }

  const std::vector<std::int16_t>& offsets() const { return offsets_; }
  hid_t time_dataset() const { return times_.id(); }
  const std::optional<PressureColumn>& pressure() const { return pressure_; }
  // Counts rows already written, so it is complete only after the last flush.
  ExportSummary summary() const { return {static_cast<std::int64_t>(frames_.rows()), recorded_calibration_}; }

 private:
  GrowingDataset frames_;
  GrowingDataset times_;
  std::optional<PressureColumn> pressure_;
  std::vector<std::uint8_t> values_;
  std::vector<std::int64_t> milliseconds_;
  std::vector<std::int16_t> offsets_;  // two bytes a frame: kept whole
  std::string recorded_calibration_;
};

// The recording names no pad; a calibration is made for one and may.
void name_calibrations(Hdf5MemoryFile& file, const ChunkedWriter& writer, const Calibration* calibration) {
  // Without a calibration, or with one whose pad name is empty, the general kPadName is written
  // instead.
  const bool named = calibration != nullptr && !calibration->pad_name.empty();
  file.set_attribute(file.root(), "pad_name", named ? calibration->pad_name : std::string(kPadName));
  if (calibration != nullptr) file.set_attribute(file.root(), "calibration_id", calibration_id(*calibration));
  if (writer.pressure()) file.set_attribute(writer.pressure()->id(), "units", std::string("kPa"));
  const std::string recorded = writer.summary().recorded_calibration;
  if (!recorded.empty()) file.set_attribute(file.root(), "recorded_calibration_id", recorded);
}

void describe(Hdf5MemoryFile& file, const ChunkedWriter& writer, const Calibration* calibration) {
  name_calibrations(file, writer, calibration);
  file.set_attribute(file.root(), "element_pitch_inches", kElementPitch);
  file.set_attribute(file.root(), "software_version", std::string("pelm ") + PELM_VERSION);
  file.set_attribute(writer.time_dataset(), "units", std::string("milliseconds since 1970-01-01T00:00:00Z"));
  const std::vector<std::int16_t>& offsets = writer.offsets();
  // A recording without frames has no first offset, so the attribute is left out too.
  if (offsets.empty()) return;
  file.set_attribute(writer.time_dataset(), kOffsets, static_cast<std::int64_t>(offsets.front()));
  // Offsets of 120, 120, 120 need only the attribute; 120, 120, 60 also get a dataset with one
  // entry a frame.
  if (std::all_of(offsets.begin(), offsets.end(), [&](std::int16_t o) { return o == offsets.front(); })) return;
  GrowingDataset each = file.create_growing(kOffsets, Hdf5Type::kInt16, {}, kChunkFrames);
  // One append for the whole recording: the chunk size governs storage, not how many rows a call
  // may bring.
  each.append(offsets.data(), offsets.size());
}

}  // namespace

Hdf5Image hdf5_image(const FrameSupply& next, const Calibration* calibration) {
  // Declared before the writer, so that the writer's datasets are closed before the file is.
  Hdf5MemoryFile file;
  ChunkedWriter writer(file, calibration);
  while (const std::optional<RecordedFrame> frame = next()) writer.add(*frame);
  // The last, partly filled chunk is still in the writer's buffers; without this its frames would
  // be absent from both the image and the summary.
  writer.flush();
  describe(file, writer, calibration);
  return {file.image(), writer.summary()};
}

ExportSummary export_hdf5(const FrameSupply& next, FileSystem& files, const std::string& path,
                          const Calibration* calibration) {
  // The image is finished before the output is created, so a failure in `next` or in HDF5 comes
  // before `path` is touched.
  const Hdf5Image image = hdf5_image(next, calibration);
  const std::unique_ptr<OutputFile> output = files.create_replacing(path);
  output->write(std::string_view(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size()));
  output->commit();
  return image.summary;
}

}  // namespace pelm
