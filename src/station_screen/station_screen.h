#pragma once

#include <optional>
#include <string>

#include "live/live_sources.h"
#include "live/plant_line.h"
#include "screen/console_device.h"
#include "station/station.h"
#include "station_screen/pad_watch.h"
#include "station_screen/part_ids.h"
#include "station_screen/station_view.h"

namespace pelm {

class Console;
class InputWait;
class PlantFeed;
struct Program;

struct StationScreenOptions {
  bool watch_pad = false;  // --auto
  std::string part_id;     // --part-id: the first part's; empty: the station's own numbers
  bool operator==(const StationScreenOptions&) const = default;
};

// `pelm station`: parts judged against the station's reference one after
// the other, each stored before its verdict shows. Keys: Enter inspects the
// part on the pad, p types the next part's id (the parts after it count on
// from its number), space pauses and goes on, q or Esc ends. With
// `watch_pad` the station also inspects each part placed on the pad once
// it lies still, and then waits until it is lifted off. A failed scan is
// told on the message line and is no inspection. With a plant, each
// inspection stored goes to it, the pad is told lost with a failed scan
// and found when the sensor answers again, and the message line says when
// the link is offline and how many inspections wait.
class StationScreen {
 public:
  StationScreen(const StationScreenOptions& options, station::Station& station, Program& program, InputWait& waits,
                LiveFrames& frames, PlantFeed* plant = nullptr);
  // Until q or Esc; returns the exit status.
  int run();

 private:
  bool take_key(Key key);
  void take_entry_key(Key key);
  void take_frames();
  void take_frame(const RawFrame& raw);
  void watch(const RawFrame& raw);
  void ask_inspection();
  void inspect(const RawFrame& raw);
  void failure(const std::string& what);
  void toggle_pause();
  void refresh() { view_.show_lines(lines()); }
  StationLines lines() const;
  std::string state_text() const;

  Console& console_;
  InputWait& waits_;
  LiveFrames& frames_;
  station::Station& station_;
  StationView view_;
  std::optional<PadWatch> watch_;  // with --auto
  std::string next_id_;            // empty: the station's next number
  std::optional<PartIdEntry> entry_;  // while the operator types a part id
  bool asked_ = false;  // Enter: the next frame is inspected
  bool paused_ = false;
  bool failing_ = false;
  PlantFeed* plant_;
  std::optional<PlantLine> plant_line_;
};

// The station screen on the program's console and sensor: a scan for each
// Enter, or with `watch_pad` frames back to back.
int run_station_screen(const StationScreenOptions& options, station::Station& station, Program& program, InputWait& waits,
                       PlantFeed* plant = nullptr);

}  // namespace pelm
