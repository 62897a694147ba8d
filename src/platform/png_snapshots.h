#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/screen_renderer.h"
#include "platform/screen_snapshots.h"

namespace pelm {

// A moment as the wall clock of this place shows it.
struct LocalTime {
  int year = 1970;
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

LocalTime local_time_now();

// "pelm-YYYYMMDD-HHMMSS.png" for the first picture of a second, then
// "-2", "-3" ... before ".png".
std::string snapshot_name(const LocalTime& time, int number);

// Pictures as PNG files named by snapshot_name in one folder, rendered as
// the display shows the page (render_screen, blinking text visible). The
// fonts are read at the first picture; a picture never replaces a file.
class PngSnapshots : public ScreenSnapshots {
 public:
  using Now = std::function<LocalTime()>;
  using FontSource = std::function<Fonts()>;

  explicit PngSnapshots(std::string folder = ".", Now now = local_time_now, FontSource fonts = load_console_fonts);

  SnapshotResult save(const Screen& screen) override;

 private:
  const Fonts& fonts();

  std::string folder_;
  Now now_;
  FontSource load_fonts_;
  std::optional<Fonts> fonts_;
};

}  // namespace pelm
