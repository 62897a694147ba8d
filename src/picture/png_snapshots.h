#pragma once

#include <functional>
#include <optional>
#include <string>

#include "picture/screen_renderer.h"
#include "screen/screen_snapshots.h"
#include "services/file_system.h"
#include "services/wall_clock.h"

namespace pelm {

// "pelm-YYYYMMDD-HHMMSS.png", in local time, for the first picture of a
// second, then "-2", "-3" ... before ".png".
std::string snapshot_name(const LocalTime& time, int number);

// Pictures as PNG files named by snapshot_name at `clock`'s time in one
// folder of `files`, rendered as the display shows the page (render_screen,
// blinking text visible). The fonts are read at the first picture; a
// picture never replaces a file.
class PngSnapshots : public ScreenSnapshots {
 public:
  using FontSource = std::function<Fonts()>;

  PngSnapshots(WallClock& clock, FileSystem& files, std::string folder = ".", FontSource fonts = load_console_fonts);

  SnapshotResult save(const Screen& screen) override;

 private:
  const Fonts& fonts();

  WallClock& clock_;
  FileSystem& files_;
  std::string folder_;
  FontSource load_fonts_;
  std::optional<Fonts> fonts_;
};

}  // namespace pelm
