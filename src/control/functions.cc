/*
 * Fills the menu's set of functions with the program's own, each wrapped in a lambda that passes
 * the Program on.
 */
#include "control/functions.h"

#include "help/pager.h"
#include "inspect/compare.h"
#include "inspect/edge.h"
#include "sensor/acquisition.h"
#include "view/relief.h"

namespace pelm {

MenuFunctions program_functions() {
  MenuFunctions functions;
  // Inside the lambda `acquire` is the free function, not the member being set.
  functions.acquire = [](Program& program) { acquire(program); };
  functions.show_relief = [](Program& program) { show_relief(program); };
  functions.compare = [](Program& program) { compare(program); };
  functions.measure_edge = [](Program& program) { measure_edge(program); };
  functions.show_help = [](Program& program) { show_help(program); };
  return functions;
}

}  // namespace pelm
