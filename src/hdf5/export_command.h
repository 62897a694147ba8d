#pragma once

#include <functional>
#include <string>

namespace pelm {

class FileSystem;

struct ExportOptions {
  std::string recording;  // RECORDING: a file `pelm record` wrote
  std::string output;     // -o OUT.h5
  bool operator==(const ExportOptions&) const = default;
};

// Exit status of `pelm export` besides 0, as for the other commands: 3
// for a file error or a recording that is none, the line said telling which.
inline constexpr int kExportFailed = 3;

// `pelm export`: the recording as an HDF5 file (hdf5/recording_export.h),
// read a frame at a time. Tells the outcome in one line to `say`; the
// output file appears whole or not at all.
int run_export(const ExportOptions& options, FileSystem& files, const std::function<void(const std::string&)>& say);

}  // namespace pelm
