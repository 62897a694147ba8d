// The inspection station: references, the verdict on a part, and the
// history of inspections, on the station's own code.
#include <limits>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "arrays.h"
#include "common/error.h"
#include "files/posix_file_system.h"
#include "history/sqlite_history_store.h"
#include "station/decision.h"
#include "station/history_store.h"
#include "station/moment.h"
#include "station/reference.h"
#include "station/reference_json.h"
#include "system/system_wall_clock.h"

namespace pelm::python {
namespace {

using station::Reference;

// The limits in the order the package names them: tolerance (percent),
// spreads, max_outside, spread_floor, angle_limit (degrees), offset_limit
// (inches).
using LimitValues = std::tuple<float, float, int, float, float, float>;

station::Limits limits_of(const LimitValues& values) {
  station::Limits limits;
  std::tie(limits.area_tolerance_percent, limits.spreads, limits.max_outside, limits.spread_floor,
           limits.angle_limit_degrees, limits.offset_limit_inches) = values;
  return limits;
}

LimitValues limit_values(const station::Limits& l) {
  return {l.area_tolerance_percent, l.spreads, l.max_outside, l.spread_floor, l.angle_limit_degrees,
          l.offset_limit_inches};
}

Reference build(const std::string& name, const py::array& frames, const LimitValues& limits) {
  const std::vector<RawFrame> parts = raw_frames_of_array(frames);
  const py::gil_scoped_release released;
  SystemWallClock clock;
  return station::build_reference(name, parts, limits_of(limits), clock.local_now());
}

// A document as long as a reference may be, through the program's files.
std::string reference_text(FileSystem& files, const std::string& path) {
  const std::unique_ptr<InputFile> file = files.open_for_reading(path);
  std::string text, piece;
  while (!file->at_end()) {
    bool ended = false;
    while (!ended) {
      ended = file->read_piece(piece, 4096);
      text += piece;
      if (text.size() > station::kLongestReferenceJson) {
        throw Error(kIllegalFunctionCall, naming(path, "it is too long for a reference"));
      }
    }
    text += '\n';
  }
  return text;
}

// As pelm reference import reads a file that export wrote.
Reference load(const std::string& path) {
  const py::gil_scoped_release released;
  PosixFileSystem files;
  const std::string text = reference_text(files, path);
  try {
    return station::reference_from_json(text);
  } catch (const station::ReferenceError& e) {
    throw Error(kIllegalFunctionCall, naming(path, e.what()));
  }
}

// As pelm reference export writes it: whole or not at all. A reference no
// history has stored yet goes as its name's first version, the least a
// file holds.
void save(Reference reference, const std::string& path) {
  reference.version = std::max(reference.version, 1);
  const std::string text = station::reference_json(reference);
  const py::gil_scoped_release released;
  PosixFileSystem files;
  const std::unique_ptr<OutputFile> file = files.create_replacing(path);
  file->write_lines(text);
  file->commit();
}

py::array element_column(const Reference& reference, double station::MeanSpread::*part) {
  std::vector<double> values;
  for (const station::MeanSpread& element : reference.elements) values.push_back(element.*part);
  return owning_array(std::move(values), {Frame::kDataRows, Frame::kDataCols}, py::dtype::of<double>());
}

py::dict fields_of(const Reference& r) {
  py::dict fields;
  fields["name"] = r.name;
  fields["version"] = r.version;
  fields["created_ms"] = r.created.utc.time_since_epoch().count();
  fields["utc_offset"] = r.created.offset.count();
  fields["software_version"] = r.software_version;
  fields["part_count"] = r.part_count;
  fields["limits"] = limit_values(r.limits);
  fields["area"] = std::make_tuple(r.area.mean, r.area.spread);
  fields["angle"] = std::make_tuple(r.angle.mean, r.angle.spread);
  fields["offset"] = std::make_tuple(r.offset.mean, r.offset.spread);
  fields["element_means"] = element_column(r, &station::MeanSpread::mean);
  fields["element_spreads"] = element_column(r, &station::MeanSpread::spread);
  return fields;
}

// The verdict, its reasons in the program's words, the figures and the
// elements outside their spread, as pelm inspect decides it.
py::tuple inspect(const Reference& reference, const py::array& frame) {
  const RawFrame raw = raw_frame_of_array(frame);
  station::Decision decision;
  {
    const py::gil_scoped_release released;
    decision = station::decide(reference, raw);
  }
  py::array_t<bool> marks(std::vector<py::ssize_t>{Frame::kDataRows, Frame::kDataCols});
  std::copy(decision.outside.begin(), decision.outside.end(), marks.mutable_data());
  return py::make_tuple(std::string(station::verdict_word(decision.verdict)), decision.reasons,
                        decision.figures.contact_area, decision.figures.angle_degrees,
                        decision.figures.offset_inches, marks, decision.outside_count);
}

// The inspections a filter takes, a column each, gathered as the store
// hands them over one at a time.
struct InspectionColumns {
  std::vector<std::int64_t> ids, times;
  std::vector<std::int16_t> offsets;
  std::vector<std::string> uids, stations, part_ids, references, software_versions, verdicts;
  std::vector<std::vector<std::string>> reasons;
  std::vector<float> areas, angles, centre_offsets;
  std::vector<std::int32_t> outside;
  std::vector<std::uint8_t> frames;
  std::vector<float> forces, peaks, centres;  // NaN where the station had no calibration
  std::vector<std::string> calibrations;

