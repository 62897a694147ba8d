#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/calibration.h"
#include "common/raw_frame.h"
#include "station/history_store.h"
#include "station/reference.h"
#include "station/uid.h"

namespace pelm {

class FileSystem;
class WallClock;

// The inspection station's commands: `pelm reference ...`, `pelm inspect`,
// `pelm replay-inspection` and `pelm history`. Each takes its options and
// what it runs on, writes its text as it goes and returns its exit status:
// 0 done (inspect: pass), 1 inspect: fail, 2 bad usage, 3 a device, file or
// history error, told in one line on standard error.

// Where a command's text goes: standard output a piece at a time, so that a
// long history is never held whole, and standard error.
struct CommandText {
  std::function<void(std::string_view)> out;
  std::function<void(std::string_view)> err;
  // A line of progress ("part 2 of 5 scanned"), told at once.
  std::function<void(std::string_view)> progress;
};

// What the station's commands run on.
struct StationServices {
  FileSystem& files;
  station::HistoryStore& history;
  WallClock& clock;
  station::UidMaker& uids;
  // One frame from the sensor; raises pelm::Error naming the device.
  std::function<RawFrame()> scan;
  // Puts a picture file's bytes in place of `path` safely (all or nothing).
  std::function<void(const std::string& path, std::span<const std::uint8_t> bytes)> write_file;
  std::string station_name;  // this computer's name unless configured
  CommandText text;
};

// The limits a command line may set; the rest stay as they were (a new
// version) or at their defaults (a first one).
struct LimitOptions {
  std::optional<float> tolerance_percent;    // --tolerance PERCENT
  std::optional<float> spreads;              // --spreads K
  std::optional<int> max_outside;            // --max-outside N
  std::optional<float> spread_floor;         // --spread-floor RAW
  std::optional<float> angle_limit_degrees;  // --angle-limit DEG
  std::optional<float> offset_limit_inches;  // --offset-limit IN
};

struct ReferenceCreateOptions {
  std::string name;
  std::vector<std::string> files;  // frame files of good parts
  std::optional<int> scans;        // --scan N: N parts from the sensor
  std::string recording;           // --recording FILE: its frames that show a part
  bool add = false;                // --add: pooled with the newest version's parts
  LimitOptions limits;
};

// With parts and no --add: a new reference, or the next version of the name
// made from these parts alone. With --add: the newest version's parts and
// these. Without parts: the newest version's parts under the limits given.
int run_reference_create(const ReferenceCreateOptions& options, StationServices& services);
int run_reference_list(StationServices& services);
int run_reference_show(const std::string& key, bool json, StationServices& services);
int run_reference_export(const std::string& key, const std::string& output, StationServices& services);
// Stores the reference of a file written by export as the next version of
// its name, unless one with the same figures and limits is there already.
int run_reference_import(const std::string& file, StationServices& services);

struct InspectOptions {
  std::string reference;  // NAME or NAME@VERSION
  std::string file;       // a frame file; empty: a scan
  std::string part_id;    // empty: the station's next number; the parts after it count on
  bool json = false;
  std::optional<Calibration> calibration;  // the part's force figures under it, where given
  int count = 1;          // parts, each a scan of its own (a file is one part)
};

// Decides, stores, tells `stored` (where given), and only then prints, part
// after part: 0 every part passed, 1 one failed or more. A part that cannot
// be scanned or stored ends the run; those before it stay stored.
int run_inspect(const InspectOptions& options, StationServices& services, const std::function<void()>& stored = {});

struct ReplayOptions {
  std::string inspection;  // its number or its uid
  std::string reference;   // NAME or NAME@VERSION to decide it against
  bool json = false;
};

// Decides a stored frame again against another reference, without storing
// anything: 0 it would pass, 1 it would fail.
int run_replay_inspection(const ReplayOptions& options, StationServices& services);

struct HistoryOptions {
  std::string since, until;  // as people write moments (station/moment.h)
  std::string reference;     // a name
  std::string verdict;       // "pass" or "fail"
  bool csv = false;
  bool json = false;
  bool stats = false;
  std::string plot;  // --plot OUT.png
  // The plant's history: no references for --stats and --plot, and no
  // count of elements outside, which stations do not send.
  bool plant = false;
};

int run_history(const HistoryOptions& options, StationServices& services);

}  // namespace pelm
