#include "control/functions.h"

#include "help/pager.h"
#include "view/relief.h"

namespace pelm {

MenuFunctions program_functions() {
  MenuFunctions functions;
  functions.show_relief = show_relief;
  functions.show_help = show_help;
  return functions;
}

}  // namespace pelm
