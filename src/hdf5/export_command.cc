#include "hdf5/export_command.h"

#include <memory>

#include "common/error.h"
#include "hdf5/recording_export.h"
#include "storage/recording.h"

namespace pelm {

int run_export(const ExportOptions& options, FileSystem& files, const std::function<void(const std::string&)>& say,
               const ImageSink& put) {
  std::unique_ptr<RecordingReader> reader;
  try {
    reader = std::make_unique<RecordingReader>(files, options.recording);
    const FrameSupply next = [&] { return reader->next(); };
    std::int64_t frames = 0;
    if (put) {
      put(hdf5_image(next, frames));
    } else {
      frames = export_hdf5(next, files, options.output);
    }
    say(std::to_string(frames) + (frames == 1 ? " frame" : " frames") + " of " + options.recording +
        " exported to " + options.output);
    return 0;
  } catch (const RecordingError& error) {
    say(options.recording + ": " + error.what() + "; " + options.output + " is left as it was");
  } catch (const Error& error) {
    say(error.message() + " (error " + std::to_string(error.code()) + ")");
  }
  return kExportFailed;
}

}  // namespace pelm
