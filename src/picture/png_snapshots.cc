/*
 * Saves the screen as a PNG under a name made from the local time. save() renders and encodes
 * first and creates the file only then, so a failure in the fonts or the encoder leaves nothing on
 * disk. A pelm::Error in either stage becomes a result without a file, whose message gives the
 * reason.
 */
#include "picture/png_snapshots.h"

#include <cstdio>
#include <chrono>

#include "common/error.h"
#include "picture/png_file.h"

namespace pelm {
namespace {

// Far more pictures than anyone takes in one second.
constexpr int kNamesPerSecond = 1000;
// The name the pictures' temporaries are made after, whatever the second.
constexpr const char* kFamily = "pelm-snapshot.png";

std::string path_in(const std::string& folder, const std::string& name) {
  // In the working folder the name stays bare, so the message shows no "./" before it.
  return folder == "." ? name : folder + "/" + name;
}

SnapshotResult not_saved(const std::string& why) { return {std::nullopt, "screen not saved: " + why}; }

}  // namespace

std::string snapshot_name(const LocalTime& time, int number) {
  using namespace std::chrono;
  // The offset is added before the day is split off, so the date is the local one: 02:04:05 UTC on
  // 1 January at -5 hours gives 21:04:05 on 31 December.
  const auto local = time.utc + time.offset;
  const auto day = floor<days>(local);
  const year_month_day date{day};
  const hh_mm_ss clock{floor<seconds>(local - day)};
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02u%02u-%02ld%02ld%02ld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()),
                static_cast<long>(clock.seconds().count()));
  const std::string again = number > 1 ? "-" + std::to_string(number) : "";
  return "pelm-" + std::string(stamp) + again + ".png";
}

PngSnapshots::PngSnapshots(WallClock& clock, FileSystem& files, std::string folder, FontSource fonts)
    : clock_(clock), files_(files), folder_(std::move(folder)), load_fonts_(std::move(fonts)) {}

const Fonts& PngSnapshots::fonts() {
  // If the loader throws, fonts_ stays empty and the next picture asks again; once loaded, the
  // fonts are kept.
  if (!fonts_) fonts_ = load_fonts_();
  return *fonts_;
}

SnapshotResult PngSnapshots::save(const Screen& screen) {
  std::vector<std::uint8_t> png;
  try {
    png = encode_png(render_screen(screen, fonts()));
  } catch (const Error& e) {
    return not_saved(e.code() == kFileNotFound ? "the console-data fonts are not installed" : e.what());
  }
  // Read once, so that all names tried for this picture carry the same second and differ only in
  // their number.
  const LocalTime time = clock_.local_now();
  try {
    const NewFileNames names{path_in(folder_, kFamily),
                             [&](int number) { return path_in(folder_, snapshot_name(time, number)); }, kNamesPerSecond};
    const std::unique_ptr<OutputFile> file = files_.create_new(names);
    file->write(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    const std::string path = file->commit();
    return {path, "screen saved as " + path};
  } catch (const Error& e) {
    return not_saved(e.what());
  }
}

}  // namespace pelm
