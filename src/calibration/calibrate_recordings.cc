/*
 * Turns recordings into a calibration. Each level's recording is read into memory as raw frames
 * and all of them go to build_calibration together. A weight's recording comes after that, because
 * its force can only be read through a finished calibration.
 */
#include "calibration/calibrate_recordings.h"

#include "common/error.h"
#include "storage/recording.h"

namespace pelm {

std::vector<RawFrame> recording_frames(FileSystem& files, const std::string& path) {
  std::vector<RawFrame> frames;
  try {
    RecordingReader reader(files, path);
    while (const std::optional<RecordedFrame> frame = reader.next()) {
      // Tested before the push, so exactly 100000 frames pass and one more raises.
      if (frames.size() == kMostFramesPerLevel) {
        throw Error(kIllegalFunctionCall, path + ": more than " + std::to_string(kMostFramesPerLevel) + " frames");
      }
      frames.push_back(frame->values);
    }
  } catch (const RecordingError& e) {
    throw Error(kIllegalFunctionCall, path + ": " + e.what());
  } catch (const Error& e) {
    throw Error(e.code(), naming(path, e.what()));
  }
  if (frames.empty()) throw Error(kInputPastEnd, path + ": the recording holds no frame");
  return frames;
}

Calibration calibrate_from_recordings(FileSystem& files, const RecordingsCalibration& request) {
  std::vector<LevelFrames> levels;
  for (const LevelRecording& level : request.levels) levels.push_back({level.kpa, recording_frames(files, level.path)});
  Calibration calibration = build_calibration(std::move(levels), request.info);
  if (!request.weight) return calibration;
  const WeightCheck check = check_weight(calibration, request.weight->newtons, recording_frames(files, request.weight->path));
  // Both ways keep the check. Scaling corrects the calibration by it, while the lines below leave
  // the scale at 1 and only record what the weight read.
  if (request.scale_to_weight) return scaled_to_weight(std::move(calibration), check);
  calibration.weight = check;
  return calibration;
}

}  // namespace pelm
