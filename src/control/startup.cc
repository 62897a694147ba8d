/*
 * Paints the title, runs the start-up scan of the sensor and waits for one key before the menu
 * takes over. The scan's result only changes the message: after a reported failure the prompt and
 * the menu follow all the same. Help is reached through the same menu table as choice 5, so both
 * ways call one function.
 */
#include "control/startup.h"

#include <string>

#include "screen/console.h"
#include "screen/graphics.h"
#include "sensor/sensor_link.h"

namespace pelm {
namespace {

constexpr char kBlock = '\xDB';
constexpr int kFrameWidth = 79;

void draw_title(Console& console) {
  console.set_color(6);
  const std::string full(kFrameWidth, kBlock);
  const std::string side = std::string(2, kBlock) + std::string(kFrameWidth - 4, ' ') + std::string(2, kBlock);
  console.print(full);
  console.end_line();
  for (int row = 2; row <= 22; ++row) {
    console.print(side);
    console.end_line();
  }
  console.print(full);
  console.end_line();
  // The texts go on after the frame, whose rows would blank them.
  console.print_at(6, 30, "PELM TACTILE SENSOR");
  console.print_at(8, 32, "DRIVER PROGRAM");
  console.print_at(10, 15, "FOR KVX 310Q TACTILE SENSOR WITH REV 1.162 SOFWARE");
  console.print_at(12, 30, "BY:  THE PELM DRIVER TEAM");
  console.print_at(13, 30, "     LINUX EDITION " PELM_VERSION);
}

}  // namespace

void run_startup(Program& program, const MenuTable& menu) {
  Console& console = program.console;
  program.graphics.enter_text_mode();
  console.clear();
  draw_title(console);

  // 1160: an error report of the start-up scan appears on the next row, in
  // blinking brown.
  console.set_cursor(18, 30);
  // 16 + 6: colour 6, blinking.
  console.set_color(22);
  console.print("INITIALIZING SENSOR");
  console.end_line();
  // Shown now, so that the message is up while the scan runs.
  console.present();

  const bool initialized = startup_scan(program);

  // 1320: a scan that ended with a reported error does not claim success.
  console.set_cursor(18, 30);
  // Colour 6 ends the blinking, and both texts, 24 and 21 characters, cover the 19 of the old one.
  console.set_color(6);
  console.print(initialized ? "INITIALIZATION COMPLETED" : "INITIALIZATION FAILED");
  console.end_line();
  console.print_at(20, 15, "PRESS SPACE TO CONTINUE OR I FOR MORE INFORMATION");

  const Key key = console.wait_key();
  if (key != 'i') return;
  if (const ProgramFunction* help = menu_function(menu, kHelpChoice)) (*help)(program);
}

void run_program(Program& program, const MenuTable& menu) {
  run_startup(program, menu);
  run_menu(program, menu);
}

}  // namespace pelm
