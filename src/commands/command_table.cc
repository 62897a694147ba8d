#include "commands/calibration_commands.h"
#include "commands/command.h"
#include "commands/export_commands.h"
#include "commands/frame_commands.h"
#include "commands/live_commands.h"
#include "commands/plant_commands.h"
#include "commands/plot_command.h"
#include "commands/station_rows.h"
#include "commands/station_screen_command.h"

namespace pelm {
namespace {

std::vector<CommandRow> every_row() {
  std::vector<CommandRow> rows = frame_command_rows();
  rows.push_back(live_row());
  rows.push_back(record_row());
  rows.push_back(export_row());
  for (CommandRow& row : station_command_rows()) rows.push_back(std::move(row));
  rows.push_back(station_screen_row());
  rows.push_back(calibrate_row());
  rows.push_back(plot_row());
  for (CommandRow& row : plant_command_rows()) rows.push_back(std::move(row));
  return rows;
}

}  // namespace

// The commands in the order the usage and `pelm --help` list them.
const std::vector<CommandRow>& command_table() {
  static const std::vector<CommandRow> rows = every_row();
  return rows;
}

}  // namespace pelm
