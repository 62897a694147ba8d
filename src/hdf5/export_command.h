#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pelm {

class FileSystem;

struct ExportOptions {
  std::string recording;  // RECORDING: a file `pelm record` wrote
  std::string output;     // -o OUT.h5
  std::string calibration;  // --calibration F (or pelm.conf's): pressure under it; empty for none
  bool operator==(const ExportOptions&) const = default;
};

// Exit status of `pelm export` besides 0, as for the other commands: 3
// for a file error, a calibration that cannot be read or a recording that is
// none, the line said telling which.
inline constexpr int kExportFailed = 3;

// Takes the HDF5 file's bytes instead of the file at the output's name
// (standard output, or nowhere).
using ImageSink = std::function<void(const std::vector<std::uint8_t>& image)>;

// `pelm export`: the recording as an HDF5 file (hdf5/recording_export.h),
// read a frame at a time. The calibration is read before anything else, so
// that one that cannot be read leaves nothing written. Tells the outcome in
// one line to `say`, and in a note before it where the recording names
// another calibration than the one applied; the output file appears whole
// or not at all. With `put`, the bytes go there and options.output only
// names them.
int run_export(const ExportOptions& options, FileSystem& files, const std::function<void(const std::string&)>& say,
               const ImageSink& put = {});

}  // namespace pelm
