/*
 * Pairs each menu text with what it calls, where the position sets the choice number, so the
 * digits in the texts, kHelpChoice and kEndChoice must stay in step with the order.
 */
#include "control/program_menu.h"

#include "help/pager.h"
#include "inspect/compare.h"
#include "inspect/edge.h"
#include "sensor/acquisition.h"
#include "view/relief.h"

namespace pelm {

MenuTable program_menu() {
  return {{
      {"1) Get data from sensor and save it on disk", [](Program& program) { acquire(program); }},
      {"2) Show 3 dimentional view of data on disk",
       [](Program& p) { show_relief(p.console, p.graphics, p.files, p.trap, p.state.frame); }},
      {"3) Compare part on disk to new part", compare},
      {"4) Edge detection", measure_edge},
      {"5) Help", [](Program& p) { show_help(p.console, p.files, p.trap); }},
      {"6) End program", nullptr},
  }};
}

}  // namespace pelm
