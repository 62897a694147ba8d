/*
 * Runs one export from the calibration to the closing line. Frames are pulled from the reader
 * through a callback and end up either in an image in memory, handed to `put`, or in the output
 * file. A RecordingError or an Error on the way becomes one line to `say` and the failure status.
 */
#include "hdf5/export_command.h"

#include <memory>

#include "calibration/calibration_file.h"
#include "common/error.h"
#include "hdf5/recording_export.h"
#include "storage/recording.h"

namespace pelm {
namespace {

// The raw values are the same under any calibration: a recording made
// under one is exported under the one given, or without pressure, and the
// file keeps the id it names. Only a difference is worth a note.
void note_recorded_calibration(const ExportOptions& options, const std::string& recorded,
                               const std::optional<Calibration>& applied,
                               const std::function<void(const std::string&)>& say) {
  // A recording that names no calibration has nothing to compare.
  if (recorded.empty()) return;
  // Without a calibration the id stays empty and so differs from the recorded one, which leads to
  // the note.
  const std::string id = applied ? calibration_id(*applied) : std::string();
  if (recorded == id) return;
  say("note: " + options.recording + " was recorded under calibration " + recorded +
      (applied ? "; its pressure is under " + id : "; no pressure without --calibration"));
}

}  // namespace

int run_export(const ExportOptions& options, FileSystem& files, const std::function<void(const std::string&)>& say,
               const ImageSink& put) {
  std::unique_ptr<RecordingReader> reader;
  try {
    const std::optional<Calibration> calibration = read_chosen_calibration(files, options.calibration);
    // Points into `calibration`, which therefore has to outlive the export; null means that no
    // pressure is written.
    const Calibration* under = calibration ? &*calibration : nullptr;
    reader = std::make_unique<RecordingReader>(files, options.recording);
    const FrameSupply next = [&] { return reader->next(); };
    ExportSummary summary;
    if (put) {
      Hdf5Image image = hdf5_image(next, under);
      put(image.bytes);
      summary = std::move(image.summary);
    } else {
      summary = export_hdf5(next, files, options.output, under);
    }
    // The recorded id arrives with the summary, so the note has to wait until the export is done.
    note_recorded_calibration(options, summary.recorded_calibration, calibration, say);
    const std::int64_t frames = summary.frames;
    say(std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " + options.recording +
        " exported to " + options.output + (under ? " with pressure under " + calibration_id(*under) : ""));
    return 0;
  } catch (const RecordingError& error) {
    say(options.recording + ": " + error.what() + "; " + options.output + " is left as it was");
  } catch (const Error& error) {
    say(error.message() + " (error " + std::to_string(error.code()) + ")");
  }
  return kExportFailed;
}

}  // namespace pelm