  void add(const station::Inspection& i) {
    ids.push_back(i.id);
    times.push_back(i.time.utc.time_since_epoch().count());
    offsets.push_back(static_cast<std::int16_t>(i.time.offset.count()));
    uids.push_back(i.uid);
    stations.push_back(i.station);
    part_ids.push_back(i.part_id);
    references.push_back(station::key_text(i.reference));
    software_versions.push_back(i.software_version);
    verdicts.emplace_back(station::verdict_word(i.verdict));
    reasons.push_back(i.reasons);
    areas.push_back(i.figures.contact_area);
    angles.push_back(i.figures.angle_degrees);
    centre_offsets.push_back(i.figures.offset_inches);
    outside.push_back(i.outside_elements.value_or(0));  // a station's own history counts every part
    frames.insert(frames.end(), i.frame.begin(), i.frame.end());
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    const auto& f = i.force;
    forces.push_back(f ? f->total_force_n : kNone);
    peaks.push_back(f ? f->peak_kpa : kNone);
    centres.push_back(f ? f->centre_row.value_or(kNone) : kNone);
    centres.push_back(f ? f->centre_col.value_or(kNone) : kNone);
    calibrations.push_back(f ? f->calibration : std::string());
  }

  py::dict arrays() && {
    const auto n = static_cast<py::ssize_t>(ids.size());
    py::dict columns;
    columns["id"] = owning_array(std::move(ids), {n}, py::dtype::of<std::int64_t>());
    columns["time"] = owning_array(std::move(times), {n}, py::dtype("datetime64[ms]"));
    columns["utc_offset"] = owning_array(std::move(offsets), {n}, py::dtype::of<std::int16_t>());
    columns["contact_area"] = owning_array(std::move(areas), {n}, py::dtype::of<float>());
    columns["angle"] = owning_array(std::move(angles), {n}, py::dtype::of<float>());
    columns["offset"] = owning_array(std::move(centre_offsets), {n}, py::dtype::of<float>());
    columns["outside_elements"] = owning_array(std::move(outside), {n}, py::dtype::of<std::int32_t>());
    columns["frames"] =
        owning_array(std::move(frames), {n, Frame::kDataRows, Frame::kDataCols}, py::dtype::of<std::uint8_t>());
    columns["force_n"] = owning_array(std::move(forces), {n}, py::dtype::of<float>());
    columns["peak_kpa"] = owning_array(std::move(peaks), {n}, py::dtype::of<float>());
    columns["centre_of_force"] = owning_array(std::move(centres), {n, 2}, py::dtype::of<float>());
    columns["calibration"] = calibrations;
    columns["uid"] = uids;
    columns["station"] = stations;
    columns["part_id"] = part_ids;
    columns["reference"] = references;
    columns["software_version"] = software_versions;
    columns["verdict"] = verdicts;
    columns["reasons"] = reasons;
    return columns;
  }
};

// A history the program wrote. It must be there: reading one never makes
// an empty one where a name was mistyped. Its store serves one Python
// thread at a time; others run meanwhile.
class History {
 public:
  explicit History(const std::string& path) {
    const py::gil_scoped_release released;
    PosixFileSystem files;
    files.open_for_reading(path);  // raises for a file that is missing, not regular or not permitted
    store_ = std::make_unique<history::SqliteHistoryStore>(path);
  }

