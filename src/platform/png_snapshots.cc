/*
 * Renders a screen, encodes it as PNG and writes it to a new file named after the local time. An
 * Error on the way becomes a result without a path, whose message says why.
 */
#include "platform/png_snapshots.h"

#include <cstdio>
#include <ctime>

#include "common/error.h"
#include "platform/binary_file.h"
#include "platform/png_file.h"

namespace pelm {
namespace {

// Far more pictures than anyone takes in one second.
constexpr int kNamesPerSecond = 1000;

std::string path_in(const std::string& folder, const std::string& name) {
  // The current folder is left out, so the message shows the bare file name.
  return folder == "." ? name : folder + "/" + name;
}

SnapshotResult not_saved(const std::string& why) { return {std::nullopt, "screen not saved: " + why}; }

}  // namespace

LocalTime local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  // The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

std::string snapshot_name(const LocalTime& t, int number) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  // Number 1 adds nothing; number 2 gives a name like "pelm-20240105-090307-2.png".
  const std::string again = number > 1 ? "-" + std::to_string(number) : "";
  return "pelm-" + std::string(stamp) + again + ".png";
}

PngSnapshots::PngSnapshots(std::string folder, Now now, FontSource fonts)
    : folder_(std::move(folder)), now_(std::move(now)), load_fonts_(std::move(fonts)) {}

const Fonts& PngSnapshots::fonts() {
  // If loading throws, fonts_ stays empty and the next picture tries again.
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
  // Read once, so the names tried below share one second and differ only in their number.
  const LocalTime time = now_();
  try {
    const std::string path = write_new_file(
        png, [&](int number) { return path_in(folder_, snapshot_name(time, number)); }, kNamesPerSecond);
    return {path, "screen saved as " + path};
  } catch (const Error& e) {
    return not_saved(e.what());
  }
}

}  // namespace pelm