  py::dict inspections(std::optional<std::int64_t> since, std::optional<std::int64_t> until,
                       std::optional<std::string> reference, std::optional<std::string> verdict) {
    station::HistoryFilter filter{since, until, std::move(reference), std::nullopt};
    if (verdict) filter.verdict = *verdict == "pass" ? station::Verdict::kPass : station::Verdict::kFail;
    InspectionColumns columns;
    {
      const py::gil_scoped_release released;
      const std::lock_guard<std::mutex> held(in_use_);
      open_store().for_each_inspection(filter, [&](const station::Inspection& i) { columns.add(i); });
    }
    return std::move(columns).arrays();
  }

  Reference reference(const std::string& key) {
    const py::gil_scoped_release released;
    const std::lock_guard<std::mutex> held(in_use_);
    return station::stored_reference(open_store(), key);
  }

  std::vector<Reference> references() {
    const py::gil_scoped_release released;
    const std::lock_guard<std::mutex> held(in_use_);
    return open_store().references();
  }

  void close() {
    const py::gil_scoped_release released;
    const std::lock_guard<std::mutex> held(in_use_);
    store_.reset();
  }
  bool is_open() const { return store_ != nullptr; }

 private:
  // Called without the GIL: the lock is taken once Python may run on.
  station::HistoryStore& open_store() {
    if (!store_) throw std::invalid_argument("the history is closed");
    return *store_;
  }

  std::mutex in_use_;
  std::unique_ptr<history::SqliteHistoryStore> store_;
};

// A moment as pelm history --since and --until read it, in this computer's
// offset from UTC where it names none; nothing when it is none.
std::optional<std::int64_t> moment(const std::string& text) {
  SystemWallClock clock;
  return station::parse_moment(text, clock.local_now().offset);
}

}  // namespace

void bind_station(py::module_& module) {
  py::class_<Reference>(module, "Reference")
      .def("fields", &fields_of)
      .def("json", [](const Reference& r) { return station::reference_json(r); })
      .def("__eq__", [](const Reference& a, const Reference& b) { return a == b; });
  module.def("reference_build", &build, py::arg("name"), py::arg("frames"), py::arg("limits"));
  module.def("reference_load", &load, py::arg("path"));
  module.def("reference_save", &save, py::arg("reference"), py::arg("path"));
  module.def("reference_from_json", [](const std::string& text) { return station::reference_from_json(text); });
  module.def("inspect", &inspect, py::arg("reference"), py::arg("frame"));
  module.def("parse_moment", &moment, py::arg("text"));
  module.def("is_reference_name", &station::is_reference_name, py::arg("name"));
  py::class_<History>(module, "History")
      .def(py::init<const std::string&>(), py::arg("path"))
      .def("inspections", &History::inspections, py::arg("since"), py::arg("until"), py::arg("reference"),
           py::arg("verdict"))
      .def("reference", &History::reference, py::arg("key"))
      .def("references", &History::references)
      .def("close", &History::close)
      .def_property_readonly("is_open", &History::is_open);
}

}  // namespace pelm::python
